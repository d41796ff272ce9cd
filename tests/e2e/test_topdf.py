"""ToPDF and SetPDFDocumentSize driven from the stock lua5.1: the pages, sizes and document
information of the files they write (judged by qpdf and poppler), every report text in order,
each bad argument, failures of the conversion, and cancellation."""

import os
import shutil

import pdfa_validate
import qelhost
import scans
from scans import (A4, ICC, PLAIN_PDFA, PLAIN_SECURE, ConversionTest, LuaCode, lua_list,
                   lua_str)


def to_pdf(dest, sources, pdfa=PLAIN_PDFA, secure=PLAIN_SECURE, texts=()):
    """Lua code that calls ToPDF and writes its result on a line of its own."""
    args = [dest if isinstance(dest, LuaCode) else lua_str(dest),
            sources if isinstance(sources, LuaCode) else lua_list(sources), pdfa, secure]
    args += [t if isinstance(t, LuaCode) else lua_str(t) for t in texts]
    return "io.write(tostring(ToPDF(%s)), '\\n')\n" % ", ".join(args)


class Conversion(ConversionTest):
    def test_tiff_and_jpeg_pages_with_document_information(self):
        pdf = self.out("letter.pdf")
        s = self.scan
        r = self.run_clean(to_pdf(pdf, [s["tif1"], s["jpg"], s["tif2"], s["gray"]],
                                  texts=("Jürgen Größe", "Rechnung, 2024", "Überweisung (März)")))
        self.assertEqual(self.results(r), ["true"])
        self.assertEqual(r.reports, ["ToPDF:%30", "ToPDF:%50", "ToPDF:%70", "ToPDF:%90",
                                     "ToPDF:%100", "ToPDF:OK"])
        self.assertEqual(r.stderr, "")
        self.assertGoodPdf(pdf, 4)
        self.assertEqual(scans.image_encodings(pdf), ["ccitt", "jpeg", "ccitt", "jpeg"])
        info = scans.info_fields(pdf)
        self.assertEqual(info.get("Author"), "Jürgen Größe")
        self.assertEqual(info.get("Keywords"), "Rechnung, 2024")
        self.assertEqual(info.get("Subject"), "Überweisung (März)")
        self.assertEqual(info.get("Creator"), "Orvalis")
        self.assertEqual(info.get("Producer"), "lumPdfProducer")
        self.assertEqual(info.get("Title", ""), "")
        self.assertRegex(info.get("CreationDate", ""), r"^\d{4}-\d\d-\d\dT")
        self.assertNotIn("Encrypted: yes", str(info))

    def test_optional_texts_are_taken_from_the_end(self):
        # (texts passed, expected author, keywords, subject)
        cases = [
            ((), "", "", ""),
            (("S",), "", "", "S"),
            (("K", "S"), "", "K", "S"),
            (("A", "K", "S"), "A", "K", "S"),
            ((LuaCode("1"), LuaCode("2.5"), LuaCode("3")), "1", "2.5", "3"),
        ]
        script = "".join(to_pdf(self.out("t%d.pdf" % i), [self.scan["tif1"]], texts=texts)
                         for i, (texts, *_) in enumerate(cases))
        r = self.run_clean(script)
        self.assertEqual(self.results(r), ["true"] * len(cases))
        for i, (texts, author, keywords, subject) in enumerate(cases):
            with self.subTest(texts=texts):
                info = scans.info_fields(self.out("t%d.pdf" % i))
                self.assertEqual((info.get("Author", ""), info.get("Keywords", ""),
                                  info.get("Subject", "")), (author, keywords, subject))

    def test_empty_source_list_gives_a_document_without_pages(self):
        pdf = self.out("empty.pdf")
        r = self.run_clean(to_pdf(pdf, []))
        self.assertEqual(self.results(r), ["true"])
        self.assertEqual(r.reports, ["ToPDF:%100", "ToPDF:OK"])
        ok, output = scans.qpdf_check(pdf)
        self.assertTrue(ok, output)

    def test_progress_is_not_repeated_across_calls_and_functions(self):
        s = self.scan
        r = self.run_clean(
            "SetPDFDocumentSize(0, 0)\n" + to_pdf(self.out("a.pdf"), [s["tif1"]]) +
            to_pdf(self.out("b.pdf"), [s["tif1"], s["tif2"], s["tif3"]]) +
            "SetPDFDocumentSize(0, 0)\n")
        self.assertEqual(r.reports, [
            "SetPDFDocumentSize:%100", "SetPDFDocumentSize:OK",
            "ToPDF:%90", "ToPDF:%100", "ToPDF:OK",
            "ToPDF:%36", "ToPDF:%63", "ToPDF:%90", "ToPDF:%100", "ToPDF:OK",
            # The last progress sent was 100 already.
            "SetPDFDocumentSize:OK"])

    def test_document_size(self):
        # (arguments of SetPDFDocumentSize, page size of the next conversion)
        cases = [
            ("300, 400", (300.0, 400.0)),
            ("'300', '400'", (300.0, 400.0)),
            ("' 250 points', '+350'", (250.0, 350.0)),
            ("250.9, 350.2", (250.0, 350.0)),
            ("0, 400", A4),
            ("-1, 400", A4),
            ("300, -5", A4),
            ("", A4),
            ("300", A4),  # the one argument is the height; the width is 0
            ("nil, 400", A4),
        ]
        script = "".join("io.write(tostring(SetPDFDocumentSize(%s)), '\\n')\n%s" % (
            args, to_pdf(self.out("s%d.pdf" % i), [self.scan["tif1"], self.scan["jpg"]]))
            for i, (args, _) in enumerate(cases))
        r = self.run_clean(script)
        self.assertEqual(self.results(r), ["true", "true"] * len(cases))
        for i, (args, size) in enumerate(cases):
            with self.subTest(args=args):
                self.assertGoodPdf(self.out("s%d.pdf" % i), 2, size)

    def test_file_names_do_not_decide_the_kind(self):
        s = self.scan
        upper = self.out("page.TIF")
        shutil.copy(s["tif1"], upper)
        jpeg_named_tif = self.out("scan.tif")
        shutil.copy(s["jpg"], jpeg_named_tif)
        pdf = self.out("names.pdf")
        r = self.run_clean(to_pdf(pdf, [upper, jpeg_named_tif]))
        self.assertEqual(self.results(r), ["true"])
        self.assertEqual(scans.image_encodings(pdf), ["ccitt", "jpeg"])

    def test_numbers_in_the_tables(self):
        pdf = self.out("numbers.pdf")
        secure = "{'secure', '', '', '', 0, 0, 0, 0}"
        r = self.run_clean(to_pdf(pdf, [self.scan["tif1"]], secure=secure))
        self.assertEqual(self.results(r), ["true"])
        self.assertGoodPdf(pdf, 1)


