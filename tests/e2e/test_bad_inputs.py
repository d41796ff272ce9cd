"""Bad inputs through ToPDF and pdfengine, as one table: missing, empty, truncated, folder, FIFO
and unreadable sources, a TIFF that claims 100,000 x 100,000 pixels, a JPEG that is only FF D8,
destinations that cannot be written or lie in a missing folder, a destination that is a source,
invalid UTF-8 in a path. Each gives its FAIL report and result; nothing crashes or hangs; no
temporary file is left; and no existing file but the destination is touched.

Unreadable files and unwritable folders mean nothing to root, so those cases run the host as the
unprivileged user nobody when the tests run as root (and are skipped, saying so, when the user
cannot be switched). That user may not be able to enter the checkout (a clone in a private home
folder), so it gets what it needs in a scratch folder of its own: a copy of the module and the
runs' work folders. PrivateCheckout keeps that true: it runs those cases again with the source
and build trees behind a folder only root may enter."""

import hashlib
import os
import pwd
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import unittest

import qelhost
import scans
from scans import PLAIN_PDFA, PLAIN_SECURE, ConversionTest, lua_list, lua_str

# A run that takes longer than this has hung: every case fails at once or after one page.
RUN_TIMEOUT = 60

OLD = b"%PDF-1.4\nthe good file that was there\n%%EOF\n"


def huge_tiff():
    """A bilevel Group 4 TIFF whose one strip of four bytes claims 100,000 x 100,000 pixels."""
    entries = [(256, 4, 100000), (257, 4, 100000), (258, 3, 1), (259, 3, 4), (262, 3, 0),
               (273, 4, 8), (277, 3, 1), (278, 4, 100000), (279, 4, 4)]
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        ifd += struct.pack("<HHIHH" if kind == 3 else "<HHII", tag, kind, 1, value,
                           *((0,) if kind == 3 else ()))
    return b"II*\x00" + struct.pack("<I", 12) + b"\x00\x10\x00\x10" + ifd + b"\x00" * 4


def snapshot(*folders):
    """Every file below the folders: its kind, size, modification time and content digest."""
    state = {}
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            for name in dirs + files:
                path = os.path.join(root, name)
                st = os.lstat(path)
                digest = None
                if stat.S_ISREG(st.st_mode):
                    try:
                        with open(path, "rb") as f:
                            digest = hashlib.sha256(f.read()).hexdigest()
                    except PermissionError:
                        digest = "unreadable"
                state[path] = (stat.S_IFMT(st.st_mode), st.st_size, st.st_mtime_ns, digest)
    return state


def unprivileged_user():
    """The uid and gid of an unprivileged user to run as and None; or None and the reason there
    is none (None too when the tests do not run as root: they are unprivileged already)."""
    if os.geteuid() != 0:
        return None, None
    try:
        user = pwd.getpwnam("nobody")
    except KeyError:
        return None, "there is no user nobody to drop to"
    return (user.pw_uid, user.pw_gid), None


def become(ids):
    os.setgroups([])
    os.setgid(ids[1])
    os.setuid(ids[0])


def as_user(ids, file_size=None):
    """In the child, before the host starts: files may not grow beyond file_size (a full disk:
    the write fails instead of ending the process); with ids, let the user write the run's own
    folder (its working directory, which holds the script and the report file), then become
    the user."""
    def drop():
        if file_size is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        if ids:
            os.chmod(".", 0o777)
            become(ids)
    return drop


