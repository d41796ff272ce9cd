"""Bad inputs through ToPDF and pdfengine, as one table: missing, empty, truncated, folder, FIFO
and unreadable sources, a TIFF that claims 100,000 x 100,000 pixels, a JPEG that is only FF D8,
destinations that cannot be written or lie in a missing folder, a destination that is a source,
invalid UTF-8 in a path. Each gives its FAIL report and result; nothing crashes or hangs; no
temporary file is left; and no existing file but the destination is touched.

Unreadable files and unwritable folders mean nothing to root, so those cases run the host as the
unprivileged user nobody when the tests run as root (and are skipped, saying so, when the user
cannot be switched)."""

import hashlib
import os
import pwd
import shutil
import stat
import struct
import unittest

import qelhost
import scans
from scans import PLAIN_PDFA, PLAIN_SECURE, ConversionTest, lua_list, lua_str

# A run that takes longer than this has hung: every case fails at once or after one page.
RUN_TIMEOUT = 60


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


def nobody():
    """The uid and gid of an unprivileged user to run as, or None with the reason."""
    if os.geteuid() != 0:
        return None, None
    try:
        user = pwd.getpwnam("nobody")
    except KeyError:
        return None, "there is no user nobody to drop to"
    return (user.pw_uid, user.pw_gid), None


def as_user(ids):
    """In the child, before the host starts: let the user write the run's own folder (its
    working directory, which holds the script and the report file), then become the user."""
    def drop():
        os.chmod(".", 0o777)
        os.setgroups([])
        os.setgid(ids[1])
        os.setuid(ids[0])
    return drop


class BadInputs(ConversionTest):
    def setUp(self):
        super().setUp()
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
        # The unprivileged user must reach the scans and the work folder.
        for folder in (self.dir, self.work, os.path.dirname(self.scan["tif1"])):
            os.chmod(folder, 0o777 if folder != os.path.dirname(self.scan["tif1"]) else 0o755)

    def work_path(self, name):
        return os.path.join(self.work, name) if isinstance(name, str) else \
            os.fsencode(self.work) + b"/" + name

    def run_case(self, script, unprivileged):
        kwargs = {"env": {"TMPDIR": self.tmpdir}, "timeout": RUN_TIMEOUT}
        if unprivileged:
            ids, reason = nobody()
            if reason:
                self.skipTest(reason)
            if ids:
                kwargs["preexec_fn"] = as_user(ids)
        return self.run_clean(script, **kwargs)

    def check(self, what, script, destination, expected_results, expected_reports,
              unprivileged=False):
        """Runs the script; checks its results and reports, that the run left no temporary
        file, and that no file but the destination (None: no file at all) changed."""
        with self.subTest(what):
            before = snapshot(self.work, os.path.dirname(self.scan["tif1"]))
            r = self.run_case(script, unprivileged)
            self.assertEqual(r.stderr, "")
            self.assertEqual(self.results(r), expected_results)
            self.assertEqual(r.reports, expected_reports)
            self.assertEqual(os.listdir(self.tmpdir), [], "temporary files left")
            after = snapshot(self.work, os.path.dirname(self.scan["tif1"]))
            dest = os.fsdecode(self.work_path(destination)) if destination else None
            changed = sorted(p for p in set(before) | set(after)
                             if before.get(p) != after.get(p) and p != dest)
            self.assertEqual(changed, [], "files touched besides the destination")

    # ---- sources ----

    SOURCES = [
        # (what, source name, reason of the refusal before anything is written, or None when
        #  the page itself fails after the document was opened; whether it runs unprivileged)
        ("missing source", "missing.jpg", "invalid source file path", False),
        ("empty JPEG", "empty.jpg", "invalid source jpeg file", False),
        ("empty TIFF", "empty.tif", "invalid source jpeg file", False),
        ("truncated TIFF", "cut.tif", None, False),
        ("truncated JPEG", "cut.jpg", None, False),
        ("folder", "folder.tif", "invalid source file path", False),
        ("FIFO", "fifo.jpg", "invalid source file path", False),
        ("unreadable source", "locked.jpg", "invalid source file path", True),
        ("100,000 x 100,000 TIFF", "huge.tif", None, False),
        ("JPEG of only FF D8", "soi.jpg", None, False),
        ("invalid UTF-8 in the source path", b"\xff\xfe.jpg", "invalid source file path", False),
    ]

    def test_sources_through_topdf(self):
        for what, source, reason, unprivileged in self.SOURCES:
            dest = "out.pdf"
            script = "io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
                lua_str(self.work_path(dest)), lua_list([self.work_path(source)]), PLAIN_PDFA,
                PLAIN_SECURE)
            if reason:
                reports = ["ToPDF:FAIL - " + reason]
            else:
                # The document is finished without the page, and the call says it failed.
                reports = ["ToPDF:%90", "ToPDF:%100", "ToPDF:FAIL"]
            self.check(what, script, dest, ["false"], reports, unprivileged)
            if not reason:
                self.assertTrue(scans.qpdf_check(self.work_path(dest))[0])
            if os.path.exists(self.work_path(dest)):
                os.unlink(self.work_path(dest))

    def test_sources_through_pdfengine(self):
        for what, source, reason, unprivileged in self.SOURCES:
            dest = "doc.pdf"
            d = lua_str(self.work_path(dest))
            script = ("pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n"
                      "pdfengine.AddImage(%s, %s)\n"
                      "pdfengine.AddImage(%s, %s)\n"
                      "pdfengine.ClosePdfDoc(%s, 'a', 'k', 's')\n" % (
                          d, PLAIN_PDFA, PLAIN_SECURE, d, lua_str(self.work_path(source)),
                          d, lua_str(self.work_path("scan.tif")), d))
            failed = "AddImage:FAIL - " + reason if reason else "AddImage:FAIL"
            # The document stays open and usable: the next page and the close go through.
            self.check(what, script, dest, [],
                       ["CreatePdfDoc:OK", failed, "AddImage:OK", "ClosePdfDoc:OK"],
                       unprivileged)
            self.assertGoodPdf(self.work_path(dest), 1)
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
        self.check("pdfengine", script, "doc.pdf", [],
                   ["CreatePdfDoc:OK", "AddImage:FAIL - invalid source jpeg file",
                    "AddImage:OK", "ClosePdfDoc:OK"])
        self.assertGoodPdf(w("doc.pdf"), 1)


if __name__ == "__main__":
    qelhost.main()