class BadArguments(ConversionTest):
    def test_each_bad_argument_is_refused_before_anything_is_written(self):
        s = self.scan
        dest = self.out("never.pdf")
        folder = self.out("folder.tif")
        os.mkdir(folder)
        fifo = self.out("fifo.jpg")
        os.mkfifo(fifo)
        gif_as_tif = self.out("gif.tif")
        shutil.copy(s["gif"], gif_as_tif)
        gif_in_tif_folder = os.path.join(folder, "page")
        shutil.copy(s["gif"], gif_in_tif_folder)
        empty = self.out("empty.jpg")
        open(empty, "wb").close()
        good = [s["tif1"]]
        eight = lambda *v: lua_list(["secure"] + list(v))  # noqa: E731
        # (what is wrong, Lua arguments, reason)
        cases = [
            ("no arguments", "", "no security params"),
            ("secure nil", "%s, %s, %s, nil" % (lua_str(dest), lua_list(good), PLAIN_PDFA),
             "no security params"),
            ("secure true", "%s, %s, %s, true" % (lua_str(dest), lua_list(good), PLAIN_PDFA),
             "no security params"),
            ("secure of 7", "%s, %s, %s, %s" % (lua_str(dest), lua_list(good), PLAIN_PDFA,
                                                eight("", "", "", "", "", "")),
             "invalid security parameters"),
            ("secure of 9", "%s, %s, %s, %s" % (lua_str(dest), lua_list(good), PLAIN_PDFA,
                                                eight("", "", "", "", "", "", "", "")),
             "invalid security parameters"),
            ("secure tag", "%s, %s, %s, %s" % (lua_str(dest), lua_list(good), PLAIN_PDFA,
                                               lua_list(["Secure"] + [""] * 7)),
             "invalid security parameters"),
            ("secure with a boolean", "%s, %s, %s, {'secure', '', true, '', '', '', '', ''}" % (
                lua_str(dest), lua_list(good), PLAIN_PDFA), "invalid security parameters"),
            ("pdfa nil", "%s, %s, nil, %s" % (lua_str(dest), lua_list(good), PLAIN_SECURE),
             "no pdfa params"),
            ("pdfa of 1", "%s, %s, {'pdfa'}, %s" % (lua_str(dest), lua_list(good), PLAIN_SECURE),
             "invalid pdfa parameters"),
            ("pdfa of 3", "%s, %s, {'pdfa', '', ''}, %s" % (lua_str(dest), lua_list(good),
                                                            PLAIN_SECURE),
             "invalid pdfa parameters"),
            ("pdfa tag", "%s, %s, {'pdf', ''}, %s" % (lua_str(dest), lua_list(good),
                                                      PLAIN_SECURE),
             "invalid pdfa parameters"),
            ("missing profile", "%s, %s, %s, %s" % (
                lua_str(dest), lua_list(good), lua_list(["pdfa", self.out("none.icc")]),
                PLAIN_SECURE), "invalid icc profile path"),
            ("profile a folder", "%s, %s, %s, %s" % (
                lua_str(dest), lua_list(good), lua_list(["pdfa", self.dir]), PLAIN_SECURE),
             "invalid icc profile path"),
            ("sources nil", "%s, nil, %s, %s" % (lua_str(dest), PLAIN_PDFA, PLAIN_SECURE),
             "no sources"),
            ("sources a string", "%s, %s, %s, %s" % (lua_str(dest), lua_str(s["tif1"]),
                                                     PLAIN_PDFA, PLAIN_SECURE), "no sources"),
        ]
        for what, source, reason in [
                ("missing source", self.out("none.jpg"), "invalid source file path"),
                ("source a folder", self.dir, "invalid source file path"),
                ("source a FIFO", fifo, "invalid source file path"),
                ("GIF", s["gif"], "invalid source jpeg file"),
                ("text", s["text"], "invalid source jpeg file"),
                ("empty file", empty, "invalid source jpeg file"),
                ("GIF named .tif", gif_as_tif, "invalid source jpeg file"),
                ("GIF in a .tif folder", gif_in_tif_folder, "invalid source jpeg file"),
                ("invalid UTF-8 path", b"\xff" + s["tif1"].encode(), "invalid source file path")]:
            cases.append((what, "%s, %s, %s, %s" % (lua_str(dest), lua_list(good + [source]),
                                                    PLAIN_PDFA, PLAIN_SECURE), reason))
        cases += [
            ("destination nil", "nil, %s, %s, %s" % (lua_list(good), PLAIN_PDFA, PLAIN_SECURE),
             "no destination"),
            ("destination a table", "{}, %s, %s, %s" % (lua_list(good), PLAIN_PDFA,
                                                        PLAIN_SECURE), "no destination"),
        ]
        script = "".join("io.write(tostring(ToPDF(%s)), '\\n')\n" % args for _, args, _ in cases)
        r = self.run_clean(script, timeout=60)
        self.assertEqual(self.results(r), ["false"] * len(cases))
        self.assertEqual(len(r.reports), len(cases), r.reports)
        for (what, _, reason), report in zip(cases, r.reports):
            with self.subTest(what):
                self.assertEqual(report, "ToPDF:FAIL - " + reason)
        self.assertFalse(os.path.exists(dest))
        self.assertEqual(r.stderr, "")

    def test_inputs_are_never_overwritten(self):
        s = self.scan
        scan = self.out("scan.jpg")
        shutil.copy(s["jpg"], scan)
        os.symlink(scan, self.out("link.pdf"))
        profile = self.out("profile.icc")
        shutil.copy(ICC + "sRGB.icc", profile)
        before = scans.read_bytes(scan)
        pdfa = lua_list(["pdfa", profile])
        # (destination, sources, pdfa, reason)
        cases = [
            (scan, [s["tif1"], scan], PLAIN_PDFA, "destination is one of the sources"),
            (os.path.join(self.dir, ".", "scan.jpg"), [scan], PLAIN_PDFA,
             "destination is one of the sources"),
            (self.out("link.pdf"), [scan], PLAIN_PDFA, "destination is one of the sources"),
            (profile, [s["tif1"]], pdfa, "destination is the icc profile"),
        ]
        r = self.run_clean("".join(to_pdf(d, src, pdfa=p) for d, src, p, _ in cases))
        self.assertEqual(self.results(r), ["false"] * len(cases))
        self.assertEqual(r.reports, ["ToPDF:FAIL - " + reason for *_, reason in cases])
        self.assertEqual(scans.read_bytes(scan), before)
        self.assertEqual(scans.read_bytes(profile), scans.read_bytes(ICC + "sRGB.icc"))