class Scratch:
    """A folder in the temporary folder, removed by cleanup(), that holds what the host needs
    when it runs as the unprivileged user: a copy of the module and of the cancel tool, and the
    runs' work folders (made by the tests). user is that user's ids; reason says why the
    unprivileged cases cannot run, when they cannot."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="qelscratch")
        self.path = self._dir.name
        os.chmod(self.path, 0o755)
        self.module = os.path.join(self.path, os.path.basename(qelhost.MODULE))
        self.cancel_tool = os.path.join(self.path, os.path.basename(qelhost.CANCEL_TOOL))
        for tool, copy in ((qelhost.MODULE, self.module), (qelhost.CANCEL_TOOL, self.cancel_tool)):
            shutil.copy(tool, copy)
            os.chmod(copy, 0o755)
        self.user, self.reason = unprivileged_user()
        if self.user:
            self.reason = self._probe()

    def _probe(self):
        """Loads the copy of the module as the user: the one check that sees all that may stand
        in the way (a folder on the path it may not enter, a temporary folder mounted noexec)."""
        env = qelhost.host_environment({"QEL_MODULE": self.module})
        load = 'assert(package.loadlib(os.getenv("QEL_MODULE"), "register_in_engine"))'
        r = subprocess.run(
            [qelhost.LUA, "-e", load], env=env, cwd="/", capture_output=True, text=True, timeout=60,
            preexec_fn=lambda: become(self.user))
        if r.returncode == 0:
            return None
        return "the user nobody cannot load the module from the scratch folder %s: %s" % (
            self.path, r.stderr.strip().splitlines()[0] if r.stderr.strip() else r.returncode)

    def cleanup(self):
        self._dir.cleanup()


class BadInputs(ConversionTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.scratch = Scratch()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()
        super().tearDownClass()

    def setUp(self):
        # Each test's folder lies in the scratch folder, which the unprivileged user can enter.
        tmp = tempfile.TemporaryDirectory(prefix="qelout", dir=self.scratch.path)
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        self.tmpdir = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmpdir)
        self.work = os.path.join(self.dir, "work")
        os.mkdir(self.work)
        w = self.work_path
        shutil.copy(self.scan["tif1"], w("scan.tif"))
        shutil.copy(self.scan["jpg"], w("photo.jpg"))
        tif, jpg = scans.read_bytes(w("scan.tif")), scans.read_bytes(w("photo.jpg"))
        for name, data in (("empty.jpg", b""), ("empty.tif", b""),
                           ("cut.tif", tif[:len(tif) // 2]), ("cut.jpg", jpg[:len(jpg) // 2]),
                           ("huge.tif", huge_tiff()), ("soi.jpg", b"\xff\xd8")):
            with open(w(name), "wb") as f:
                f.write(data)
        os.mkdir(w("folder.tif"))
        os.mkfifo(w("fifo.jpg"))
        shutil.copy(w("photo.jpg"), w("locked.jpg"))
        os.chmod(w("locked.jpg"), 0)
        # A folder the unprivileged user cannot write into, and a file it cannot overwrite.
        os.mkdir(w("closed"))
        os.chmod(w("closed"), 0o555)
        shutil.copy(w("photo.jpg"), w("readonly.pdf"))
        os.chmod(w("readonly.pdf"), 0o444)
        # The unprivileged user works here: the scans it reads are the copies above.
        for folder in (self.dir, self.work, self.tmpdir):
            os.chmod(folder, 0o777)

    def work_path(self, name):
        return os.path.join(self.work, name) if isinstance(name, str) else \
            os.fsencode(self.work) + b"/" + name

    def run_case(self, script, unprivileged, file_size=None):
        kwargs = {"env": {"TMPDIR": self.tmpdir}, "timeout": RUN_TIMEOUT}
        user = None
        if unprivileged:
            if self.scratch.reason:
                self.skipTest(self.scratch.reason)
            user = self.scratch.user
            if user:
                kwargs["env"]["QEL_MODULE"] = self.scratch.module
                kwargs["env"]["QEL_CANCEL_TOOL"] = self.scratch.cancel_tool
        if user or file_size is not None:
            kwargs["preexec_fn"] = as_user(user, file_size)
        return self.run_clean(script, **kwargs)

    def check(self, what, script, destination, expected_results, expected_reports,
              unprivileged=False, file_size=None):
        """Runs the script; checks its results and reports, that the run left no temporary
        file, and that no file but the destination (None: no file at all) changed. True when
        the case ran through: a skipped or failed case has nothing to look at after it."""
        ran = False
        with self.subTest(what):
            before = snapshot(self.work, os.path.dirname(self.scan["tif1"]))
            r = self.run_case(script, unprivileged, file_size)
            self.assertEqual(r.stderr, "")
            self.assertEqual(self.results(r), expected_results)
            self.assertEqual(r.reports, expected_reports)
            self.assertEqual(os.listdir(self.tmpdir), [], "temporary files left")
            after = snapshot(self.work, os.path.dirname(self.scan["tif1"]))
            dest = os.fsdecode(self.work_path(destination)) if destination else None
            # Writing the destination changes its folder too: a file is made in it and
            # renamed, or made and removed.
            changed = sorted(p for p in set(before) | set(after)
                             if before.get(p) != after.get(p) and p != dest and
                             (dest is None or p != os.path.dirname(dest)))
            self.assertEqual(changed, [], "files touched besides the destination")
            ran = True
        return ran

    # ---- sources ----

    SOURCES = [
        # (what, source name, reason of the refusal before anything is written, or None when
        #  the page itself fails after the document was opened; the message of the page's
        #  failure; whether it runs unprivileged)
        ("missing source", "missing.jpg", "invalid source file path", None, False),
        ("empty JPEG", "empty.jpg", "invalid source jpeg file", None, False),
        ("empty TIFF", "empty.tif", "invalid source jpeg file", None, False),
        ("truncated TIFF", "cut.tif", None,
         "PdfImage::PdfImage ::: TIFF strip cannot be decoded", False),
        ("truncated JPEG", "cut.jpg", None, "PdfImage::PdfImage ::: JPEG data is cut short",
         False),
        ("folder", "folder.tif", "invalid source file path", None, False),
        ("FIFO", "fifo.jpg", "invalid source file path", None, False),
        ("unreadable source", "locked.jpg", "invalid source file path", None, True),
        ("100,000 x 100,000 TIFF", "huge.tif", None,
         "PdfImage::PdfImage ::: TIFF page is too large", False),
        ("JPEG of only FF D8", "soi.jpg", None,
         "ImageProbe::ImageProbe ::: JPEG data ends before its first scan", False),
        ("invalid UTF-8 in the source path", b"\xff\xfe.jpg", "invalid source file path", None,
         False),
    ]

    def test_sources_through_topdf(self):
        for what, source, reason, message, unprivileged in self.SOURCES:
            dest = "out.pdf"
            script = "io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
                lua_str(self.work_path(dest)), lua_list([self.work_path(source)]), PLAIN_PDFA,
                PLAIN_SECURE)
            if reason:
                reports = ["ToPDF:FAIL - " + reason]
            else:
                # The call names the page and says why; with no page written, no document
                # is left.
                reports = ["ToPDF:%90", "ToPDF:%100",
                           "ToPDF:FAIL - %s: %s" % (self.work_path(source), message)]
            self.check(what, script, None, ["false"], reports, unprivileged)

    def test_sources_through_pdfengine(self):
        for what, source, reason, message, unprivileged in self.SOURCES:
            dest = "doc.pdf"
            d = lua_str(self.work_path(dest))
            script = ("pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n"
                      "pdfengine.AddImage(%s, %s)\n"
                      "pdfengine.AddImage(%s, %s)\n"
                      "pdfengine.ClosePdfDoc(%s, 'a', 'k', 's')\n" % (
                          d, PLAIN_PDFA, PLAIN_SECURE, d, lua_str(self.work_path(source)),
                          d, lua_str(self.work_path("scan.tif")), d))
            if reason:
                failed = "AddImage:FAIL - " + reason
            else:
                failed = "AddImage:FAIL - %s: %s" % (os.fsdecode(self.work_path(source)), message)
            # The document stays open and usable: the next page and the close go through.
            if self.check(what, script, dest, [],
                          ["CreatePdfDoc:OK", failed, "AddImage:OK", "ClosePdfDoc:OK"],
                          unprivileged):
                self.assertGoodPdf(self.work_path(dest), 1)
            if os.path.exists(self.work_path(dest)):
                os.unlink(self.work_path(dest))

    # ---- destinations ----

    DESTINATIONS = [
        # (what, destination, unprivileged)
        ("destination in a missing folder", "missing/out.pdf", False),
        ("destination a folder", "folder.tif", False),
        ("destination a FIFO", "fifo.jpg", False),
        ("destination in a folder that cannot be written", "closed/out.pdf", True),
        ("destination a file that cannot be written", "readonly.pdf", True),
        ("invalid UTF-8 in the destination path", b"\xff\xfe.pdf", False),
    ]

    def test_destinations_through_topdf(self):
        for what, dest, unprivileged in self.DESTINATIONS:
            script = "io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
                lua_str(self.work_path(dest)), lua_list([self.work_path("scan.tif")]),
                PLAIN_PDFA, PLAIN_SECURE)
            # Nothing is created or changed, the destination included.
            self.check(what, script, None, ["false"], ["ToPDF:FAIL"], unprivileged)

    def test_destinations_through_pdfengine(self):
        for what, dest, unprivileged in self.DESTINATIONS:
            d = lua_str(self.work_path(dest))
            script = ("pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n"
                      "pdfengine.AddImage(%s, %s)\n"
                      "pdfengine.ClosePdfDoc(%s, 'a', 'k', 's')\n" % (
                          d, PLAIN_PDFA, PLAIN_SECURE, d, lua_str(self.work_path("scan.tif")),
                          d))
            self.check(what, script, None, [],
                       ["CreatePdfDoc:FAIL", "AddImage:FAIL - invalid pdf path",
                        "ClosePdfDoc:FAIL - invalid pdf path"], unprivileged)

    def test_destinations_the_host_may_only_write_in_place(self):
        # A file the host may write in a folder it may not (no file can be made beside it), and
        # another user's file it may write in a sticky folder (a file can be made beside it but
        # not renamed over it): each is written in place, as a plain open writes it. In the
        # sticky folder the document is still written beside it first, so a failure leaves the
        # file as it was; in the other folder the file was opened as it stood and keeps what was
        # written.
        if not self.scratch.user:
            self.skipTest("needs root, to be another user than the folders' owner")
        w = self.work_path
        pages = [w("photo.jpg"), w("scan.tif")]
        full_disk = "%s: OrvalisPdfEngine::addImagePage ::: the page cannot be written to the " \
            "file" % w("scan.tif")
        no_page = "%s: PdfImage::PdfImage ::: TIFF strip cannot be decoded" % w("cut.tif")
        # (what, sources, CallBack code run at 50 %, largest file size, result, reports, what
        #  the destination holds afterwards in the folder the host may not write and in the
        #  sticky folder: "pdf" the new document, OLD the file that was there, "cut" the
        #  beginning of a document)
        rows = [
            ("written", pages, None, None, "true",
             ["ToPDF:%50", "ToPDF:%90", "ToPDF:%100", "ToPDF:OK"], ("pdf", "pdf")),
            ("full disk", pages, None, 24576, "false",
             ["ToPDF:%50", "ToPDF:%90", "ToPDF:%100", "ToPDF:FAIL - " + full_disk,
              "ToPDF:FAIL"], ("cut", OLD)),
            ("cancelled during the pages", pages, "qelCancel()", None, "false",
             ["ToPDF:%50", "ToPDF:FAIL"], ("cut", "cut")),
            # The file that was opened in place cannot be removed again: the call fails for it
            # too.
            ("no page could be written", [w("cut.tif")], None, None, "false",
             (["ToPDF:%90", "ToPDF:%100", "ToPDF:FAIL - " + no_page, "ToPDF:FAIL"],
              ["ToPDF:%90", "ToPDF:%100", "ToPDF:FAIL - " + no_page]), ("cut", OLD)),
        ]
        for folder, mode in (("shut", 0o755), ("sticky", 0o1777)):
            os.mkdir(w(folder))
            os.chmod(w(folder), mode)
        for what, sources, during, size, result, reports, after in rows:
            if isinstance(reports, list):
                reports = (reports, reports)
            for (place, dest), reported, expected in zip(
                    (("folder the host may not write", "shut/out.pdf"),
                     ("another user's file in a sticky folder", "sticky/out.pdf")), reports,
                    after):
                os.chmod(os.path.dirname(w(dest)), 0o755)
                with open(w(dest), "wb") as f:
                    f.write(OLD)
                os.chmod(w(dest), 0o666)
                os.chmod(os.path.dirname(w(dest)), 0o1777 if "sticky" in dest else 0o755)
                inode = os.stat(w(dest)).st_ino
                script = ""
                if during:
                    script = ("function CallBack(t) qelReport(t) if t == 'ToPDF:%%50' then %s "
                              "end end\n" % during)
                script += "io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
                    lua_str(w(dest)), lua_list(sources), PLAIN_PDFA, PLAIN_SECURE)
                if not self.check("%s, %s" % (what, place), script, dest, [result], reported,
                                  unprivileged=True, file_size=size):
                    continue
                self.assertEqual(os.stat(w(dest)).st_ino, inode)
                self.assertEqual(os.listdir(os.path.dirname(w(dest))), ["out.pdf"])
                data = scans.read_bytes(w(dest))
                if expected == "pdf":
                    self.assertGoodPdf(w(dest), 2)
                elif expected == OLD:
                    self.assertEqual(data, OLD)
                else:
                    self.assertTrue(data.startswith(b"%PDF-1.7"), data[:20])
                    self.assertNotIn(b"%%EOF", data)

    def test_destination_that_is_a_source(self):
        w = self.work_path
        script = "io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
            lua_str(w("photo.jpg")), lua_list([w("scan.tif"), w("photo.jpg")]), PLAIN_PDFA,
            PLAIN_SECURE)
        # The destination is a source here: it may not change either.
        self.check("ToPDF", script, None, ["false"],
                   ["ToPDF:FAIL - destination is one of the sources"])
        d = lua_str(w("doc.pdf"))
        script = ("pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n"
                  "pdfengine.AddImage(%s, %s)\n"
                  "pdfengine.AddImage(%s, %s)\n"
                  "pdfengine.ClosePdfDoc(%s, 'a', 'k', 's')\n" % (
                      d, PLAIN_PDFA, PLAIN_SECURE, d, d, d, lua_str(w("scan.tif")), d))
        # The open document's file takes its name only when it is closed.
        self.check("pdfengine", script, "doc.pdf", [],
                   ["CreatePdfDoc:OK", "AddImage:FAIL - invalid source file path",
                    "AddImage:OK", "ClosePdfDoc:OK"])
        self.assertGoodPdf(w("doc.pdf"), 1)


class PrivateCheckout(unittest.TestCase):
    """The unprivileged cases, run again in a child with the source and build trees reached only
    through a folder that root alone may enter, as in a clone in a private home folder."""

    def test_unprivileged_cases_need_no_access_to_the_checkout(self):
        scratch = Scratch()
        self.addCleanup(scratch.cleanup)
        if not scratch.user or scratch.reason:
            self.skipTest(scratch.reason or "the tests do not run as root: no user to drop to")
        private = tempfile.TemporaryDirectory(prefix="qelprivate")
        self.addCleanup(private.cleanup)
        os.chmod(private.name, 0o700)
        source = os.path.join(private.name, "source")
        build = os.path.join(private.name, "build")
        os.symlink(qelhost.SOURCE_DIR, source)
        os.symlink(qelhost.BUILD_DIR, build)
        script = os.path.join(source, "tests", "e2e", os.path.basename(__file__))
        env = dict(os.environ, QEL_SOURCE_DIR=source, QEL_BUILD_DIR=build)
        r = subprocess.run([sys.executable, script, "BadInputs"], env=env, cwd=private.name,
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("skipped", r.stderr)
        self.assertIn("\nOK\n", r.stderr)


if __name__ == "__main__":
    qelhost.main()
