"""The graphics sampler (bench/graphics_sampler): one document with a page for each graphics
capability, judged by real readers. qpdf checks it and its JSON shows that every resource a
page names is there and resolves to an object of its kind (shadings to their functions and
colour spaces, patterns to their shadings, spot colour spaces to their tint transforms);
poppler (pdftoppm), Ghostscript and mupdf (mutool draw) render every page without a word on
the console, and pixels sampled from each rendering match what the page shows (a shading's
ends and midpoint, /ca 0.5 over white and black, a spot colour against its alternate filled
directly). The same document encrypted with AES-256 renders the same with the password.

Tagged (--tagged), each page's caption and drawing are marked content of structure elements:
pdfinfo finds the document tagged and shows its structure with the captions' text, mupdf leads
from every page through the parent tree to the elements of its marked content, and the drawing
renders as it does untagged, below the caption's strip, without a word on the console."""

import base64
import os
import re
import subprocess
import tempfile
import unittest

import pdf_security
import pdfa_validate
import qelhost

SAMPLER = os.path.join(qelhost.BUILD_DIR, "bench", "graphics_sampler")
USER, OWNER = "sampler user", "sampler owner"
PAGES = 17
WIDTH, HEIGHT = 400, 300  # points, rendered at 72 dpi: a pixel per point
CAPTION = 20  # the strip above the drawing of a tagged page


def tool_env():
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)  # the sampler is built with the sanitizers it needs
    return env


def run(args):
    return subprocess.run(args, capture_output=True, env=tool_env(), timeout=300)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+255\s", data)
    assert m, path
    return int(m.group(1)), int(m.group(2)), data[m.end():]


class Rendering:
    """The pages of one renderer, sampled at page coordinates (y up)."""

    def __init__(self, name, files):
        self.name = name
        self.pages = [read_ppm(f) for f in files]

    def pixel(self, page, x, y):
        w, h, raster = self.pages[page - 1]
        col, row = int(x), h - 1 - int(y)
        i = (row * w + col) * 3
        return tuple(raster[i:i + 3])


def renderers(pdf, out, password=None):
    """(name, command, output files) of the three renderers for every page."""
    pages = ["%s-%02d.ppm" % (out, n) for n in range(1, PAGES + 1)]
    poppler = ["pdftoppm", "-r", "72"] + (["-upw", password] if password else []) + [pdf, out]
    # Ghostscript 10.0 opens AES-256 documents with its previous interpreter only.
    legacy = pdf_security.GS_LEGACY_FOR_R5 if password else []
    gs = (["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r72"] + legacy +
          (["-sPDFPassword=" + password] if password else []) +
          ["-sOutputFile=" + out + "-gs-%02d.ppm", pdf])
    # Debian's mupdf has no colour management and says so unless it is told to do without.
    mupdf = (["mutool", "draw", "-q", "-N", "-r", "72"] + (["-p", password] if password else []) +
             ["-o", out + "-mu-%02d.ppm", pdf])
    return [
        ("poppler", poppler, pages),
        ("ghostscript", gs, [p.replace(out + "-", out + "-gs-") for p in pages]),
        ("mupdf", mupdf, [p.replace(out + "-", out + "-mu-") for p in pages]),
    ]


# What Ghostscript's previous interpreter says of itself, whatever the document.
LEGACY_NOTICE = ("\n   **** Warning: You are using the legacy PDF interpreter (-dNEWPDF=false) "
                 "which is now deprecated and unsupported\n")


def console_of(r):
    return (r.stdout + r.stderr).decode("utf-8", "replace").replace(LEGACY_NOTICE, "", 1)


def render_all(case, pdf, out, password=None):
    """Every renderer's pages, each rendering checked to be silent."""
    result = {}
    for name, command, files in renderers(pdf, out, password):
        r = run(command)
        console = console_of(r)
        case.assertEqual(r.returncode, 0, "%s failed:\n%s" % (name, console))
        case.assertEqual(console, "", "%s printed:\n%s" % (name, console))
        result[name] = Rendering(name, files)
    return result


# ---- what the pages show ----

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
ORANGE = (255, 128, 0)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def over(colour, alpha, backdrop):
    return mix(backdrop, colour, alpha)


def axial(x, x0, x1, c0, c1):
    return mix(c0, c1, (x - x0) / (x1 - x0))


RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
HALF_RED_ON_WHITE, HALF_RED_ON_BLACK = over(RED, .5, WHITE), over(RED, .5, BLACK)
HALF_BLUE_ON_WHITE, HALF_BLUE_ON_BLACK = over(BLUE, .5, WHITE), over(BLUE, .5, BLACK)

# Page -> (x, y, colour) in page coordinates, away from edges. At y 150 inside a band.
EXPECTED = {
    1: [(50, 150, WHITE), (110, 150, axial(110.5, 100, 300, RED, BLUE)),
        (200, 150, axial(200.5, 100, 300, RED, BLUE)), (290, 150, axial(290.5, 100, 300, RED, BLUE)),
        (350, 150, WHITE), (200, 250, WHITE)],
    2: [(50, 150, RED), (200, 150, axial(200.5, 100, 300, RED, BLUE)), (350, 150, BLUE),
        (200, 50, WHITE)],
    3: [(200, 150, YELLOW), (250, 150, mix(YELLOW, GREEN, .505)), (200, 210, mix(YELLOW, GREEN, .6)),
        (350, 150, WHITE), (20, 20, WHITE)],
    4: [(200, 150, YELLOW), (250, 150, mix(YELLOW, GREEN, .505)), (350, 150, GREEN),
        (20, 20, GREEN)],
    5: [(50, 150, RED), (100, 150, axial(100.5, 50, 150, RED, GREEN)), (150, 150, GREEN),
        (250, 150, BLUE), (349, 150, YELLOW), (200, 250, WHITE)],
    6: [(20, 150, BLACK), (125, 150, (16.4,) * 3), (200, 150, (64.2,) * 3), (380, 150, WHITE)],
    7: [(50, 150, RED), (125, 150, mix(RED, GREEN, .503)), (200, 150, GREEN),
        (275, 150, mix(GREEN, BLUE, .503)), (350, 150, BLUE)],
    8: [(50, 150, (0, 255, 127.5)), (200, 150, (127.9, 127.1, 127.5)), (350, 150, (255, 0, 127.5))],
    9: [(60, 60, (10.8,) * 3), (200, 150, (128.8,) * 3), (340, 240, (245.4,) * 3),
        (340, 60, (130.1,) * 3), (20, 20, WHITE)],
    10: [(60, 150, axial(60.5, 50, 350, RED, BLUE)), (200, 150, axial(200.5, 50, 350, RED, BLUE)),
         (340, 150, axial(340.5, 50, 350, RED, BLUE)), (200, 250, WHITE), (20, 150, WHITE)],
    13: [(75, 210, HALF_RED_ON_WHITE), (125, 210, HALF_RED_ON_BLACK),
         (75, 100, HALF_BLUE_ON_WHITE), (125, 100, HALF_BLUE_ON_BLACK), (75, 50, WHITE),
         (125, 50, BLACK)],
    # The group: red alone, blue alone (over the red too).
    14: [(75, 75, HALF_RED_ON_WHITE), (110, 75, HALF_RED_ON_BLACK), (175, 150, HALF_BLUE_ON_WHITE),
         (140, 150, HALF_BLUE_ON_BLACK), (260, 225, HALF_BLUE_ON_WHITE),
         (225, 225, HALF_BLUE_ON_BLACK)],
    # Without the group the blue covers the red by half.
    15: [(75, 75, HALF_RED_ON_WHITE), (175, 150, over(BLUE, .5, HALF_RED_ON_WHITE)),
         (140, 150, over(BLUE, .5, HALF_RED_ON_BLACK)), (260, 225, HALF_BLUE_ON_WHITE)],
    # Bands from the top: Multiply, Screen, Difference, Darken; x 75 white, x 125 black.
    16: [(75, 255, ORANGE), (125, 255, BLACK), (75, 185, WHITE), (125, 185, ORANGE),
         (75, 115, (0, 127, 255)), (125, 115, ORANGE), (75, 45, ORANGE), (125, 45, BLACK)],
}

# Page -> pairs of points that show the same colour: a spot colour and its alternate filled
# directly, the shading of tints and of the alternate, the drawing with and without the
# graphics-state parameters.
SAME = {
    11: [((50 + dx, y), (120 + dx, y)) for y in (240, 150, 60) for dx in (0, 140)],
    12: [((x, 210), (x, 90)) for x in (60, 125, 200, 275, 340)],
    17: [((100, 200), (300, 200)), ((100, 50), (300, 50)), ((150, 230), (350, 230))],
}
# Page 11 in RGB and gray, where every renderer agrees on the colour itself.
EXPECTED[11] = [(50, 150, ORANGE), (190, 150, mix(WHITE, ORANGE, .5)), (50, 60, (76.5,) * 3),
                (190, 60, (165.75,) * 3), (330, 240, WHITE), (330, 150, WHITE), (330, 60, WHITE)]

