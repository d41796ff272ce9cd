"""What a hostile but plausible host does, from the stock lua5.1: destinations that fail or
change while a document is written (a full disk, a file removed, a link, an existing file and
its permissions), calls from a CallBack while a conversion is in progress, nil for arguments it
does not have, and cancel requests posted at any time, on semaphores of any mode.

Every document is written under a temporary name beside its destination and renamed into place
when it ends; a write that fails removes it, so whatever stood at the destination stays."""

import os
import resource
import shutil
import signal
import stat

import pdfa_validate
import qelhost
import scans
from scans import ConversionTest, LuaCode, PLAIN_PDFA, PLAIN_SECURE, lua_list, lua_str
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



SECURE_AES = lua_list(["secure", "AESV3 (AES256 SHA256)", "user", "owner", "2", "4", "1", "1"])


def call_once_on(report, code):
    """A CallBack that records every report and, the first time it sees the report, runs the
    Lua code (which may call the module again) and records what it gave."""
    return ("local calledIn = false\n"
            "function CallBack(t) qelReport(t) if t == %s and not calledIn then calledIn = true "
            "qelReport('inner ' .. tostring((%s))) end end\n" % (lua_str(report), code))


def topdf_call(dest, sources, pdfa=PLAIN_PDFA, secure=PLAIN_SECURE):
    return "ToPDF(%s, %s, %s, %s)" % (lua_str(dest), lua_list(sources), pdfa, secure)


def create_call(dest):
    return "pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)" % (lua_str(dest), PLAIN_PDFA, PLAIN_SECURE)


