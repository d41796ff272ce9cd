"""The README's demo without its set-up and build: scripts/demo-scans.sh scans the sample
batch and scripts/demo.lua converts it with the built module, as a host would."""

import os
import subprocess
import tempfile

import pdfa_validate
import pdf_security
import qelhost
import scans


class Demo(qelhost.HostTestCase):
    def test_demo_batch(self):
        with tempfile.TemporaryDirectory(prefix="qeldemo") as out:
            subprocess.run([os.path.join(qelhost.SOURCE_DIR, "scripts", "demo-scans.sh"),
                            os.path.join(out, "scans")], check=True, timeout=120,
                           env=pdfa_validate._clean_env())
            r = subprocess.run([qelhost.LUA, os.path.join(qelhost.SOURCE_DIR, "scripts",
                                                          "demo.lua"), qelhost.MODULE, out],
                               capture_output=True, text=True, timeout=120,
                               env=qelhost.host_environment())
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr, "")
            reports = [line.strip()[len("report: "):] for line in r.stdout.splitlines()
                       if line.strip().startswith("report: ")]
            progress = ["ToPDF:%30", "ToPDF:%50", "ToPDF:%70", "ToPDF:%90", "ToPDF:%100"]
            self.assertEqual(reports, progress + ["ToPDF:OK", "SetPDFDocumentSize:OK"] +
                             progress + ["ToPDF:OK", "SetPDFDocumentSize:OK",
                                         "CreatePdfDoc:OK"] + ["AddImage:OK"] * 4 +
                             ["ClosePdfDoc:OK", "ToPDF:FAIL - invalid source jpeg file"])
            batch = os.path.join(out, "batch.pdf")
            self.assertTrue(scans.qpdf_check(batch)[0])
            self.assertEqual(scans.page_sizes(batch), [scans.A4] * 4)
            aes = os.path.join(out, "batch-aes256.pdf")
            self.assertTrue(scans.qpdf_check(aes, "user")[0])
            self.assertEqual(scans.page_sizes(aes, "user"), [(420.0, 595.0)] * 4)
            self.assertIn("R = 5", pdf_security.text(pdf_security.run(
                ["qpdf", "--show-encryption", "--password=user", aes])))
            valid, output = pdfa_validate.preflight(os.path.join(out, "letter-pdfa.pdf"))
            self.assertTrue(valid, output)


if __name__ == "__main__":
    qelhost.main()
