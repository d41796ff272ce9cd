"""The text road (font record, text pages, the font writers) through bench/text_driver, one
line a page, checked with real tools: pdffonts reports each kind (Type 1 from AFM metrics,
TrueType, CID TrueType, CFF) with its embedding, subset tag and ToUnicode; pdftotext gives the
text back, accents, CJK and characters beyond the BMP included; poppler, Ghostscript and mupdf
render every page without a word; a subset page renders pixel for pixel as the same page with
the whole font; fontTools loads the embedded subsets and finds the glyphs of the source; PDF/A
documents pass the PDFBox preflight validator; encrypted documents read back with the
password. The standard fonts are fonts-urw-base35's AFM files copied under the standard-14
names, and the glyph list is the Adobe glyph list that fontTools carries, written here."""

import io
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from fontTools import agl
from fontTools.ttLib import TTFont

import pdf_security
import pdfa_validate

BUILD_DIR = os.environ["QEL_BUILD_DIR"]
DRIVER = os.path.join(BUILD_DIR, "bench", "text_driver")

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
SYMBOLA = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"
WQY = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
NIMBUS_OTF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
NOTO_MONO = "/usr/share/fonts/truetype/noto/NotoMono-Regular.ttf"
URW = "/usr/share/fonts/type1/urw-base35/"
ICC = "/usr/share/color/icc/sRGB.icc"

STANDARD = {
    "Courier": "NimbusMonoPS-Regular", "Courier-Bold": "NimbusMonoPS-Bold",
    "Courier-Oblique": "NimbusMonoPS-Italic", "Courier-BoldOblique": "NimbusMonoPS-BoldItalic",
    "Helvetica": "NimbusSans-Regular", "Helvetica-Bold": "NimbusSans-Bold",
    "Helvetica-Oblique": "NimbusSans-Italic", "Helvetica-BoldOblique": "NimbusSans-BoldItalic",
    "Symbol": "StandardSymbolsPS", "Times-Roman": "NimbusRoman-Regular",
    "Times-Bold": "NimbusRoman-Bold", "Times-Italic": "NimbusRoman-Italic",
    "Times-BoldItalic": "NimbusRoman-BoldItalic", "ZapfDingbats": "D050000L",
}

# Text of the code page 1252 roads, and what the Unicode roads add to it.
LATIN = ["Grüße aus Köln: naïve café, Œuvre – “quotes” € 20 ½",
         "Parentheses (a) \\ backslash, tab-free, ÀÉÎÕÜ ß æ ø"]
# PDF's MacRomanEncoding has no euro sign (its 0xDB is the currency sign).
MAC_ROMAN = ["Grüße aus Köln: naïve café, Œuvre – “quotes” 20 ∂ π"]
CENTRAL = ["Zażółć gęślą jaźń, Příliš žluťoučký kůň"]
GREEK_CYRILLIC = ["Ελληνικά γράμματα, Съешь же ещё этих мягких булок"]
CJK = ["中文字体测试，汉字渲染的质量。", "日本語のテキストとカタカナ。龍飛鳳舞"]
# Every letter of each code page that NimbusSans has, for the CFF simple font.
CFF_CODE_PAGES = [
    ("1251", ["Съешь же ещё этих мягких булок", "ЁЂЃЄЅІЇЈЉЊЋЌЎЏ ђѓєѕіїјљњћќўџ Ґґ №",
              "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"]),
    ("1253", ["Ελληνικά γράμματα, ΆΈΉΊΌΎΏ ΐ άέήίΰ ϊϋόύώ",
              "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ αβγδεζηθικλμνξοπρςστυφχψω"]),
    ("1250", CENTRAL + ["ŚŤŹŠąşĽľŔĂĹĆĘĚĎĐŃŇŐŘŮŰŢ ˘˙˝ ţůűőŕăĺćęěďđńň"]),
    ("1252", LATIN + ["ƒ„…†‡ˆ‰Š‹Ž‘’•—˜™š›žŸ ¡¢£¤¥¦§¨©ª«¬®¯°±²³´µ¶·¸¹º»¼¾¿ÆÐ×Þæðþÿ"]),
]
# Beyond the BMP: written as surrogate pairs in the text and in ToUnicode.
ASTRAL = ["Smile \U0001F600, clef \U0001D11E, ace \U0001F0A1"]

