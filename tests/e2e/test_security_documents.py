"""Encrypted documents written by the engine from TIFF and JPEG scans (through the
qel_security_probe test tool, until the script functions drive the engine), judged by the
checks of pdf_security that the script-level tests use."""

import os
import subprocess
import tempfile
import unittest

import pdf_security
import qelhost

PROBE = os.path.join(qelhost.BUILD_DIR, "tests", "qel_security_probe")
SRGB = "/usr/share/color/icc/sRGB.icc"


def engine_permissions(bits):
    """The permission value that the engine makes of the tool's bits: copying allows
    extraction too, and printing in high quality printing."""
    return bits | (0x200 if bits & 0x10 else 0) | (0x4 if bits & 0x800 else 0)


def write_document(path, flags, user, owner, permissions, images, pdfa=None):
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)  # the tool is built with the sanitizers it needs
    args = [PROBE, "doc", str(flags), user, owner, str(permissions), path]
    if pdfa:
        args += ["--pdfa", pdfa]
    r = subprocess.run(args + list(images), capture_output=True, env=env, timeout=120)
    return r.returncode, r.stderr.decode("utf-8", "replace")


class SecurityDocuments(unittest.TestCase, pdf_security.EncryptionAssertions):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.TemporaryDirectory(prefix="qelscans")
        d = cls.fixtures.name
        cls.jpegs = [pdf_security.make_jpeg(os.path.join(d, "colour.jpg"), seed=1),
                     pdf_security.make_jpeg(os.path.join(d, "gray.jpg"), seed=2, gray=True)]
        cls.tiff = pdf_security.make_tiff(os.path.join(d, "scan.tif"), seed=3)
        cls.tiff_pixels = pdf_security.bilevel_pixels(seed=3)

    @classmethod
    def tearDownClass(cls):
        cls.fixtures.cleanup()

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="qelsec")
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def test_every_method(self):
        cases = [
            # flags, revision and method shown, user, owner, permissions
            (3, 3, "user", "owner", 0x4 | 0x10),
            (4, 4, "s\u00e9cret", "0wner pass", 0xF3C),
            (5, 5, "\u00dcnic\u00f6de pass", "own", 0x4 | 0x800),
            (5, 5, "", "owner", 0),
            # No owner password: one at random, which the empty text is not.
            (4, 4, "user", "", 0x4),
            (5, 5, "user", "", 0x200),
            # Metadata in the clear: revision 3 takes the revision 4 form, with RC4.
            (3 | 8, 4, "user", "owner", 0x8 | 0x20 | 0x100 | 0x400),
            (4 | 8, 4, "user", "owner", 0),
            (5 | 8, 5, "user", "owner", 0),
        ]
        images = self.jpegs + [self.tiff, "--blank"]
        for i, (flags, revision, user, owner, permissions) in enumerate(cases):
            with self.subTest(flags=flags, user=user, owner=owner):
                out = self.path("doc%d.pdf" % i)
                code, err = write_document(out, flags, user, owner, permissions, images)
                self.assertEqual(code, 0, err)
                method = revision if flags != 3 | 8 else 3
                self.assertEncrypted(out, user, owner, revision, engine_permissions(permissions),
                                     jpegs=self.jpegs, bilevel=[self.tiff_pixels],
                                     method=method, blank_pages=1)
                with open(out, "rb") as f:
                    data = f.read()
                enc, first_id = pdf_security.encrypt_dictionary(data)
                self.assertEqual(enc["/V"], 2 if flags == 3 else 5 if revision == 5 else 4)
                self.assertEqual(enc.get("/EncryptMetadata", True), not flags & 8)
                ids = pdf_security.trailer(data)["/ID"]
                self.assertEqual([len(x) for x in ids], [16, 16])
                self.assertNotEqual(ids[0], ids[1])
                # Nothing of the document stands in the file in the clear.
                self.assertNotIn(b"parenthesised", data)
                self.assertNotIn(b"Do Q", data)
                with open(self.jpegs[0], "rb") as f:
                    self.assertNotIn(f.read()[:64], data)
                self.assertEqual(data[:9], b"%PDF-1.7\n")

    def test_pdfa_metadata_in_the_clear_or_encrypted(self):
        for flags in (4, 4 | 8, 5, 5 | 8):
            with self.subTest(flags=flags):
                out = self.path("pdfa%d.pdf" % flags)
                code, err = write_document(out, flags, "user", "owner", 0x4, [self.tiff],
                                           pdfa=SRGB)
                self.assertEqual(code, 0, err)
                with open(out, "rb") as f:
                    data = f.read()
                self.assertEqual(b"<x:xmpmeta" in data, bool(flags & 8))
                q = pdf_security.run(["qpdf", "--check", "--password=user", out])
                self.assertEqual(q.returncode, 0, pdf_security.text(q))
                self.assertNotIn("WARNING", pdf_security.text(q))
                meta = pdf_security.run(["pdfinfo", "-upw", "user", "-meta", out])
                self.assertIn("<x:xmpmeta", pdf_security.text(meta))

    def test_passwords_of_revision5_are_prepared(self):
        # SASLprep: a soft hyphen is dropped, a Roman numeral becomes its letters, a
        # non-ASCII space an ASCII one; readers open the document with the prepared text.
        for i, (given, typed) in enumerate([("I\u00adX", "IX"), ("\u2168", "IX"),
                                            ("a\u00a0b", "a b")]):
            with self.subTest(given=given):
                out = self.path("prep%d.pdf" % i)
                code, err = write_document(out, 5, given, "owner", 0, [self.tiff])
                self.assertEqual(code, 0, err)
                q = pdf_security.run(["qpdf", "--check", "--password=" + typed, out])
                self.assertEqual(q.returncode, 0, pdf_security.text(q))

    def test_a_password_that_cannot_be_prepared_writes_nothing_in_the_clear(self):
        out = self.path("refused.pdf")
        code, err = write_document(out, 5, "bell\u0007", "owner", 0, [self.tiff])
        self.assertNotEqual(code, 0)
        self.assertIn("SASLStringPrep can't prepare string", err)
        with open(out, "rb") as f:
            data = f.read()
        self.assertNotIn(b" obj", data)

    def test_unknown_method_is_refused(self):
        out = self.path("unknown.pdf")
        code, err = write_document(out, 6, "user", "owner", 0, [self.tiff])
        self.assertNotEqual(code, 0)
        with open(out, "rb") as f:
            self.assertNotIn(b" obj", f.read())


if __name__ == "__main__":
    unittest.main()