class FailedConversions(ConversionTest):
    def test_destination_that_cannot_be_written(self):
        fifo = self.out("pipe.pdf")
        os.mkfifo(fifo)
        destinations = [self.out("no/such/folder.pdf"), self.dir, fifo]
        r = self.run_clean("".join(to_pdf(d, [self.scan["tif1"]]) for d in destinations),
                           timeout=60)
        self.assertEqual(self.results(r), ["false"] * len(destinations))
        self.assertEqual(r.reports, ["ToPDF:FAIL"] * len(destinations))
        self.assertTrue(os.path.isdir(self.dir))

    def test_page_that_cannot_be_read_fails_the_call_but_the_rest_is_written(self):
        s = self.scan
        pdf = self.out("gap.pdf")
        r = self.run_clean(to_pdf(pdf, [s["tif1"], s["broken"], s["jpg"]]))
        self.assertEqual(self.results(r), ["false"])
        # The page left out is named, with what the image code said of it.
        self.assertEqual(r.reports, [
            "ToPDF:%36", "ToPDF:%63", "ToPDF:%90", "ToPDF:%100",
            "ToPDF:FAIL - %s: ImageProbe::ImageProbe ::: JPEG data ends before its first scan" %
            s["broken"]])
        self.assertGoodPdf(pdf, 2)
        self.assertEqual(scans.image_encodings(pdf), ["ccitt", "jpeg"])

    def test_pdfa_that_cannot_be_set_up_leaves_no_file(self):
        # Not a profile; Ghostscript's version 4 profiles, which PDF/A-1 (PDF 1.4) does not
        # take: the validator refused the document that said PDF/A.
        profiles = [self.scan["text"], ICC + "ghostscript/ps_rgb.icc",
                    ICC + "ghostscript/ps_gray.icc"]
        pdfs = [self.out("notpdfa%d.pdf" % i) for i in range(len(profiles))]
        r = self.run_clean("".join(to_pdf(pdf, [self.scan["tif1"]],
                                          pdfa=lua_list(["pdfa", profile]))
                                   for pdf, profile in zip(pdfs, profiles)))
        self.assertEqual(self.results(r), ["false"] * len(profiles))
        self.assertEqual(r.reports, ["ToPDF:FAIL"] * len(profiles))
        for pdf in pdfs:
            self.assertFalse(os.path.exists(pdf))