# Shadings are drawn in steps; a step is a few levels.
TOLERANCE = 8


class GraphicsSampler(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="qelsampler")
        d = cls.tmp.name
        cls.plain = os.path.join(d, "sampler.pdf")
        cls.encrypted = os.path.join(d, "sampler-aes256.pdf")
        cls.tagged = os.path.join(d, "sampler-tagged.pdf")
        cls.tagged_encrypted = os.path.join(d, "sampler-tagged-aes256.pdf")
        cls.lines = {}
        for path, extra in ((cls.plain, []), (cls.encrypted, ["--aes256", USER, OWNER]),
                            (cls.tagged, ["--tagged"]),
                            (cls.tagged_encrypted, ["--tagged", "--aes256", USER, OWNER])):
            r = run([SAMPLER] + extra + [path])
            if r.returncode != 0:
                raise AssertionError("graphics_sampler failed:\n" +
                                     (r.stdout + r.stderr).decode("utf-8", "replace"))
            cls.lines[path] = r.stdout.decode("utf-8").splitlines()
            assert r.stderr == b"", r.stderr

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def out(self, name):
        return os.path.join(self.tmp.name, name)

    def test_prints_a_line_per_page(self):
        for path in (self.plain, self.encrypted):
            lines = self.lines[path]
            self.assertEqual(len(lines), PAGES, lines)
            for n, line in enumerate(lines, 1):
                self.assertRegex(line, r"^page %d: \S.{20,}$" % n)
        for path in (self.encrypted, self.tagged, self.tagged_encrypted):
            self.assertEqual(self.lines[self.plain], self.lines[path])

    def test_qpdf_finds_nothing_wrong(self):
        for path, options in ((self.plain, []), (self.encrypted, ["--password=" + USER]),
                              (self.encrypted, ["--password=" + OWNER]), (self.tagged, []),
                              (self.tagged_encrypted, ["--password=" + USER])):
            r = run(["qpdf", "--check"] + options + [path])
            text = (r.stdout + r.stderr).decode("utf-8", "replace")
            self.assertEqual(r.returncode, 0, text)
            self.assertIn("No syntax or stream encoding errors found", text)
            self.assertNotIn("WARNING", text)
        r = run(["qpdf", "--show-encryption", "--password=" + USER, self.encrypted])
        self.assertIn("R = 5\n", r.stdout.decode())
        self.assertIn("stream encryption method: AESv3", r.stdout.decode())
        self.assertNotEqual(run(["qpdf", "--check", self.encrypted]).returncode, 0)

    def test_every_named_resource_resolves_to_its_kind(self):
        for path in (self.plain, self.tagged):
            objects = pdfa_validate.qpdf_objects(path, "--json-stream-data=inline",
                                                 "--decode-level=generalized")
            ResourceWalk(self, objects).pages()

    def test_tagged_structure_as_poppler_and_mupdf_read_it(self):
        expected = "Document\n" + "".join(
            '  Sect\n    P (block)\n      "Page %d"\n    Figure\n      ""\n' % n
            for n in range(1, PAGES + 1))
        for path, options in ((self.tagged, []), (self.tagged_encrypted, ["-upw", USER])):
            r = run(["pdfinfo"] + options + [path])
            self.assertEqual((r.returncode, r.stderr), (0, b""), r.stderr)
            self.assertIn("\nTagged:          yes\n", r.stdout.decode())
            self.assertIn("\nPage size:       400 x 320 pts\n", r.stdout.decode())
            r = run(["pdfinfo", "-struct-text"] + options + [path])
            self.assertEqual((r.returncode, console_of(r)), (0, expected))
        # The untagged document is not.
        self.assertIn("\nTagged:          no\n", run(["pdfinfo", self.plain]).stdout.decode())

        # Three steps of /P up from each element: its Sect, the Document, the root.
        script = os.path.join(qelhost.SOURCE_DIR, "tests", "support", "mupdf_structure.js")
        lines = []
        for n, line in enumerate(self.lines[self.plain], 1):
            what = line.split(": ", 1)[1]
            lines += ["%d 0 P Pg %d depth 3" % (n, n),
                      "%d 1 Figure Pg %d depth 3 alt %s" % (n, n, what)]
        for path, password in ((self.tagged, []), (self.tagged_encrypted, [USER])):
            r = run(["mutool", "run", script, path] + password)
            self.assertEqual((r.returncode, console_of(r)), (0, "\n".join(lines) + "\n"))

    def test_tagged_renders_the_same_drawing(self):
        rendered = render_all(self, self.tagged, self.out("tagged"))
        for name, rendering in rendered.items():
            for page in range(1, PAGES + 1):
                w, h, _ = rendering.pages[page - 1]
                self.assertEqual((w, h), (WIDTH, HEIGHT + CAPTION), (name, page))
            # Sampled from the bottom: the drawing lies where it lies untagged.
            self.assertPixels(rendering)

    def test_every_renderer_shows_the_pages(self):
        rendered = render_all(self, self.plain, self.out("plain"))
        for name, rendering in rendered.items():
            for page in range(1, PAGES + 1):
                w, h, _ = rendering.pages[page - 1]
                self.assertEqual((w, h), (WIDTH, HEIGHT), (name, page))
            self.assertPixels(rendering)

    def test_encrypted_renders_the_same_with_the_password(self):
        plain = render_all(self, self.plain, self.out("plain-again"))
        encrypted = render_all(self, self.encrypted, self.out("aes"), USER)
        # Ghostscript's previous interpreter reads it: the plain one again through it.
        legacy = self.out("plain-legacy")
        r = run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r72"] +
                pdf_security.GS_LEGACY_FOR_R5 + ["-sOutputFile=" + legacy + "-%02d.ppm",
                                                 self.plain])
        self.assertEqual((r.returncode, console_of(r)), (0, ""))
        plain["ghostscript"] = Rendering("ghostscript", ["%s-%02d.ppm" % (legacy, n)
                                                         for n in range(1, PAGES + 1)])
        for name in plain:
            for page in range(PAGES):
                self.assertEqual(encrypted[name].pages[page], plain[name].pages[page],
                                 "%s renders page %d of the encrypted document differently"
                                 % (name, page + 1))
            self.assertPixels(encrypted[name])
        # Without the password nothing is shown (Ghostscript says so but ends with 0).
        for name, command, files in renderers(self.encrypted, self.out("nopassword")):
            r = run(command)
            self.assertTrue(r.returncode != 0 or not any(os.path.exists(f) for f in files),
                            name)
            self.assertNotEqual(console_of(r), "", name)

    def assertPixels(self, rendering):
        for page, points in EXPECTED.items():
            for x, y, want in points:
                got = rendering.pixel(page, x, y)
                self.assertTrue(all(abs(g - w) <= TOLERANCE for g, w in zip(got, want)),
                                "%s, page %d at %d %d: %s, expected %s"
                                % (rendering.name, page, x, y, got, tuple(round(v) for v in want)))
        for page, pairs in SAME.items():
            for a, b in pairs:
                pa, pb = rendering.pixel(page, *a), rendering.pixel(page, *b)
                self.assertTrue(all(abs(u - v) <= 3 for u, v in zip(pa, pb)),
                                "%s, page %d: %s at %s but %s at %s"
                                % (rendering.name, page, pa, a, pb, b))
                self.assertNotEqual(pa, WHITE, (rendering.name, page, a))


