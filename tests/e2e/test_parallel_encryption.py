"""Encrypted batches whose large pages are encrypted on worker threads, through ToPDF and the
pdfengine module in lua5.1 and through the engine with and without workers: the tools accept
the files with both passwords, the images come back byte for byte (JPEG) and pixel for pixel
(bilevel TIFF), every object stands where the writer without workers puts it, and a file that
stops growing in the middle of the batch is a failure."""

import os
import re
import resource
import signal
import subprocess
import tempfile

import pdf_security
import qelhost
from scans import PLAIN_PDFA, ConversionTest, lua_list, lua_str

PROBE = os.path.join(qelhost.BUILD_DIR, "tests", "qel_security_probe")

METHODS = [
    # method text, revision, flags of the engine
    ("V2 (RC4 MD5)", 3, 3),
    ("AESV2 (AES128 RC4 MD5)", 4, 4),
    ("AESV3 (AES256 SHA256)", 5, 5),
]


# Lua: the number of threads of the host's process.
THREADS = ("local function threads()\n"
           "  for line in io.lines('/proc/self/status') do\n"
           "    local n = line:match('^Threads:%s*(%d+)')\n"
           "    if n then return n end\n"
           "  end\n"
           "end\n")


def noise(seed, width, height, bits):
    """A PostScript page of width x height pixels of seeded noise (gray or bilevel): large
    after compression, as a detailed scan is."""
    row = width * bits // 8
    return ("%d srand /row %d string def %d %d scale %d %d %d [%d 0 0 %d 0 %d] "
            "{ 0 1 %d { row exch rand -7 bitshift 255 and put } for row } image showpage"
            % (seed, row, width, height, width, height, bits, width, -height, height, row - 1))


def bilevel_noise_pixels(seed, width, height):
    with tempfile.TemporaryDirectory() as d:
        out = pdf_security._gs("pbmraw", os.path.join(d, "p.pbm"), width, height, 72,
                               noise(seed, width, height, 1))
        with open(out, "rb") as f:
            return pdf_security._pnm(f.read())[1:]


def xref_offsets(path):
    with open(path, "rb") as f:
        data = f.read()
    start = int(re.search(rb"startxref\n(\d+)\n%%EOF\n$", data).group(1))
    count = int(re.match(rb"xref\n0 (\d+)\n", data[start:]).group(1))
    table = data.index(b"\n", start + 5) + 1
    return [data[table + 20 * k:table + 20 * k + 10] for k in range(count)]


def small_file_limit(limit):
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


