"""Encrypted documents written by ToPDF and by the pdfengine module from lua5.1, with the
"secure" table's method, passwords and permission levels, judged by the checks of
pdf_security (qpdf, poppler, Ghostscript, the images given back with each password)."""

import os

import pdf_security
import qelhost
from scans import PLAIN_PDFA, ConversionTest, lua_list, lua_str

# The engine's permission bits: print 0x4, modify 0x8, copy 0x10, annotate 0x20, fill in
# 0x100, extract for accessibility 0x200, assemble 0x400, print in high quality 0x800.
ALL = 0x4 | 0x800 | 0x8 | 0x400 | 0x10 | 0x200 | 0x20 | 0x100


class ScriptSecurity(ConversionTest, pdf_security.EncryptionAssertions):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        d = cls._scans_dir.name
        cls.jpegs = [pdf_security.make_jpeg(os.path.join(d, "colour.jpg"), seed=1),
                     pdf_security.make_jpeg(os.path.join(d, "gray.jpg"), seed=2, gray=True)]
        cls.tiff = pdf_security.make_tiff(os.path.join(d, "scan.tif"), seed=3)
        cls.tiff_pixels = pdf_security.bilevel_pixels(seed=3)

    def sources(self):
        return self.jpegs + [self.tiff]

    def test_topdf_every_method_and_permission_level(self):
        # (method, revision, user, owner, print, changes, copy, accessibility, permissions)
        cases = [
            ("V2 (RC4 MD5)", 3, "user", "owner", "2", "4", "1", "0", ALL),
            ("AESV2 (AES128 RC4 MD5)", 4, "s\u00e9cret", "0wner", "1", "1", "0", "1",
             0x4 | 0x400 | 0x200),
            ("AESV3 (AES256 SHA256)", 5, "\u00dcnic\u00f6de", "own", "0", "2", "0", "0", 0x100),
            ("AESV3 (AES256 SHA256)", 5, "", "owner", "0", "3", "1", "0", 0x20 | 0x10 | 0x200),
            # Any other method text is RC4; no owner password gives a random one.
            ("something else", 3, "user", "", "9", "0", "yes", "0", 0),
            ("AESV2 (AES128 RC4 MD5)", 4, "user", "", "2", "0", "0", "0", 0x4 | 0x800),
        ]
        script = ""
        for i, (method, _, user, owner, p, c, cp, acc, _) in enumerate(cases):
            secure = lua_list(["secure", method, user, owner, p, c, cp, acc])
            script += "io.write(tostring(ToPDF(%s, %s, %s, %s, 'Ann', 'k', 's')), '\\n')\n" % (
                lua_str(self.out("e%d.pdf" % i)), lua_list(self.sources()), PLAIN_PDFA, secure)
        r = self.run_clean(script)
        self.assertEqual(self.results(r), ["true"] * len(cases))
        self.assertEqual(r.reports.count("ToPDF:OK"), len(cases), r.reports)
        for i, (method, revision, user, owner, *_, permissions) in enumerate(cases):
            with self.subTest(method=method, user=user, owner=owner):
                self.assertEncrypted(self.out("e%d.pdf" % i), user, owner, revision, permissions,
                                     jpegs=self.jpegs, bilevel=[self.tiff_pixels])

    def test_pdfengine_encrypted_document(self):
        pdf = self.out("doc.pdf")
        secure = lua_list(["secure", "AESV3 (AES256 SHA256)", "g\u00e9heim", "Besitzer", "2",
                           "0", "0", "0"])
        script = "pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n" % (lua_str(pdf), PLAIN_PDFA,
                                                                 secure)
        for source in self.sources():
            script += "pdfengine.AddImage(%s, %s)\n" % (lua_str(pdf), lua_str(source))
        script += "pdfengine.ClosePdfDoc(%s, 'Ann', 'k', 's')\n" % lua_str(pdf)
        r = self.run_clean(script)
        self.assertEqual(r.reports, ["CreatePdfDoc:OK", "AddImage:OK", "AddImage:OK",
                                     "AddImage:OK", "ClosePdfDoc:OK"])
        self.assertEncrypted(pdf, "g\u00e9heim", "Besitzer", 5, 0x4 | 0x800, jpegs=self.jpegs,
                             bilevel=[self.tiff_pixels])

    def test_encryption_that_cannot_be_set_up_leaves_no_file(self):
        # SASLprep refuses a control character in an AES-256 password.
        secure = lua_list(["secure", "AESV3 (AES256 SHA256)", "bad\x07", "owner", "0", "0", "0",
                           "0"])
        top = self.out("top.pdf")
        doc = self.out("doc.pdf")
        r = self.run_clean(
            "io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
                lua_str(top), lua_list([self.tiff]), PLAIN_PDFA, secure) +
            "io.write(tostring(pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)), '\\n')\n" % (
                lua_str(doc), PLAIN_PDFA, secure) +
            "pdfengine.AddImage(%s, %s)\n" % (lua_str(doc), lua_str(self.tiff)))
        self.assertEqual(self.results(r), ["false", "false"])
        self.assertEqual(r.reports, ["ToPDF:FAIL", "CreatePdfDoc:FAIL",
                                     "AddImage:FAIL - invalid pdf path"])
        self.assertFalse(os.path.exists(top))
        self.assertFalse(os.path.exists(doc))


if __name__ == "__main__":
    qelhost.main()
