"""The pdfengine module driven from the stock lua5.1: documents kept open across calls (two at
once), their page sizes, the document information on closing, each bad argument, and the
failures that must not be reported as success."""

import os
import resource
import shutil
import signal

import pdfa_validate
import qelhost
import scans
from scans import A4, ICC, ConversionTest, PLAIN_PDFA, PLAIN_SECURE, lua_list, lua_str


def create(dest, width=0, height=0, pdfa=PLAIN_PDFA, secure=PLAIN_SECURE):
    return "show(pdfengine.CreatePdfDoc(%s, %s, %s, %s, %s))\n" % (
        lua_str(dest), pdfa, secure, width, height)


def add(dest, source):
    return "show(pdfengine.AddImage(%s, %s))\n" % (lua_str(dest), lua_str(source))


def close(dest, *texts):
    return "show(pdfengine.ClosePdfDoc(%s))\n" % ", ".join(
        [lua_str(dest)] + [lua_str(t) for t in texts])


# Writes the results of a call on one line: their count, then each.
SHOW = ("function show(...) local t = {} for i = 1, select('#', ...) do "
        "t[#t + 1] = tostring((select(i, ...))) end "
        "io.write(select('#', ...), ' ', table.concat(t, ' '), '\\n') end\n")


class DocumentTest(ConversionTest):
    def run_doc(self, script, **kwargs):
        return self.run_clean(SHOW + script, **kwargs)