CASES = [
    # label, font, options, lines, (type, encoding, emb, sub, uni)
    ("unicode subset", DEJAVU, [], LATIN + GREEK_CYRILLIC,
     ("CID TrueType", "Identity-H", "yes", "yes", "yes")),
    ("unicode whole", DEJAVU, ["--whole"], LATIN + GREEK_CYRILLIC,
     ("CID TrueType", "Identity-H", "yes", "no", "yes")),
    ("truetype subset", DEJAVU, ["--encoding", "1252"], LATIN,
     ("TrueType", "WinAnsi", "yes", "yes", "no")),
    ("truetype whole", DEJAVU, ["--encoding", "1252", "--whole"], LATIN,
     ("TrueType", "WinAnsi", "yes", "no", "no")),
    ("truetype 1250", DEJAVU, ["--encoding", "1250"], CENTRAL,
     ("TrueType", "Custom", "yes", "yes", "no")),
    ("truetype macroman", DEJAVU, ["--encoding", "MacRoman"], MAC_ROMAN,
     ("TrueType", "MacRoman", "yes", "yes", "no")),
    ("standard type 1", "Helvetica", [], LATIN, ("Type 1", "WinAnsi", "no", "no", "no")),
    ("standard type 1 macroman", "Helvetica-Oblique", ["--encoding", "MacRoman"], MAC_ROMAN,
     ("Type 1", "MacRoman", "no", "no", "no")),
    ("standard type 1 in 1250", "Times-Roman", ["--encoding", "1250"], CENTRAL,
     ("Type 1", "Custom", "no", "no", "no")),
    ("afm file", URW + "NimbusSans-Bold.afm", [], LATIN, ("Type 1", "WinAnsi", "no", "no", "no")),
    ("cjk", DROID, [], CJK, ("CID TrueType", "Identity-H", "yes", "yes", "yes")),
    ("collection face", WQY + ",1", [], CJK[:1], ("CID TrueType", "Identity-H", "yes", "yes", "yes")),
    ("collection face whole", WQY + ",0", ["--whole"], CJK[:1],
     ("CID TrueType", "Identity-H", "yes", "no", "yes")),
    ("beyond the bmp", SYMBOLA, [], ASTRAL, ("CID TrueType", "Identity-H", "yes", "yes", "yes")),
    # CFF outlines are embedded whole; the Unicode font still takes a tag.
    ("cff unicode", NIMBUS_OTF, [], LATIN, ("CID Type 0C", "Identity-H", "yes", "yes", "yes")),
    ("cff simple", NIMBUS_OTF, ["--encoding", "1252"], LATIN,
     ("Type 1C", "WinAnsi", "yes", "no", "no")),
]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=300, **kw)


def text_of(r):
    return (r.stdout + r.stderr).decode("utf-8", "replace")