class ReEntry(ConversionTest, pdfa_validate.PdfAAssertions):
    """A CallBack that calls the module again while a conversion is in progress."""

    def test_calls_from_a_callback_of_a_conversion(self):
        s = self.scan
        pdf = self.out("out.pdf")
        other = self.out("other.pdf")
        link = self.out("link.pdf")
        os.symlink("out.pdf", link)
        later = self.out("later.tif")
        shutil.copy(s["tif2"], later)
        pages = [s["tif1"], s["jpg"], later, s["gray"]]
        before = ["ToPDF:%30"]
        after = ["ToPDF:%50", "ToPDF:%70", "ToPDF:%90", "ToPDF:%100", "ToPDF:OK"]
        being_written = "ToPDF:FAIL - destination is being written"
        a_source = "ToPDF:FAIL - destination is a source of a conversion in progress"
        # (what, the call from the CallBack at 30 %, the reports it gives, the file it writes)
        rows = [
            ("ToPDF on the destination", topdf_call(pdf, [s["jpg"]]),
             [being_written, "inner false"], None),
            ("ToPDF on the destination, AES-256", topdf_call(pdf, [s["jpg"]], secure=SECURE_AES),
             [being_written, "inner false"], None),
            ("ToPDF on the destination spelt another way",
             topdf_call(os.path.join(self.dir, ".", "out.pdf"), [s["jpg"]]),
             [being_written, "inner false"], None),
            ("ToPDF on a link to the destination", topdf_call(link, [s["jpg"]]),
             [being_written, "inner false"], None),
            ("ToPDF on a source not read yet", topdf_call(later, [s["jpg"]]),
             [a_source, "inner false"], None),
            ("ToPDF on a source read already", topdf_call(s["tif1"], [s["jpg"]]),
             [a_source, "inner false"], None),
            ("CreatePdfDoc and AddImage on the destination",
             "%s or pdfengine.AddImage(%s, %s)" % (create_call(pdf), lua_str(pdf),
                                                   lua_str(s["jpg"])),
             ["CreatePdfDoc:FAIL - destination is being written",
              "AddImage:FAIL - invalid pdf path", "inner nil"], None),
            ("CreatePdfDoc on a source not read yet", create_call(later),
             ["CreatePdfDoc:FAIL - destination is a source of a conversion in progress",
              "inner nil"], None),
            ("ToPDF on another destination", topdf_call(other, [s["jpg"]]),
             ["ToPDF:%90", "ToPDF:%100", "ToPDF:OK", "inner true"], other),
        ]
        for what, code, inner, written in rows:
            with self.subTest(what):
                for path in (pdf, other):
                    if os.path.exists(path):
                        os.unlink(path)
                r = self.run_clean(call_once_on("ToPDF:%30", code) + to_pdf(pdf, pages))
                self.assertEqual(self.results(r), ["true"])
                self.assertEqual(r.reports, before + inner + after)
                self.assertGoodPdf(pdf, 4)
                self.assertEqual(scans.image_encodings(pdf), ["ccitt", "jpeg", "ccitt", "jpeg"])
                self.assertEqual(scans.read_bytes(later), scans.read_bytes(s["tif2"]))
                if written:
                    self.assertGoodPdf(written, 1)
                else:
                    self.assertFalse(os.path.exists(other))
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 sorted(["later.tif", "link.pdf", "out.pdf"] +
                                        (["other.pdf"] if written else [])))

    def test_topdf_from_a_callback_on_the_profile_of_a_conversion(self):
        s = self.scan
        pdf = self.out("out.pdf")
        profile = self.out("profile.icc")
        shutil.copy(scans.ICC + "sRGB.icc", profile)
        r = self.run_clean(
            call_once_on("ToPDF:%50", topdf_call(profile, [s["jpg"]])) +
            to_pdf(pdf, [s["tif1"], s["jpg"]], pdfa=lua_list(["pdfa", profile])))
        self.assertEqual(self.results(r), ["true"])
        self.assertIn("ToPDF:FAIL - destination is a source of a conversion in progress",
                      r.reports)
        self.assertEqual(r.reports[-1], "ToPDF:OK")
        self.assertEqual(scans.read_bytes(profile), scans.read_bytes(scans.ICC + "sRGB.icc"))
        self.assertGoodPdf(pdf, 2)
        self.assertPdfA1b(pdf, profile)

    def test_calls_from_a_callback_of_a_document(self):
        s = self.scan
        doc = self.out("doc.pdf")
        d = lua_str(doc)
        # The CallBack of the first page closes the document, which the call that reports
        # still holds; a ToPDF on it meanwhile is refused.
        r = self.run_clean(
            call_once_on("AddImage:OK", "select(1, %s, pdfengine.ClosePdfDoc(%s, 'a', 'k', 's'))"
                         % (topdf_call(doc, [s["jpg"]]), d)) +
            "pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n" % (d, PLAIN_PDFA, PLAIN_SECURE) +
            "pdfengine.AddImage(%s, %s)\n" % (d, lua_str(s["tif1"])) +
            "pdfengine.AddImage(%s, %s)\n" % (d, lua_str(s["jpg"])))
        self.assertEqual(r.reports, [
            "CreatePdfDoc:OK", "AddImage:OK", "ToPDF:FAIL - destination is an open document",
            "ClosePdfDoc:OK", "inner false", "AddImage:FAIL - invalid pdf path"])
        self.assertGoodPdf(doc, 1)