class Documents(DocumentTest):
    def test_two_documents_open_at_once(self):
        s = self.scan
        a, b = self.out("a.pdf"), self.out("b.pdf")
        r = self.run_doc("SetPDFDocumentSize(300, 400)\n" + create(a) + create(b, 200, 300) +
                         add(a, s["tif1"]) + add(b, s["jpg"]) + add(a, s["gray"]) +
                         add(b, s["tif2"]) + add(a, s["tif3"]) +
                         close(b, "Zoë", "b-keys", "b-subject") +
                         close(a, "Ærø Ünal", "a-keys", "a-subject"))
        self.assertEqual(self.results(r), ["0 "] * 9)
        self.assertEqual(r.reports, [
            "SetPDFDocumentSize:%100", "SetPDFDocumentSize:OK",
            "CreatePdfDoc:OK", "CreatePdfDoc:OK",
            "AddImage:OK", "AddImage:OK", "AddImage:OK", "AddImage:OK", "AddImage:OK",
            "ClosePdfDoc:OK", "ClosePdfDoc:OK"])
        # Width and height 0 give A4, whatever SetPDFDocumentSize said.
        self.assertGoodPdf(a, 3, A4)
        self.assertGoodPdf(b, 2, (200.0, 300.0))
        self.assertEqual(scans.image_encodings(a), ["ccitt", "jpeg", "ccitt"])
        self.assertEqual(scans.image_encodings(b), ["jpeg", "ccitt"])
        for path, author, keywords, subject in [(a, "Ærø Ünal", "a-keys", "a-subject"),
                                                (b, "Zoë", "b-keys", "b-subject")]:
            info = scans.info_fields(path)
            self.assertEqual((info.get("Author"), info.get("Keywords"), info.get("Subject"),
                              info.get("Creator"), info.get("Producer")),
                             (author, keywords, subject, "Orvalis", "lumPdfProducer"))

    def test_sizes_below_one_give_a4_and_strings_count_as_numbers(self):
        s = self.scan
        # (width, height, page size)
        cases = [("0", "0", A4), ("300", "0", A4), ("-1", "400", A4), ("'300'", "'400'",
                                                                        (300.0, 400.0)),
                 ("1", "1", (1.0, 1.0)), ("300.7", "400.2", (300.0, 400.0))]
        script = ""
        for i, (w, h, _) in enumerate(cases):
            pdf = self.out("s%d.pdf" % i)
            script += create(pdf, w, h) + add(pdf, s["tif1"]) + close(pdf)
        r = self.run_doc(script)
        self.assertEqual(r.reports, ["CreatePdfDoc:OK", "AddImage:OK", "ClosePdfDoc:OK"] *
                         len(cases))
        for i, (w, h, size) in enumerate(cases):
            with self.subTest(width=w, height=h):
                self.assertGoodPdf(self.out("s%d.pdf" % i), 1, size)

    def test_close_with_fewer_texts(self):
        s = self.scan
        # (texts passed to ClosePdfDoc, expected author, keywords, subject)
        cases = [((), "", "", ""), (("S",), "", "", "S"), (("K", "S"), "", "K", "S")]
        script = ""
        for i, (texts, *_) in enumerate(cases):
            pdf = self.out("c%d.pdf" % i)
            script += create(pdf) + add(pdf, s["tif1"]) + close(pdf, *texts)
        r = self.run_doc(script)
        self.assertEqual(r.reports, ["CreatePdfDoc:OK", "AddImage:OK", "ClosePdfDoc:OK"] *
                         len(cases))
        for i, (texts, author, keywords, subject) in enumerate(cases):
            with self.subTest(texts=texts):
                info = scans.info_fields(self.out("c%d.pdf" % i))
                self.assertEqual((info.get("Author", ""), info.get("Keywords", ""),
                                  info.get("Subject", "")), (author, keywords, subject))

    def test_lifecycle(self):
        s = self.scan
        pdf = self.out("doc.pdf")
        r = self.run_doc(
            create(pdf) + add(pdf, s["tif1"]) +
            create(pdf) +                      # already open: the document is kept
            add(pdf, s["broken"]) +            # cannot be decoded: no page, still open
            add(pdf, s["jpg"]) + close(pdf) +
            add(pdf, s["tif1"]) + close(pdf) +  # closed: forgotten
            create(pdf, 300, 400) + add(pdf, s["gray"]) + close(pdf))  # written anew
        self.assertEqual(r.reports, [
            "CreatePdfDoc:OK", "AddImage:OK",
            "CreatePdfDoc:FAIL - invalid pdf path",
            "AddImage:FAIL - %s: ImageProbe::ImageProbe ::: JPEG data ends before its first "
            "scan" % s["broken"],
            "AddImage:OK", "ClosePdfDoc:OK",
            "AddImage:FAIL - invalid pdf path", "ClosePdfDoc:FAIL - invalid pdf path",
            "CreatePdfDoc:OK", "AddImage:OK", "ClosePdfDoc:OK"])
        self.assertEqual(self.results(r), ["0 "] * 11)
        self.assertGoodPdf(pdf, 1, (300.0, 400.0))

    def test_document_left_open_at_exit(self):
        pdf = self.out("open.pdf")
        r = self.run_doc(create(pdf) + add(pdf, self.scan["tif1"]))
        self.assertEqual(r.reports, ["CreatePdfDoc:OK", "AddImage:OK"])
        data = scans.read_bytes(pdf)
        self.assertTrue(data.startswith(b"%PDF-1."))
        self.assertIn(b"/Subtype/Image", data.replace(b" ", b""))

    def test_pdfa_document(self):
        s = self.scan
        pdf = self.out("pdfa.pdf")
        r = self.run_doc(create(pdf, pdfa=lua_list(["pdfa", ICC + "sRGB.icc"])) +
                         add(pdf, s["tif1"]) + add(pdf, s["jpg"]) +
                         close(pdf, "Jürgen", "Schlüssel", "Betreff"))
        self.assertEqual(r.reports, ["CreatePdfDoc:OK", "AddImage:OK", "AddImage:OK",
                                     "ClosePdfDoc:OK"])
        self.assertGoodPdf(pdf, 2)
        packet = pdfa_validate.PdfAAssertions.assertPdfA1b(self, pdf, ICC + "sRGB.icc")
        self.assertIn("Jürgen", packet)