class Fixture:
    """The standard-font folder, the glyph list and the text files of the tests."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="qel_text_")
        self.standard = os.path.join(self.dir, "standartfonts")
        os.mkdir(self.standard)
        for name, urw in STANDARD.items():
            shutil.copy(URW + urw + ".afm", os.path.join(self.standard, name + ".afm"))
        self.glyph_list = os.path.join(self.dir, "glyphlist.txt")
        with open(self.glyph_list, "w", encoding="ascii") as f:
            f.write(agl._aglText)

    def path(self, name):
        return os.path.join(self.dir, name)

    def lines(self, name, lines):
        p = self.path(name)
        with open(p, "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        return p

    def drive(self, out, font, lines, *options, check=True):
        text = self.lines(os.path.basename(out) + ".txt", lines)
        r = run([DRIVER, "--standard-fonts", self.standard, "--glyph-list", self.glyph_list,
                 *options, out, font, text])
        if check and r.returncode != 0:
            raise AssertionError("text_driver failed: " + text_of(r))
        return r


FIXTURE = None


def setUpModule():
    global FIXTURE
    FIXTURE = Fixture()


def tearDownModule():
    shutil.rmtree(FIXTURE.dir, ignore_errors=True)


def pdffonts(path, password=None):
    """The rows of pdffonts: (name, type, encoding, emb, sub, uni)."""
    r = run(["pdffonts"] + (["-upw", password] if password else []) + [path])
    lines = r.stdout.decode("utf-8").splitlines()
    dashes = lines[1].split(" ")
    spans, at = [], 0
    for d in dashes:
        spans.append((at, at + len(d)))
        at += len(d) + 1
    rows = []
    for line in lines[2:]:
        cells = [line[a:b].strip() for a, b in spans]
        rows.append(tuple(cells[:6]))
    return rows


def pages_text(path, password=None, owner=False):
    r = run(["pdftotext", "-enc", "UTF-8"] +
            ([("-opw" if owner else "-upw"), password] if password else []) + [path, "-"])
    assert r.returncode == 0, text_of(r)
    pages = r.stdout.decode("utf-8").split("\f")[:-1]
    return [p.strip() for p in pages]


def renderers(pdf, out, password=None):
    """(name, command, first page's file) of poppler, Ghostscript and mupdf at 72 dpi."""
    legacy = pdf_security.GS_LEGACY_FOR_R5 if password else []
    return [
        ("poppler", ["pdftoppm", "-r", "72", "-f", "1", "-l", "1"] +
         (["-upw", password] if password else []) + [pdf, out + "-pp"], out + "-pp-1.ppm"),
        ("ghostscript", ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw",
                         "-r72", "-dFirstPage=1", "-dLastPage=1"] + legacy +
         (["-sPDFPassword=" + password] if password else []) +
         ["-sOutputFile=" + out + "-gs.ppm", pdf], out + "-gs.ppm"),
        # Debian's mupdf has no colour management and says so unless told to do without.
        ("mupdf", ["mutool", "draw", "-q", "-N", "-r", "72"] +
         (["-p", password] if password else []) + ["-o", out + "-mu.ppm", pdf, "1"],
         out + "-mu.ppm"),
    ]


LEGACY_NOTICE = ("\n   **** Warning: You are using the legacy PDF interpreter (-dNEWPDF=false) "
                 "which is now deprecated and unsupported\n")


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", data)
    assert m, path
    return int(m.group(1)), int(m.group(2)), data[m.end():]


def dark_pixels(raster):
    return sum(1 for i in range(0, len(raster), 3) if raster[i] < 128)


def objects(path, password=None):
    return pdfa_validate.qpdf_objects(path, *(["--password=" + password] if password else []))


def embedded_programs(path):
    """The decoded FontFile2 streams of the document's descriptors."""
    objs = objects(path)
    programs = []
    for key, value in objs.items():
        v = value.get("value")
        if isinstance(v, dict) and v.get("/Type") == "/FontDescriptor" and "/FontFile2" in v:
            number = v["/FontFile2"].split()[0]
            r = run(["qpdf", "--show-object=" + number, "--filtered-stream-data", path])
            programs.append((v["/FontName"][1:], r.stdout))
    return programs


def raw_glyphs(font):
    """Glyph id to the bytes of its glyf slot."""
    glyf = font.reader["glyf"]
    loca = font["loca"]
    return {g: glyf[loca[g]:loca[g + 1]] for g in range(len(loca) - 1)}