class NilArguments(ConversionTest):
    """nil where Lua code has no value: trailing nils beyond the arguments are nothing, a nil
    text is the empty text, a nil required argument is a missing one."""

    def test_topdf(self):
        s = self.scan
        pdf = self.out("out.pdf")
        d, src = lua_str(pdf), lua_list([s["tif1"]])
        head = "%s, %s" % (d, src)
        full = "%s, %s, %s" % (head, PLAIN_PDFA, PLAIN_SECURE)
        ok = ["ToPDF:%90", "ToPDF:%100", "ToPDF:OK"]
        # (arguments, result, reports, author, keywords, subject)
        rows = [
            (full + ", nil", "true", ok, "", "", ""),
            (full + ", nil, nil, nil", "true", ok, "", "", ""),
            (full + ", nil, nil, nil, nil, nil", "true", ok, "", "", ""),
            (full + ", 'Alice', nil, 'Invoice'", "true", ok, "Alice", "", "Invoice"),
            (full + ", nil, nil, 'Invoice'", "true", ok, "", "", "Invoice"),
            (full + ", 'Alice', 'kw', nil", "true", ok, "Alice", "kw", ""),
            (full + ", 'Alice', 'kw', 'Invoice', nil", "true", ok, "Alice", "kw", "Invoice"),
            # As ever: one text is the subject, two the keywords and the subject.
            (full + ", 'Invoice'", "true", ok, "", "", "Invoice"),
            (full + ", 'kw', 'Invoice'", "true", ok, "", "kw", "Invoice"),
            ("%s, %s, nil" % (head, PLAIN_PDFA), "false", ["ToPDF:FAIL - no security params"],
             None, None, None),
            ("%s, %s" % (head, PLAIN_PDFA), "false", ["ToPDF:FAIL - no security params"],
             None, None, None),
            ("%s, nil, %s" % (head, PLAIN_SECURE), "false", ["ToPDF:FAIL - no pdfa params"],
             None, None, None),
            ("%s, nil, %s, %s" % (d, PLAIN_PDFA, PLAIN_SECURE), "false",
             ["ToPDF:FAIL - no sources"], None, None, None),
            ("nil, %s, %s, %s" % (src, PLAIN_PDFA, PLAIN_SECURE), "false",
             ["ToPDF:FAIL - no destination"], None, None, None),
        ]
        for args, result, reports, author, keywords, subject in rows:
            with self.subTest(args):
                if os.path.exists(pdf):
                    os.unlink(pdf)
                r = self.run_clean("io.write(tostring(ToPDF(%s)), '\\n')\n" % args)
                self.assertEqual(self.results(r), [result])
                self.assertEqual(r.reports, reports)
                if author is None:
                    self.assertFalse(os.path.exists(pdf))
                    continue
                self.assertGoodPdf(pdf, 1)
                info = scans.info_fields(pdf)
                self.assertEqual([info.get(k, "") for k in ("Author", "Keywords", "Subject")],
                                 [author, keywords, subject])

    def test_pdfengine_and_page_size(self):
        s = self.scan
        pdf = self.out("doc.pdf")
        d = lua_str(pdf)
        tables = "%s, %s" % (PLAIN_PDFA, PLAIN_SECURE)
        doc = ("pdfengine.CreatePdfDoc(%s, %s, 0, 0)\n" % (d, tables) +
               "pdfengine.AddImage(%s, %s)\n" % (d, lua_str(s["tif1"])))
        # (Lua code, reports, author, keywords, subject and page size of the file, or None)
        rows = [
            ("pdfengine.CreatePdfDoc(%s, %s, 300, 400, nil)\n" % (d, tables) +
             "pdfengine.AddImage(%s, %s, nil)\n" % (d, lua_str(s["tif1"])) +
             "pdfengine.ClosePdfDoc(%s, 'Alice', nil, 'Invoice')\n" % d,
             ["CreatePdfDoc:OK", "AddImage:OK", "ClosePdfDoc:OK"],
             ("Alice", "", "Invoice", (300.0, 400.0))),
            (doc + "pdfengine.ClosePdfDoc(%s, nil)\n" % d,
             ["CreatePdfDoc:OK", "AddImage:OK", "ClosePdfDoc:OK"], ("", "", "", scans.A4)),
            (doc + "pdfengine.ClosePdfDoc(%s, 'Alice', 'kw', nil, nil, nil)\n" % d,
             ["CreatePdfDoc:OK", "AddImage:OK", "ClosePdfDoc:OK"],
             ("Alice", "kw", "", scans.A4)),
            (doc + "pdfengine.AddImage(%s, nil)\npdfengine.AddImage(nil, %s)\n"
             "pdfengine.ClosePdfDoc(nil, 'a')\npdfengine.ClosePdfDoc(%s)\n" % (
                 d, lua_str(s["jpg"]), d),
             ["CreatePdfDoc:OK", "AddImage:OK", "AddImage:FAIL - no source",
              "AddImage:FAIL - no destination", "ClosePdfDoc:FAIL - no destination",
              "ClosePdfDoc:OK"], ("", "", "", scans.A4)),
            ("pdfengine.CreatePdfDoc(%s, %s, 300)\n" % (d, tables),
             ["CreatePdfDoc:FAIL - no height"], None),
            ("pdfengine.CreatePdfDoc(%s, %s, nil, 400)\n" % (d, tables),
             ["CreatePdfDoc:FAIL - no weight"], None),
            ("pdfengine.CreatePdfDoc(%s, %s, nil, 0, 0)\n" % (d, PLAIN_PDFA),
             ["CreatePdfDoc:FAIL - no security params"], None),
            ("pdfengine.CreatePdfDoc(nil, %s, 0, 0)\n" % tables,
             ["CreatePdfDoc:FAIL - no destination"], None),
            ("SetPDFDocumentSize(300, 400, nil)\n" +
             to_pdf(pdf, [s["tif1"]], texts=(LuaCode("nil"), LuaCode("'kw'"))),
             ["SetPDFDocumentSize:%100", "SetPDFDocumentSize:OK", "ToPDF:%90", "ToPDF:%100",
              "ToPDF:OK"], ("", "", "kw", (300.0, 400.0))),
        ]
        for script, reports, expected in rows:
            with self.subTest(script):
                if os.path.exists(pdf):
                    os.unlink(pdf)
                r = self.run_clean(script)
                self.assertEqual(r.reports, reports)
                if expected is None:
                    self.assertFalse(os.path.exists(pdf))
                    continue
                author, keywords, subject, size = expected
                self.assertGoodPdf(pdf, 1, size)
                info = scans.info_fields(pdf)
                self.assertEqual([info.get(k, "") for k in ("Author", "Keywords", "Subject")],
                                 [author, keywords, subject])


