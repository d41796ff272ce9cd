"""What a hostile but plausible host does, from the stock lua5.1: destinations that fail or
change while a document is written (a full disk, a file removed, a link, an existing file and
its permissions).

Every document is written under a temporary name beside its destination and renamed into place
when it ends; a write that fails removes it, so whatever stood at the destination stays."""

import os
import resource
import shutil
import signal
import stat

import qelhost
import scans
from scans import ConversionTest, PLAIN_PDFA, PLAIN_SECURE, lua_list, lua_str
from test_topdf import to_pdf

OLD = b"%PDF-1.4\nthe good file that was there\n%%EOF\n"


def limited(file_size=None, umask=None):
    """In the child, before the host starts: files may not grow beyond file_size (a full disk:
    the write fails instead of ending the process), and the umask."""
    def apply():
        if file_size is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        if umask is not None:
            os.umask(umask)
    return apply


def on_report(report, action):
    """A CallBack that records every report and runs the Lua code when it sees the report."""
    return ("function CallBack(t) qelReport(t) if t == %s then %s end end\n"
            % (lua_str(report), action))


def remove_all_in(folder):
    return ("for f in io.popen('ls -A ' .. %s):lines() do os.remove(%s .. '/' .. f) end"
            % (lua_str(folder), lua_str(folder)))


def pdfengine_doc(dest, sources):
    d = lua_str(dest)
    return ("pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n" % (d, PLAIN_PDFA, PLAIN_SECURE) +
            "".join("pdfengine.AddImage(%s, %s)\n" % (d, lua_str(s)) for s in sources) +
            "pdfengine.ClosePdfDoc(%s, 'a', 'k', 's')\n" % d)