class DocumentFailures(DocumentTest):
    def test_bad_arguments_of_create(self):
        dest = lua_str(self.out("never.pdf"))
        t = (PLAIN_PDFA, PLAIN_SECURE)
        # (what is wrong, Lua arguments, results, report)
        cases = [
            ("nothing", "", "0 ", "no height"),
            ("height nil", "%s, %s, %s, 0, nil" % ((dest,) + t), "0 ", "no height"),
            ("height a table", "%s, %s, %s, 0, {}" % ((dest,) + t), "0 ", "no height"),
            ("height not a number", "%s, %s, %s, 0, 'x'" % ((dest,) + t), "0 ", "no height"),
            ("width nil", "%s, %s, %s, nil, 0" % ((dest,) + t), "0 ", "no weight"),
            ("secure nil", "%s, %s, nil, 0, 0" % (dest, PLAIN_PDFA), "0 ", "no security params"),
            ("secure of 7", "%s, %s, %s, 0, 0" % (dest, PLAIN_PDFA,
                                                  lua_list(["secure"] + [""] * 6)), "0 ",
             "invalid security parameters"),
            ("pdfa nil", "%s, nil, %s, 0, 0" % (dest, PLAIN_SECURE), "0 ", "no pdfa params"),
            ("pdfa of 1", "%s, {'pdfa'}, %s, 0, 0" % (dest, PLAIN_SECURE), "1 false",
             "invalid pdfa parameters"),
            ("missing profile", "%s, %s, %s, 0, 0" % (dest, lua_list(
                ["pdfa", self.out("none.icc")]), PLAIN_SECURE), "0 ", "invalid icc profile path"),
            ("destination nil", "nil, %s, %s, 0, 0" % t, "0 ", "no destination"),
            ("destination a table", "{}, %s, %s, 0, 0" % t, "0 ", "no destination"),
        ]
        r = self.run_doc("".join("show(pdfengine.CreatePdfDoc(%s))\n" % args
                                 for _, args, _, _ in cases))
        self.assertEqual(len(r.reports), len(cases), r.reports)
        for (what, _, results, reason), line, report in zip(cases, self.results(r), r.reports):
            with self.subTest(what):
                self.assertEqual((line, report), (results, "CreatePdfDoc:FAIL - " + reason))
        self.assertFalse(os.path.exists(self.out("never.pdf")))

    def test_bad_arguments_of_add_and_close(self):
        s = self.scan
        pdf = self.out("doc.pdf")
        dest = lua_str(pdf)
        # (call, report)
        cases = [
            ("pdfengine.AddImage()", "AddImage:FAIL - no source"),
            ("pdfengine.AddImage(%s, nil)" % dest, "AddImage:FAIL - no source"),
            ("pdfengine.AddImage(%s, {})" % dest, "AddImage:FAIL - no source"),
            # The one argument given is the destination: the source is missing.
            ("pdfengine.AddImage(%s)" % lua_str(s["tif1"]), "AddImage:FAIL - no source"),
            ("pdfengine.AddImage(nil, %s)" % lua_str(s["tif1"]),
             "AddImage:FAIL - no destination"),
            ("pdfengine.AddImage(%s, %s)" % (dest, lua_str(self.out("none.jpg"))),
             "AddImage:FAIL - invalid source file path"),
            ("pdfengine.AddImage(%s, %s)" % (dest, lua_str(self.dir)),
             "AddImage:FAIL - invalid source file path"),
            ("pdfengine.AddImage(%s, %s)" % (dest, lua_str(s["gif"])),
             "AddImage:FAIL - invalid source jpeg file"),
            # The open document's file takes its name only when it is closed.
            ("pdfengine.AddImage(%s, %s)" % (dest, lua_str(pdf)),
             "AddImage:FAIL - invalid source file path"),
            ("pdfengine.AddImage(%s, %s)" % (lua_str(self.out("other.pdf")), lua_str(s["tif1"])),
             "AddImage:FAIL - invalid pdf path"),
            ("pdfengine.ClosePdfDoc()", "ClosePdfDoc:FAIL - no destination"),
            ("pdfengine.ClosePdfDoc(nil, 'a', 'k', 's')", "ClosePdfDoc:FAIL - no destination"),
            ("pdfengine.ClosePdfDoc({}, 'a', 'k', 's')", "ClosePdfDoc:FAIL - no destination"),
            ("pdfengine.ClosePdfDoc(%s)" % lua_str(self.out("other.pdf")),
             "ClosePdfDoc:FAIL - invalid pdf path"),
        ]
        r = self.run_doc(create(pdf) + "".join("show(%s)\n" % call for call, _ in cases) +
                         add(pdf, s["tif1"]) + close(pdf))
        self.assertEqual(r.reports, ["CreatePdfDoc:OK"] + [report for _, report in cases] +
                         ["AddImage:OK", "ClosePdfDoc:OK"])
        self.assertEqual(self.results(r), ["0 "] * (len(cases) + 3))
        # The document came through all of it untouched.
        self.assertGoodPdf(pdf, 1)

    def test_destination_that_cannot_be_written_is_not_kept_open(self):
        s = self.scan
        missing = self.out("later/doc.pdf")
        r = self.run_doc(create(missing) + add(missing, s["tif1"]) +
                         "os.execute('mkdir ' .. %s)\n" % lua_str(self.out("later")) +
                         create(missing) + add(missing, s["tif1"]) + close(missing))
        self.assertEqual(r.reports, ["CreatePdfDoc:FAIL", "AddImage:FAIL - invalid pdf path",
                                     "CreatePdfDoc:OK", "AddImage:OK", "ClosePdfDoc:OK"])
        self.assertEqual(self.results(r)[0], "1 false")
        self.assertGoodPdf(missing, 1)

    def test_pdfa_that_cannot_be_set_up_leaves_no_file(self):
        pdf = self.out("notpdfa.pdf")
        r = self.run_doc(create(pdf, pdfa=lua_list(["pdfa", self.scan["text"]])) +
                         add(pdf, self.scan["tif1"]))
        self.assertEqual(r.reports, ["CreatePdfDoc:FAIL", "AddImage:FAIL - invalid pdf path"])
        self.assertEqual(self.results(r)[0], "1 false")
        self.assertFalse(os.path.exists(pdf))

    def test_open_documents_and_profiles_are_not_overwritten(self):
        s = self.scan
        pdf = self.out("doc.pdf")
        profile = self.out("profile.icc")
        shutil.copy(ICC + "sRGB.icc", profile)
        scan = self.out("scan.jpg")
        shutil.copy(s["jpg"], scan)
        r = self.run_doc(
            create(pdf) + add(pdf, s["tif1"]) +
            create(os.path.join(self.dir, ".", "doc.pdf")) +
            create(profile, pdfa=lua_list(["pdfa", profile])) +
            "io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
                lua_str(pdf), lua_list([scan]), PLAIN_PDFA, PLAIN_SECURE) +
            close(pdf))
        self.assertEqual(r.reports, [
            "CreatePdfDoc:OK", "AddImage:OK",
            "CreatePdfDoc:FAIL - invalid pdf path",
            "CreatePdfDoc:FAIL - destination is the icc profile",
            "ToPDF:FAIL - destination is an open document",
            "ClosePdfDoc:OK"])
        self.assertGoodPdf(pdf, 1)
        self.assertEqual(scans.read_bytes(profile), scans.read_bytes(ICC + "sRGB.icc"))