class ResourceWalk:
    """Walks the pages' resources in qpdf's JSON: every name a content stream uses is in its
    resources, and every resource resolves to an object of its kind, down to the functions."""

    # Operator -> the resource category of the name before it.
    OPERATORS = {b"sh": "/Shading", b"gs": "/ExtGState", b"Do": "/XObject", b"cs": "/ColorSpace",
                 b"CS": "/ColorSpace", b"scn": "/Pattern", b"SCN": "/Pattern"}

    def __init__(self, case, objects):
        self.case = case
        self.objects = objects
        self.seen = set()

    def entry(self, ref):
        self.case.assertIsInstance(ref, str)
        self.case.assertRegex(ref, r"^\d+ 0 R$")
        entry = self.objects.get("obj:" + ref)
        self.case.assertIsNotNone(entry, "%s resolves to no object" % ref)
        return entry

    def resolve(self, value):
        """(dictionary or other value, stream entry or None)."""
        if isinstance(value, str) and value.endswith(" R"):
            entry = self.entry(value)
            if "stream" in entry:
                return entry["stream"]["dict"], entry["stream"]
            self.case.assertIsNotNone(entry.get("value"), value)
            return entry["value"], None
        return value, None

    def pages(self):
        root, _ = self.resolve(self.objects["trailer"]["value"]["/Root"])
        tree, _ = self.resolve(root["/Pages"])
        kids = tree["/Kids"]
        self.case.assertEqual(len(kids), PAGES)
        for kid in kids:
            page, _ = self.resolve(kid)
            self.case.assertEqual(page["/Type"], "/Page")
            _, content = self.resolve(page["/Contents"])
            self.content(base64.b64decode(content["data"]), page["/Resources"], True)

    def content(self, data, resources_value, names_some=False):
        resources, _ = self.resolve(resources_value)
        tokens = re.findall(rb"/[^\s/\[\]()<>{}%]+|[A-Za-z]+\*?|[-+.\d]+", data)
        used = 0
        for previous, token in zip(tokens, tokens[1:]):
            category = self.OPERATORS.get(token)
            if category is None or not previous.startswith(b"/"):
                continue
            name = previous.decode()
            if token in (b"cs", b"CS") and name in ("/Pattern", "/DeviceRGB", "/DeviceGray",
                                                    "/DeviceCMYK"):
                continue
            entries, _ = self.resolve(resources.get(category, {}))
            self.case.assertIn(name, entries, "%s is not among the %s resources" % (name, category))
            self.resource(category, entries[name])
            used += 1
        if names_some:
            self.case.assertGreater(used, 0, data)
        # Nothing in the resources that does not resolve, used or not.
        for category in self.OPERATORS.values():
            entries, _ = self.resolve(resources.get(category, {}))
            for value in entries.values():
                self.resource(category, value)

    def resource(self, category, ref):
        self.case.assertIsInstance(ref, str, "%s resources are indirect" % category)
        if (category, ref) in self.seen:
            return
        self.seen.add((category, ref))
        value, stream = self.resolve(ref)
        {"/Shading": self.shading, "/ExtGState": self.gstate, "/XObject": self.xobject,
         "/ColorSpace": self.colour_space, "/Pattern": self.pattern}[category](value, stream)

    def shading(self, d, stream):
        self.case.assertIn(d.get("/ShadingType"), (1, 2, 3))
        self.colour_space(*self.resolve(d["/ColorSpace"]))
        self.function(d["/Function"])
        coords = {1: 0, 2: 4, 3: 6}[d["/ShadingType"]]
        if coords:
            self.case.assertEqual(len(d["/Coords"]), coords)

    def pattern(self, d, stream):
        self.case.assertEqual(d.get("/PatternType"), 2)
        self.shading(*self.resolve(d["/Shading"]))

    def gstate(self, d, stream):
        self.case.assertIsInstance(d, dict)
        self.case.assertTrue(set(d) <= {"/Type", "/OP", "/op", "/OPM", "/CA", "/ca", "/AIS",
                                        "/TK", "/BM", "/SM", "/SA"}, d)

    def xobject(self, d, stream):
        self.case.assertIsNotNone(stream, "an XObject is a stream")
        self.case.assertEqual(d.get("/Subtype"), "/Form")
        group, _ = self.resolve(d["/Group"])
        self.case.assertEqual(group.get("/S"), "/Transparency")
        self.content(base64.b64decode(stream["data"]), d["/Resources"])

    def colour_space(self, value, stream):
        if value in ("/DeviceRGB", "/DeviceGray", "/DeviceCMYK"):
            return
        self.case.assertIsInstance(value, list)
        self.case.assertEqual(value[0], "/Separation")
        self.case.assertEqual(len(value), 4)
        self.case.assertIn(value[2], ("/DeviceRGB", "/DeviceGray", "/DeviceCMYK"))
        self.function(value[3])

    def function(self, ref):
        d, stream = self.resolve(ref)
        kind = d.get("/FunctionType")
        self.case.assertIn(kind, (0, 2, 3, 4), d)
        self.case.assertEqual(stream is not None, kind in (0, 4), "function %s" % ref)
        if kind == 3:
            for sub in d["/Functions"]:
                self.function(sub)


if __name__ == "__main__":
    unittest.main()