class CancelRequests(ConversionTest):
    """The host's cancel semaphore: a conversion takes only the requests posted after it began,
    at once, and only from a semaphore of its own user that nobody else may write."""

    SEM = "'/dev/shm/sem.ZUVIDIDI_CANCELED_EVENT_' .. QEL_PID"

    def pages(self):
        s = self.scan
        return [s["tif1"], s["jpg"], s["tif2"], s["gray"]]

    def test_when_a_request_counts(self):
        tool = "os.getenv('QEL_CANCEL_TOOL')"
        post = "qelCancel()"
        create = "os.execute(%s .. ' create ' .. QEL_PID)" % tool
        chmod = lambda mode: "os.execute('chmod %s ' .. %s)" % (mode, self.SEM)
        whole = ["ToPDF:%30", "ToPDF:%50", "ToPDF:%70", "ToPDF:%90", "ToPDF:%100", "ToPDF:OK"]
        value = ("local p = io.popen(%s .. ' value ' .. QEL_PID) "
                 "qelReport('event ' .. p:read('*l')) p:close()\n" % tool)
        # (what, Lua code before the call, Lua code run at 30 %, result, reports, whether a
        #  whole file is left, or only the pages before the cancellation)
        rows = [
            ("posted before the call", post, None, "true", whole, True),
            ("posted three times before the call", post * 3, None, "true", whole, True),
            ("made and never posted", create, None, "true", whole, True),
            ("posted before the call and during it", post, post, "false",
             ["ToPDF:%30", "ToPDF:FAIL"], False),
            # As another user would have made it before the host (whose create then opens
            # that one), or made it writable.
            ("others may write it", create + " " + chmod("666"), post, "true", whole, True),
            ("its group may write it", create + " " + chmod("620"), post, "true", whole, True),
            ("others may read it", create + " " + chmod("644"), post, "false",
             ["ToPDF:%30", "ToPDF:FAIL"], False),
        ]
        if os.geteuid() == 0:
            rows.append(("another user's",
                         "%s os.execute('chown nobody ' .. %s)" % (create, self.SEM), post,
                         "true", whole, True))
        for what, first, during, result, reports, whole_file in rows:
            with self.subTest(what):
                pdf = self.out("out.pdf")
                if os.path.exists(pdf):
                    os.unlink(pdf)
                script = first + "\n"
                if during:
                    script += ("function CallBack(t) qelReport(t) if t == 'ToPDF:%%30' then %s "
                               "end end\n" % during)
                r = self.run_clean(script + to_pdf(pdf, self.pages()))
                self.assertEqual(self.results(r), [result])
                self.assertEqual(r.reports, reports)
                if whole_file:
                    self.assertGoodPdf(pdf, 4)
                else:
                    self.assertNotIn(b"%%EOF", scans.read_bytes(pdf))
        # Cleared by the call that began after it, whatever happens later.
        r = self.run_clean(post * 2 + "\n" + to_pdf(self.out("a.pdf"), []) + value)
        self.assertEqual(r.reports, ["ToPDF:%100", "ToPDF:OK", "event 0"])

    def test_requests_and_conversions_started_from_a_callback(self):
        s = self.scan
        outer, inner = self.out("outer.pdf"), self.out("inner.pdf")
        # Posted before the inner conversion began: the outer one's.
        r = self.run_clean(call_once_on("ToPDF:%30", "(qelCancel() or %s)" % topdf_call(
            inner, [s["jpg"]])) + to_pdf(outer, self.pages()))
        self.assertEqual(self.results(r), ["false"])
        self.assertEqual(r.reports, ["ToPDF:%30", "ToPDF:%90", "ToPDF:%100", "ToPDF:OK",
                                     "inner true", "ToPDF:FAIL"])
        self.assertGoodPdf(inner, 1)
        # Posted during the inner conversion: the inner one's.
        os.unlink(inner)
        r = self.run_clean(
            "local depth = 0\n"
            "function CallBack(t) qelReport(t)\n"
            "  if t == 'ToPDF:%30' and depth == 0 then depth = 1\n"
            "    qelReport('inner ' .. tostring(" + topdf_call(inner, [s["jpg"], s["gray"]]) +
            "))\n"
            "  elseif t == 'ToPDF:%50' and depth == 1 then depth = 2 qelCancel() end\n"
            "end\n" + to_pdf(outer, self.pages()))
        self.assertEqual(self.results(r), ["true"])
        self.assertEqual(r.reports, ["ToPDF:%30", "ToPDF:%50", "ToPDF:FAIL", "inner false",
                                     "ToPDF:%50", "ToPDF:%70", "ToPDF:%90", "ToPDF:%100",
                                     "ToPDF:OK"])
        self.assertGoodPdf(outer, 4)

    def test_page_size_set_from_a_callback_of_a_conversion(self):
        # A request that SetPDFDocumentSize takes from a CallBack of ToPDF stops both: the
        # conversion at its next report.
        outer = self.out("outer.pdf")
        rest = ["ToPDF:%50", "ToPDF:%70", "ToPDF:%90", "ToPDF:%100", "ToPDF:OK"]
        # (what, the Lua code at 30 %, result, reports, whether the whole file is written)
        rows = [
            ("no request", "SetPDFDocumentSize(0, 0)", "true",
             ["SetPDFDocumentSize:%100", "SetPDFDocumentSize:OK", "inner true"] + rest, True),
            ("posted before the call", "(qelCancel() or SetPDFDocumentSize(0, 0))", "false",
             ["SetPDFDocumentSize:FAIL", "inner false", "ToPDF:FAIL"], False),
        ]
        for what, code, result, reports, whole in rows:
            with self.subTest(what):
                r = self.run_clean(call_once_on("ToPDF:%30", code) + to_pdf(outer, self.pages()))
                self.assertEqual(self.results(r), [result])
                self.assertEqual(r.reports, ["ToPDF:%30"] + reports)
                if whole:
                    self.assertGoodPdf(outer, 4)
                else:
                    self.assertNotIn(b"%%EOF", scans.read_bytes(outer))


if __name__ == "__main__":
    qelhost.main()