class ParallelEncryption(ConversionTest, pdf_security.EncryptionAssertions):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        d = cls._scans_dir.name
        big_colour = pdf_security._gs("jpeg", os.path.join(d, "noise.jpg"), 900, 700, 72,
                                      noise(1, 900, 700, 8))
        big_gray = pdf_security._gs("jpeggray", os.path.join(d, "noise_gray.jpg"), 700, 600, 72,
                                    noise(2, 700, 600, 8))
        small = pdf_security.make_jpeg(os.path.join(d, "small.jpg"), seed=4)
        # Large pages on both sides of a small one, and more of them in a row than there are
        # workers.
        cls.jpegs = [big_colour, small, big_gray, big_colour, big_gray, big_colour, big_gray,
                     small]
        big_tiff = pdf_security._gs("tiffg4", os.path.join(d, "noise.tif"), 1600, 1000, 72,
                                    noise(3, 1600, 1000, 1))
        cls.tiffs = [big_tiff, pdf_security.make_tiff(os.path.join(d, "small.tif"), seed=5),
                     big_tiff]
        big_pixels = bilevel_noise_pixels(3, 1600, 1000)
        cls.pixels = [big_pixels, pdf_security.bilevel_pixels(seed=5), big_pixels]
        for path in (big_colour, big_gray, big_tiff):
            assert os.path.getsize(path) > 200000, path

    def sources(self):
        return self.jpegs + self.tiffs

    def test_topdf_batch_of_large_pages_every_method(self):
        script = ""
        for i, (method, _, _) in enumerate(METHODS):
            secure = lua_list(["secure", method, "user", "owner", "2", "4", "1", "1"])
            script += "io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
                lua_str(self.out("m%d.pdf" % i)), lua_list(self.sources()), PLAIN_PDFA, secure)
            # The workers of a conversion end with its call.
            script += "io.write(threads() == before and 'joined' or 'left', '\\n')\n"
        r = self.run_clean(THREADS + "local before = threads()\n" + script)
        self.assertEqual(self.results(r), ["true", "joined"] * len(METHODS))
        for i, (method, revision, _) in enumerate(METHODS):
            with self.subTest(method=method):
                self.assertEncrypted(self.out("m%d.pdf" % i), "user", "owner", revision,
                                     0xF3C, jpegs=self.jpegs, bilevel=self.pixels)

    def test_pdfengine_pages_added_call_by_call(self):
        pdf = self.out("doc.pdf")
        secure = lua_list(["secure", "AESV3 (AES256 SHA256)", "user", "owner", "0", "0", "0",
                           "0"])
        # The host's thread count, written after every call: no thread of ours waits in the
        # host's process while a document stays open between calls.
        script = THREADS + "pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n" % (
            lua_str(pdf), PLAIN_PDFA, secure) + "io.write(threads(), '\\n')\n"
        for source in self.sources():
            script += "pdfengine.AddImage(%s, %s)\nio.write(threads(), '\\n')\n" % (
                lua_str(pdf), lua_str(source))
        script += "pdfengine.ClosePdfDoc(%s, 'Ann', 'k', 's')\n" % lua_str(pdf)
        r = self.run_clean(script)
        self.assertEqual(r.reports, ["CreatePdfDoc:OK"] + ["AddImage:OK"] * len(self.sources()) +
                         ["ClosePdfDoc:OK"])
        counts = self.results(r)
        self.assertEqual(len(counts), len(self.sources()) + 1)
        self.assertEqual(set(counts), {counts[0]})
        self.assertEncrypted(pdf, "user", "owner", 5, 0, jpegs=self.jpegs, bilevel=self.pixels)

    def test_workers_keep_the_layout_of_the_writer_alone(self):
        env = dict(os.environ)
        env.pop("LD_PRELOAD", None)  # the tool is built with the sanitizers it needs
        for _, revision, flags in METHODS:
            with self.subTest(revision=revision):
                offsets = []
                for workers in (0, 4):
                    out = self.out("r%d_w%d.pdf" % (revision, workers))
                    p = subprocess.run([PROBE, "doc", str(flags), "user", "owner", "0", out,
                                        "--workers", str(workers)] + self.sources(),
                                       capture_output=True, env=env, timeout=120)
                    self.assertEqual(p.returncode, 0, p.stderr)
                    q = pdf_security.run(["qpdf", "--check", "--password=owner", out])
                    self.assertEqual(q.returncode, 0, pdf_security.text(q))
                    self.assertNotIn("WARNING", pdf_security.text(q))
                    offsets.append(xref_offsets(out))
                # The last object, /Encrypt, follows the information dictionary, whose
                # encrypted strings take as many escapes as their random bytes need.
                self.assertEqual(offsets[0][:-1], offsets[1][:-1])

    def test_file_that_stops_growing_mid_batch_fails(self):
        secure = lua_list(["secure", "AESV3 (AES256 SHA256)", "user", "owner", "0", "0", "0",
                           "0"])
        pdf = self.out("full.pdf")
        r = qelhost.run_lua("io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
            lua_str(pdf), lua_list(self.sources()), PLAIN_PDFA, secure),
            preexec_fn=small_file_limit(1500000))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("Sanitizer", r.stderr)
        self.assertEqual(self.results(r), ["false"])
        self.assertEqual(r.reports[-1], "ToPDF:FAIL")
        self.assertNotIn("ToPDF:OK", r.reports)


if __name__ == "__main__":
    qelhost.main()
