"""Several lines a page through the content builder (bench/text_driver --lines): pages of the
document's page list with a text object each, the font named by the document's record and
written when the document ends. For each font kind (TrueType in a code page, Unicode TrueType,
Type 1 from the standard fonts and from an AFM file) pdffonts reports the kind, pdftotext gives
every page's lines back in order (parentheses and backslashes included), qpdf finds nothing
wrong, and poppler, Ghostscript and mupdf render the pages without a word."""

import os
import re
import unittest

import test_text_fonts as fonts
from test_text_fonts import DEJAVU, DROID, LATIN, URW, run, text_of

# Escaped characters, kerned pairs and blanks on every page.
LINES = ["a(b)c\\ and AVAWAY", "Kerned AV, (nested (parens)) \\\\ done"] + LATIN + [
    "line %d of the text" % n for n in range(1, 11)]

CASES = [
    # label, font, options, lines, (type, encoding, emb, sub, uni)
    ("truetype", DEJAVU, ["--encoding", "1252"], LINES,
     ("TrueType", "WinAnsi", "yes", "yes", "no")),
    ("unicode truetype", DEJAVU, [], LINES + ["Ελληνικά, Съешь же ещё"],
     ("CID TrueType", "Identity-H", "yes", "yes", "yes")),
    ("cjk", DROID, [], ["中文字体测试，汉字渲染的质量。", "日本語のテキスト（かな）"] * 3,
     ("CID TrueType", "Identity-H", "yes", "yes", "yes")),
    ("standard type 1", "Helvetica", [], LINES, ("Type 1", "WinAnsi", "no", "no", "no")),
    ("afm type 1", URW + "NimbusRoman-Regular.afm", [], LINES,
     ("Type 1", "WinAnsi", "no", "no", "no")),
]
PER_PAGE = 5


def setUpModule():
    fonts.setUpModule()


def tearDownModule():
    fonts.tearDownModule()


def pages_of(lines, n):
    return [lines[i:i + n] for i in range(0, len(lines), n)]


class TextPages(unittest.TestCase):
    def drive(self, label, font, lines, *options):
        out = fonts.FIXTURE.path(re.sub(r"\W", "_", label) + "_lines.pdf")
        fonts.FIXTURE.drive(out, font, lines, "--lines", str(PER_PAGE), *options)
        return out

    def test_each_kind_comes_back_page_by_page(self):
        for label, font, options, lines, kind in CASES:
            with self.subTest(label):
                out = self.drive(label, font, lines, *options)
                r = run(["qpdf", "--check", out])
                self.assertEqual(r.returncode, 0, text_of(r))
                self.assertNotIn("WARNING", text_of(r))
                pages = pages_of(lines, PER_PAGE)
                r = run(["qpdf", "--show-npages", out])
                self.assertEqual(r.stdout.decode().strip(), str(len(pages)))
                rows = fonts.pdffonts(out)
                self.assertEqual(len(rows), 1, rows)
                self.assertEqual(tuple(rows[0][1:]), kind, rows)
                # Each page's lines in order, one below the other.
                got = fonts.pages_text(out)
                self.assertEqual([p.split("\n") for p in got], pages)
                r = run(["pdftotext", "-raw", "-enc", "UTF-8", "-f", "1", "-l", "1", out, "-"])
                self.assertEqual(r.stdout.decode("utf-8").split("\n")[:PER_PAGE], pages[0])
                fonts.TextFonts.render_silently(self, out, fonts.FIXTURE.path(label + "_lines"))

    def test_lines_one_below_the_other(self):
        # Line n's baseline lies 1.2 times the size below line n - 1's, from the top margin.
        out = self.drive("positions", DEJAVU, LINES[:PER_PAGE], "--encoding", "1252", "--size",
                         "20")
        r = run(["pdftotext", "-bbox", "-f", "1", "-l", "1", out, "-"])
        words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" '
                           r'yMax="([\d.]+)">([^<]*)</word>', r.stdout.decode("utf-8"))
        firsts = {}
        for x, y0, y1, word in words:
            firsts.setdefault(round(float(y1), 1), (float(x), float(y0), word))
        lows = sorted(firsts)
        self.assertEqual(len(lows), PER_PAGE, words)
        for a, b in zip(lows, lows[1:]):
            self.assertAlmostEqual(b - a, 24, delta=0.1)
        self.assertEqual([firsts[y][2] for y in lows],
                         [line.split(" ")[0] for line in LINES[:PER_PAGE]])
        self.assertTrue(all(abs(firsts[y][0] - 36) < 0.5 for y in lows), firsts)

    def test_options_that_do_not_go_with_it(self):
        text = fonts.FIXTURE.lines("few.txt", ["text"])
        out = fonts.FIXTURE.path("refused.pdf")
        for options in (["--lines", "0"], ["--lines", "5", "--whole"],
                        # 40 lines of 20 points do not fit between the margins of A4.
                        ["--lines", "40", "--size", "20"]):
            with self.subTest(options):
                r = run([fonts.DRIVER] + options + [out, DEJAVU, text])
                self.assertEqual(r.returncode, 2, text_of(r))
                self.assertIn("usage: text_driver", text_of(r))
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
