"""PDF/A documents written by the engine (through the qel_write_pdfa test tool), judged by
the checks of pdfa_validate that the script-level tests use: the validator, the packet in
pdfinfo -meta and xmllint, the output intent's profile bytes. The checks must also say no."""

import os
import subprocess
import tempfile
import unittest

import pdfa_validate
import qelhost

TOOL = os.path.join(qelhost.BUILD_DIR, "tests", "qel_write_pdfa")
ICC = "/usr/share/color/icc/"


def write_pdfa(path, profile, components, author, subject, keywords, tz="UTC0", images=()):
    env = qelhost.host_environment({"TZ": tz})
    env.pop("LD_PRELOAD", None)  # the tool is built with the sanitizers it needs
    r = subprocess.run([TOOL, path, profile, str(components), author, subject, keywords,
                        *images], capture_output=True, text=True, env=env, timeout=120)
    return r.returncode, r.stderr


def render_scan(device, out):
    """The first page of a Debian documentation PDF as a small scan (Ghostscript)."""
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device,
                    "-r72", "-g595x842", "-dPDFFitPage", "-dLastPage=1", "-sOutputFile=" + out,
                    "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"],
                   check=True, capture_output=True, env=pdfa_validate._clean_env(), timeout=120)
    return out


class PdfAEngine(unittest.TestCase, pdfa_validate.PdfAAssertions):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="qelpdfa")
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def test_valid_documents(self):
        cases = [
            ("sRGB.icc", 1, "Europe/Berlin", "Jürgen Größe", "Überweisung & Rechnung", "a, b"),
            ("Gray.icc", 1, "Asia/Kolkata", "Анна", "Счёт <5>", "ключ"),
            ("sRGB.icc", 3, "America/St_Johns", "山田", "請求書 \"一月\"", "東京"),
        ]
        for i, (profile, components, tz, author, subject, keywords) in enumerate(cases):
            with self.subTest(profile=profile, tz=tz):
                out = self.path("doc%d.pdf" % i)
                code, err = write_pdfa(out, ICC + profile, components, author, subject,
                                       keywords, tz)
                self.assertEqual(code, 0, err)
                packet = self.assertPdfA1b(out, ICC + profile)
                self.assertIn("<rdf:li>%s</rdf:li>" % author, packet)
                fields = pdfa_validate.info_fields(out)
                self.assertEqual(fields.get("Author"), author)
                self.assertEqual(fields.get("Subject"), subject)
                self.assertEqual(fields.get("Keywords"), keywords)

    def test_scanned_pages(self):
        tiff = render_scan("tiffg4", self.path("scan.tif"))
        jpeg = render_scan("jpeg", self.path("scan.jpg"))
        out = self.path("scans.pdf")
        code, err = write_pdfa(out, ICC + "sRGB.icc", 1, "Zoë", "Scan", "k", "Pacific/Chatham",
                               images=(tiff, jpeg))
        self.assertEqual(code, 0, err)
        self.assertPdfA1b(out, ICC + "sRGB.icc")
        self.assertEqual(pdfa_validate.info_fields(out).get("Pages"), "2")

    def test_checks_say_no(self):
        out = self.path("mismatch.pdf")
        code, err = write_pdfa(out, ICC + "Gray.icc", 3, "a", "b", "c")
        self.assertEqual(code, 0, err)
        valid, output = pdfa_validate.preflight(out)
        self.assertFalse(valid)
        self.assertIn("DestOutputProfile", output)
        # A profile other than the one embedded is told apart.
        self.assertEqual(pdfa_validate.output_intent_profile(out),
                         open(ICC + "Gray.icc", "rb").read())
        self.assertNotEqual(pdfa_validate.output_intent_profile(out),
                            open(ICC + "sRGB.icc", "rb").read())
        self.assertFalse(pdfa_validate.is_well_formed("<a>&</a>"))

    def test_refused_profile(self):
        code, err = write_pdfa(self.path("x.pdf"), ICC + "FOGRA39L.ti3", 1, "a", "b", "c")
        self.assertEqual((code, err.strip()), (1, "setOutputIntent failed"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