def small_disk():
    """In the child: files may not grow beyond 16 KiB, and going past fails the write
    instead of killing the process."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))


class OutputThatFails(DocumentTest):
    def test_file_that_cannot_be_finished_is_not_reported_as_written(self):
        s = self.scan
        pdf = self.out("doc.pdf")
        top = self.out("top.pdf")
        r = self.run_doc(create(pdf) + add(pdf, s["gray"]) + add(pdf, s["jpg"]) + close(pdf) +
                         "io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
                             lua_str(top), lua_list([s["gray"], s["jpg"]]), PLAIN_PDFA,
                             PLAIN_SECURE), preexec_fn=small_disk)
        # The first page fits, the second does not; then the end of the file does not either.
        unwritten = "%s: OrvalisPdfEngine::addImagePage ::: the page cannot be written to the file"
        self.assertEqual(r.reports, ["CreatePdfDoc:OK", "AddImage:OK",
                                     "AddImage:FAIL - " + unwritten % s["jpg"],
                                     "ClosePdfDoc:FAIL",
                                     "ToPDF:%50", "ToPDF:%90", "ToPDF:%100",
                                     "ToPDF:FAIL - " + unwritten % s["jpg"], "ToPDF:FAIL"])
        self.assertEqual(self.results(r), ["0 "] * 4 + ["false"])


if __name__ == "__main__":
    qelhost.main()