class PdfA(ConversionTest, pdfa_validate.PdfAAssertions):
    def test_pdfa_documents_pass_the_validator(self):
        s = self.scan
        # (profile, pages)
        cases = [("sRGB.icc", [s["tif1"], s["jpg"], s["gray"]]), ("Gray.icc", [s["tif2"],
                                                                               s["gray"]])]
        script = "".join(to_pdf(self.out("a%d.pdf" % i), pages,
                                pdfa=lua_list(["pdfa", ICC + profile]),
                                texts=("Анна Größe", "ключ", "Счёт <5> & \"Mai\""))
                         for i, (profile, pages) in enumerate(cases))
        r = self.run_clean(script)
        self.assertEqual(self.results(r), ["true"] * len(cases))
        for i, (profile, pages) in enumerate(cases):
            with self.subTest(profile=profile):
                pdf = self.out("a%d.pdf" % i)
                self.assertGoodPdf(pdf, len(pages))
                packet = self.assertPdfA1b(pdf, ICC + profile)
                self.assertIn("Анна Größe", packet)
                self.assertEqual(scans.info_fields(pdf).get("Subject"), "Счёт <5> & \"Mai\"")

    def test_texts_that_xml_cannot_carry_still_agree_with_the_metadata(self):
        # Controls XML forbids and a carriage return (which an XML parser would turn into a
        # line feed) must not make the document information and the metadata differ.
        pdf = self.out("controls.pdf")
        r = self.run_clean(to_pdf(pdf, [self.scan["tif1"]],
                                  pdfa=lua_list(["pdfa", ICC + "sRGB.icc"]),
                                  texts=("Anna\x01 Gr\x1bo\x7f", "a\rb\r\nc\td", "x\x00y")))
        self.assertEqual(self.results(r), ["true"])
        self.assertPdfA1b(pdf, ICC + "sRGB.icc")
        info = scans.info_fields(pdf)
        self.assertEqual(info.get("Author"), "Anna Gro\x7f")