class TextFonts(unittest.TestCase):
    def drive_case(self, label, font, options, lines, *extra):
        out = FIXTURE.path(re.sub(r"\W", "_", label) + ".pdf")
        FIXTURE.drive(out, font, lines, *options, *extra)
        return out

    def test_each_kind_as_the_readers_see_it(self):
        for label, font, options, lines, expected in CASES:
            with self.subTest(label):
                out = self.drive_case(label, font, options, lines)
                self.assertEqual(run(["qpdf", "--check", out]).returncode, 0)
                rows = pdffonts(out)
                self.assertEqual(len(rows), 1, rows)
                name, *kind = rows[0]
                self.assertEqual(tuple(kind), expected, rows)
                if expected[3] == "yes":
                    # The subset tag as readers know it: six capital letters and "+".
                    self.assertRegex(name, r"^[A-Z]{6}\+")
                else:
                    self.assertNotIn("+", name)
                if font in STANDARD:
                    self.assertEqual(name, font)
                self.assertEqual(pages_text(out), lines)
                self.render_silently(out, FIXTURE.path(label.replace(" ", "_")))

    def render_silently(self, pdf, out, password=None):
        for name, command, first in renderers(pdf, out, password):
            r = run(command)
            console = text_of(r).replace(LEGACY_NOTICE, "", 1)
            self.assertEqual(r.returncode, 0, "%s failed:\n%s" % (name, console))
            self.assertEqual(console, "", "%s printed:\n%s" % (name, console))
            w, h, raster = read_ppm(first)
            self.assertEqual((w, h), (595, 842), name)
            # The line is drawn near the top: some ink there, none at the bottom.
            top = raster[: 3 * w * 80]
            bottom = raster[3 * w * 400:]
            self.assertGreater(dark_pixels(top), 50, name)
            self.assertEqual(dark_pixels(bottom), 0, name)

    def test_subset_renders_as_the_whole_font(self):
        for label, options, lines in [("unicode", [], LATIN + GREEK_CYRILLIC),
                                      ("truetype", ["--encoding", "1252"], LATIN),
                                      ("cjk", [], CJK)]:
            with self.subTest(label):
                font = DROID if label == "cjk" else DEJAVU
                sub = self.drive_case("sub " + label, font, options, lines)
                whole = self.drive_case("whole " + label, font, options + ["--whole"], lines)
                self.assertLess(os.path.getsize(sub), os.path.getsize(whole))
                self.assert_same_pages(sub, whole, len(lines), label)

    def page_images(self, pdf, page, prefix):
        """The page as poppler, Ghostscript and mupdf render it at 100 dpi."""
        for command in (
                ["pdftoppm", "-r", "100", "-f", str(page), "-l", str(page), "-singlefile", pdf,
                 prefix + "-pp"],
                ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r100",
                 "-dFirstPage=%d" % page, "-dLastPage=%d" % page,
                 "-sOutputFile=" + prefix + "-gs.ppm", pdf],
                ["mutool", "draw", "-q", "-N", "-r", "100", "-o", prefix + "-mu.ppm", pdf,
                 str(page)]):
            r = run(command)
            self.assertEqual(r.returncode, 0, text_of(r))
        return [read_ppm(prefix + s) for s in ("-pp.ppm", "-gs.ppm", "-mu.ppm")]

    def assert_same_pages(self, first, second, pages, label):
        """Each page of the two documents renders alike, with ink, in every renderer."""
        for page in range(1, pages + 1):
            images = [self.page_images(pdf, page, FIXTURE.path("%s_%s_%d" % (tag, label, page)))
                      for pdf, tag in ((first, "a"), (second, "b"))]
            for renderer, a, b in zip(("poppler", "ghostscript", "mupdf"), *images):
                self.assertGreater(dark_pixels(a[2]), 50, renderer)
                self.assertEqual(a, b, "%s, page %d" % (renderer, page))

    def test_cff_simple_fonts_draw_what_the_unicode_road_draws(self):
        # The embedded CFF program selects glyphs by its own names: each code page's text
        # renders as the Identity-H road (glyph ids) renders it, in every renderer, and reads
        # back. poppler drew nothing for a name the font program lacks.
        for encoding, lines in CFF_CODE_PAGES:
            with self.subTest(encoding):
                label = "cff names " + encoding
                simple = self.drive_case(label, NIMBUS_OTF, ["--encoding", encoding], lines)
                unicode = self.drive_case(label + " unicode", NIMBUS_OTF, [], lines)
                r = run(["qpdf", "--check", simple])
                self.assertEqual(r.returncode, 0, text_of(r))
                # WinAnsi keeps its encoding name: the font has every name it takes.
                winansi = encoding == "1252"
                self.assertEqual(pdffonts(simple)[0][1:],
                                 ("Type 1C", "WinAnsi" if winansi else "Custom", "yes", "no",
                                  "no" if winansi else "yes"))
                self.assertEqual(pages_text(simple), lines)
                self.render_silently(simple, FIXTURE.path(label.replace(" ", "_")))
                self.assert_same_pages(simple, unicode, len(lines), label.replace(" ", "_"))

    def test_embedded_subsets_hold_the_glyphs_of_the_source(self):
        source = TTFont(DEJAVU)
        source_glyphs = raw_glyphs(source)
        cmap = source.getBestCmap()
        for label, options, keep in [("unicode", [], 9), ("truetype", ["--encoding", "1252"], 10)]:
            with self.subTest(label):
                lines = LATIN if label == "truetype" else LATIN + GREEK_CYRILLIC
                out = self.drive_case("glyphs " + label, DEJAVU, options, lines)
                programs = embedded_programs(out)
                self.assertEqual(len(programs), 1)
                name, data = programs[0]
                self.assertRegex(name, r"^[A-Z]{6}\+DejaVuSans$")
                font = TTFont(io.BytesIO(data), checkChecksums=2)
                for tag in font.keys():
                    font[tag]  # every table decompiles
                tags = set(font.reader.keys())
                self.assertLessEqual(len(tags), keep)
                self.assertEqual("cmap" in tags, label == "truetype")
                self.assertEqual(font["maxp"].numGlyphs, source["maxp"].numGlyphs)
                glyphs = raw_glyphs(font)
                used = {source.getGlyphID(cmap[ord(c)]) for line in lines for c in line}
                for g in used | {0}:
                    self.assertEqual(glyphs[g], source_glyphs[g], g)
                # Components of composites come along; nothing else has data.
                kept = {g for g, data in glyphs.items() if data}
                for g in kept - used - {0}:
                    self.assertTrue(any(g in [source.getGlyphID(c.glyphName) for c in
                                              source["glyf"][source.getGlyphName(u)].components]
                                        for u in used
                                        if source["glyf"][source.getGlyphName(u)].isComposite()),
                                    g)

    def test_pdfa_documents_pass_preflight(self):
        for label, font, options, lines in [
                ("pdfa unicode subset", DEJAVU, [], LATIN + GREEK_CYRILLIC),
                ("pdfa unicode whole", DEJAVU, ["--whole"], LATIN),
                ("pdfa truetype subset", DEJAVU, ["--encoding", "1252"], LATIN),
                ("pdfa truetype whole", DEJAVU, ["--encoding", "1252", "--whole"], LATIN),
                ("pdfa cjk whole", DROID, ["--whole"], CJK),
                ("pdfa beyond the bmp", SYMBOLA, [], ASTRAL),
                ("pdfa cff", NIMBUS_OTF, [], LATIN),
                # The glyph names of the encoding are those of the font program.
                ("pdfa cff 1251", NIMBUS_OTF, ["--encoding", "1251"], CFF_CODE_PAGES[0][1])]:
            with self.subTest(label):
                out = self.drive_case(label, font, options, lines, "--pdfa", ICC)
                valid, output = pdfa_validate.preflight(out)
                self.assertTrue(valid, output[-3000:])
                self.assertEqual(pages_text(out), lines)
                if options[:1] != ["--encoding"] and font != NIMBUS_OTF:
                    # The CIDSet of the Unicode font is there.
                    descriptors = [v["value"] for v in objects(out).values()
                                   if isinstance(v.get("value"), dict) and
                                   v["value"].get("/Type") == "/FontDescriptor"]
                    self.assertEqual(len(descriptors), 1)
                    self.assertIn("/CIDSet", descriptors[0])

    def test_encrypted_documents_read_back_with_the_password(self):
        for label, font, options, lines in [
                ("encrypted unicode", DEJAVU, [], LATIN + GREEK_CYRILLIC),
                ("encrypted truetype", DEJAVU, ["--encoding", "1252"], LATIN),
                ("encrypted type 1", "Helvetica", [], LATIN),
                ("encrypted cjk", DROID, [], CJK)]:
            with self.subTest(label):
                out = self.drive_case(label, font, options, lines,
                                      "--aes256", "user pass", "owner pass")
                r = run(["qpdf", "--password=user pass", "--check", out])
                self.assertEqual(r.returncode, 0, text_of(r))
                self.assertEqual(pages_text(out, "user pass"), lines)
                self.assertEqual(pages_text(out, "owner pass", owner=True), lines)
                self.assertEqual(len(pdffonts(out, "user pass")), 1)
                wrong = run(["pdftotext", "-upw", "wrong", out, "-"])
                self.assertNotEqual(wrong.returncode, 0)
                self.assertIn("/Encrypt", objects(out, "user pass")["trailer"]["value"])
                self.render_silently(out, FIXTURE.path(label.replace(" ", "_")), "user pass")

    def test_characters_the_font_lacks_read_back_as_none(self):
        # Noto Mono maps the BMP only: each character it lacks shows glyph 0, which the
        # readers must not take for the first such character.
        out = self.drive_case("lacking", NOTO_MONO, [], ["A\u4E2D\u6587B"])
        self.assertEqual(run(["qpdf", "--check", out]).returncode, 0)
        text = pages_text(out)[0]
        self.assertNotIn("\u4E2D", text)
        self.assertEqual(text.replace("\n", "").replace(" ", ""), "AB")
        r = run(["mutool", "draw", "-q", "-F", "txt", out])
        self.assertEqual(r.stdout.decode("utf-8").strip(), "A\uFFFD\uFFFDB")

    def test_failures_leave_nothing_behind(self):
        cases = [
            ("no such font", ["--encoding", "1252"], "/nonexistent/none.ttf", ["text"],
             "no font can be made"),
            ("not a font", [], FIXTURE.glyph_list.replace(".txt", ".ttf"), ["text"],
             "no font can be made"),
            ("no standard font there", [], "Courier", ["text"], None),
            ("unknown kind", [], "Arial", ["text"], "no font can be made"),
            # PDF/A wants every font embedded; AFM metrics hold no font program.
            ("type 1 in pdf/a", ["--pdfa", ICC], "Helvetica", ["text"], "embedding font"),
            ("afm file in pdf/a", ["--pdfa", ICC], URW + "NimbusSans-Bold.afm", ["text"],
             "embedding font"),
            # A TrueType font that is not symbolic takes WinAnsi or MacRoman there.
            ("truetype 1250 in pdf/a", ["--pdfa", ICC, "--encoding", "1250"], DEJAVU, CENTRAL,
             "embedding font"),
        ]
        shutil.copy(FIXTURE.glyph_list, FIXTURE.glyph_list.replace(".txt", ".ttf"))
        for label, options, font, lines, message in cases:
            with self.subTest(label):
                out = FIXTURE.path("fail.pdf")
                if label == "no standard font there":
                    empty = FIXTURE.path("empty_standard")
                    os.makedirs(empty, exist_ok=True)
                    text = FIXTURE.lines("fail.txt", lines)
                    r = run([DRIVER, "--standard-fonts", empty, out, font, text])
                else:
                    r = FIXTURE.drive(out, font, lines, *options, check=False)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("text_driver: ", text_of(r))
                if message:
                    self.assertIn(message, text_of(r))
                self.assertFalse(os.path.exists(out))
        # A text file that is not UTF-8, and a glyph list that cannot be read.
        bad = FIXTURE.path("bad.txt")
        with open(bad, "wb") as f:
            f.write(b"ok\n\xff\xfe broken\n")
        r = run([DRIVER, FIXTURE.path("fail.pdf"), DEJAVU, bad])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("line 2 is not UTF-8", text_of(r))
        r = run([DRIVER, "--glyph-list", "/nonexistent", FIXTURE.path("fail.pdf"), DEJAVU, bad])
        self.assertIn("cannot read the glyph list", text_of(r))
        r = run([DRIVER, FIXTURE.path("fail.pdf")])
        self.assertEqual(r.returncode, 2)
        self.assertIn("usage: text_driver", text_of(r))


if __name__ == "__main__":
    unittest.main()