class Destinations(ConversionTest):
    def setUp(self):
        super().setUp()
        self.out_dir = self.out("out")
        os.mkdir(self.out_dir)

    def dest(self, name="doc.pdf"):
        return os.path.join(self.out_dir, name)

    def write_old(self, name="doc.pdf", mode=0o644):
        path = self.dest(name)
        with open(path, "wb") as f:
            f.write(OLD)
        os.chmod(path, mode)
        return path

    def test_destinations_that_fail_or_change(self):
        s = self.scan
        two = [s["gray"], s["jpg"]]
        pages = [s["tif1"], s["jpg"], s["tif2"], s["gray"]]
        written = ["ToPDF:%30", "ToPDF:%50", "ToPDF:%70", "ToPDF:%90", "ToPDF:%100"]
        full_disk = limited(file_size=16384)
        cut_off = "%s: OrvalisPdfEngine::addImagePage ::: the page cannot be written to the file" % (
            s["jpg"])
        # (what, whether a file stands at the destination before, Lua code, what the child
        #  sets up, the reports, what the destination holds afterwards: None nothing, OLD the
        #  file that was there, "pdf" a good PDF, "cut" an unfinished one)
        rows = [
            ("ToPDF, full disk", False, to_pdf(self.dest(), two), full_disk,
             ["ToPDF:%50", "ToPDF:%90", "ToPDF:%100", "ToPDF:FAIL - " + cut_off, "ToPDF:FAIL"],
             None),
            ("ToPDF, full disk over a file", True, to_pdf(self.dest(), two), full_disk,
             ["ToPDF:%50", "ToPDF:%90", "ToPDF:%100", "ToPDF:FAIL - " + cut_off, "ToPDF:FAIL"],
             OLD),
            ("pdfengine, full disk over a file", True, pdfengine_doc(self.dest(), two),
             full_disk, ["CreatePdfDoc:OK", "AddImage:OK", "AddImage:FAIL - " + cut_off,
                         "ClosePdfDoc:FAIL"], OLD),
            ("ToPDF over a file", True, to_pdf(self.dest(), pages), None,
             written + ["ToPDF:OK"], "pdf"),
            ("destination removed during the conversion", True,
             on_report("ToPDF:%30", "os.remove(%s)" % lua_str(self.dest())) +
             to_pdf(self.dest(), pages), None, written + ["ToPDF:OK"], "pdf"),
            ("the file being written removed during the conversion", True,
             on_report("ToPDF:%30", remove_all_in(self.out_dir)) + to_pdf(self.dest(), pages),
             None, written + ["ToPDF:FAIL"], None),
            ("pdfengine, the file being written removed", True,
             on_report("AddImage:OK", remove_all_in(self.out_dir)) +
             pdfengine_doc(self.dest(), [s["tif1"]]), None,
             ["CreatePdfDoc:OK", "AddImage:OK", "ClosePdfDoc:FAIL"], None),
            # As the cancelled conversion leaves it, over whatever stood there.
            ("cancelled during the pages over a file", True,
             on_report("ToPDF:%30", "qelCancel()") + to_pdf(self.dest(), pages), None,
             ["ToPDF:%30", "ToPDF:FAIL"], "cut"),
        ]
        for what, old, script, child, reports, after in rows:
            with self.subTest(what):
                shutil.rmtree(self.out_dir)
                os.mkdir(self.out_dir)
                if old:
                    self.write_old()
                r = self.run_clean(script, preexec_fn=child)
                self.assertEqual(r.reports, reports)
                names = sorted(os.listdir(self.out_dir))
                self.assertEqual(names, [] if after is None else ["doc.pdf"],
                                 "only the destination, and no temporary file, is left")
                if after == OLD:
                    self.assertEqual(scans.read_bytes(self.dest()), OLD)
                elif after == "pdf":
                    self.assertGoodPdf(self.dest(), len(pages))
                elif after == "cut":
                    data = scans.read_bytes(self.dest())
                    self.assertTrue(data.startswith(b"%PDF-1.7"))
                    self.assertNotIn(b"%%EOF", data)

    def test_permissions_of_the_file(self):
        # (what, umask, mode of the file that stands there or None, mode afterwards)
        rows = [
            ("new file, umask 022", 0o022, None, 0o644),
            ("new file, umask 077", 0o077, None, 0o600),
            ("new file, umask 002", 0o002, None, 0o664),
            ("replaced file keeps its mode", 0o022, 0o640, 0o640),
            ("replaced file keeps its mode, umask 077", 0o077, 0o664, 0o664),
        ]
        for what, umask, before, after in rows:
            with self.subTest(what):
                if os.path.exists(self.dest()):
                    os.unlink(self.dest())
                if before is not None:
                    self.write_old(mode=before)
                r = self.run_clean(to_pdf(self.dest(), [self.scan["tif1"]]),
                                   preexec_fn=limited(umask=umask))
                self.assertEqual(self.results(r), ["true"])
                self.assertEqual(stat.S_IMODE(os.stat(self.dest()).st_mode), after)
                self.assertEqual(os.listdir(self.out_dir), ["doc.pdf"])

    def test_links_at_the_destination(self):
        real = self.write_old("real.pdf")
        os.symlink("real.pdf", self.dest("link.pdf"))
        os.symlink("made.pdf", self.dest("dangling.pdf"))
        other = self.dest("other.pdf")
        kept = self.write_old("kept.pdf")
        os.link(kept, self.dest("hard.pdf"))
        r = self.run_clean(to_pdf(self.dest("link.pdf"), [self.scan["tif1"]]) +
                           to_pdf(self.dest("dangling.pdf"), [self.scan["jpg"]]) +
                           to_pdf(self.dest("hard.pdf"), [self.scan["gray"]]) +
                           pdfengine_doc(other, [self.scan["tif2"]]))
        self.assertEqual(self.results(r), ["true", "true", "true"])
        # A link is followed to the file it names, which is replaced; the link stays.
        self.assertTrue(os.path.islink(self.dest("link.pdf")))
        self.assertGoodPdf(real, 1)
        self.assertEqual(scans.image_encodings(real), ["ccitt"])
        self.assertTrue(os.path.islink(self.dest("dangling.pdf")))
        self.assertEqual(scans.image_encodings(self.dest("made.pdf")), ["jpeg"])
        # A hard link is a name of its own: it gets the new file, the other name keeps the
        # old one.
        self.assertEqual(scans.image_encodings(self.dest("hard.pdf")), ["jpeg"])
        self.assertEqual(scans.read_bytes(kept), OLD)
        self.assertGoodPdf(other, 1)
        self.assertEqual(sorted(os.listdir(self.out_dir)),
                         ["dangling.pdf", "hard.pdf", "kept.pdf", "link.pdf", "made.pdf",
                          "other.pdf", "real.pdf"])


if __name__ == "__main__":
    qelhost.main()