class Cancellation(ConversionTest):
    CANCEL_ON = ("function CallBack(t) qelReport(t) "
                 "if t == %s then qelCancel() end end\n")

    def event_value(self):
        return ("local p = io.popen(os.getenv('QEL_CANCEL_TOOL') .. ' value ' .. QEL_PID) "
                "io.write('event ', p:read('*l'), '\\n') p:close()\n")

    def pages(self):
        s = self.scan
        return [s["tif1"], s["jpg"], s["tif2"], s["gray"]]

    def test_cancelled_during_the_pages(self):
        pdf = self.out("cut.pdf")
        again = self.out("again.pdf")
        r = self.run_clean(self.CANCEL_ON % lua_str("ToPDF:%30") +
                           to_pdf(pdf, self.pages()) + self.event_value() +
                           to_pdf(again, self.pages()))
        self.assertEqual(self.results(r), ["false", "event 0", "true"])
        self.assertEqual(r.reports, [
            "ToPDF:%30", "ToPDF:FAIL",
            # The request was taken; 30 was the last percent sent, so it is not sent again.
            "ToPDF:%50", "ToPDF:%70", "ToPDF:%90", "ToPDF:%100", "ToPDF:OK"])
        data = scans.read_bytes(pdf)
        self.assertTrue(data.startswith(b"%PDF-1."))
        self.assertIn(b"/Subtype/Image", data.replace(b" ", b""))
        self.assertNotIn(b"trailer", data)
        self.assertNotIn(b"%%EOF", data)
        self.assertGoodPdf(again, 4)

    def test_cancelled_at_the_end_leaves_a_complete_file(self):
        pdf = self.out("whole.pdf")
        r = self.run_clean(self.CANCEL_ON % lua_str("ToPDF:%90") + to_pdf(pdf, self.pages()))
        self.assertEqual(self.results(r), ["false"])
        self.assertEqual(r.reports, ["ToPDF:%30", "ToPDF:%50", "ToPDF:%70", "ToPDF:%90",
                                     "ToPDF:FAIL"])
        self.assertGoodPdf(pdf, 4)

    def test_cancel_asked_before_the_call(self):
        # Not posted for this conversion: it is cleared, and the conversion runs to its end.
        pdf = self.out("first.pdf")
        r = self.run_clean("qelCancel()\n" + to_pdf(pdf, self.pages()) + self.event_value())
        self.assertEqual(self.results(r), ["true", "event 0"])
        self.assertEqual(r.reports, ["ToPDF:%30", "ToPDF:%50", "ToPDF:%70", "ToPDF:%90",
                                     "ToPDF:%100", "ToPDF:OK"])
        self.assertGoodPdf(pdf, 4)

    def test_document_size_is_kept_when_cancelled(self):
        pdf = self.out("sized.pdf")
        r = self.run_clean("qelCancel()\nio.write(tostring(SetPDFDocumentSize(300, 400)), '\\n')"
                           "\n" + to_pdf(pdf, [self.scan["tif1"]]))
        self.assertEqual(self.results(r), ["false", "true"])
        self.assertEqual(r.reports, ["SetPDFDocumentSize:FAIL", "ToPDF:%90", "ToPDF:%100",
                                     "ToPDF:OK"])
        self.assertGoodPdf(pdf, 1, (300.0, 400.0))


if __name__ == "__main__":
    qelhost.main()
