"""The graphics sampler (bench/graphics_sampler): one document with a page for each graphics
capability, judged by real readers. qpdf checks it and its JSON shows that every resource a
page names is there and resolves to an object of its kind (shadings to their functions and
colour spaces, patterns to their shadings, spot colour spaces to their tint transforms);
poppler (pdftoppm), Ghostscript and mupdf (mutool draw) render every page without a word on
the console, and pixels sampled from each rendering match what the page shows (a shading's
ends and midpoint, /ca 0.5 over white and black, a spot colour against its alternate filled
directly, the inside and outside of paths, clips, fill rules, caps, joins and dashes).
mupdf's trace of the path pages shows each path's points, painting, line style and colour as
computed here from the geometry. The same document encrypted with AES-256 renders the same
with the password.

Tagged (--tagged), each page's caption and drawing are marked content of structure elements:
pdfinfo finds the document tagged and shows its structure with the captions' text, mupdf leads
from every page through the parent tree to the elements of its marked content, and the drawing
renders as it does untagged, below the caption's strip, without a word on the console.

The text pages are in DejaVu Sans, embedded: where each text's ink lies in every rendering is
computed here from the font's own metrics and outlines (fontTools), for each alignment, turn,
kerning, rendering mode and spacing; pdftotext gives the text back (escaped characters, kerned
pairs without a blank) and its word boxes show the alignment, upright and turned.

The pages of forms, bordered boxes and tiling patterns: a form placed twice shows at both
places (mupdf's trace draws it through each placement's matrix, clipped to its box), the
borders' corners and mitres are where the geometry puts them, and the tiling patterns repeat
with their steps (the trace's tiles), coloured ones in their own colours and uncoloured ones
in the colour given, their default gray and blue when none is."""

import base64
import math
import operator
import os
import re
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from fontTools.ttLib import TTFont

import pdf_security
import pdfa_validate
import qelhost

SAMPLER = os.path.join(qelhost.BUILD_DIR, "bench", "graphics_sampler")
USER, OWNER = "sampler user", "sampler owner"
PAGES = 37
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


# Edges smoothed as poppler and mupdf smooth them, so that whole pages compare.
GS_SMOOTH = ["-dGraphicsAlphaBits=4", "-dTextAlphaBits=4"]


def renderers(pdf, out, password=None):
    """(name, command, output files) of the three renderers for every page."""
    pages = ["%s-%02d.ppm" % (out, n) for n in range(1, PAGES + 1)]
    poppler = ["pdftoppm", "-r", "72"] + (["-upw", password] if password else []) + [pdf, out]
    # Ghostscript 10.0 opens AES-256 documents with its previous interpreter only.
    legacy = pdf_security.GS_LEGACY_FOR_R5 if password else []
    gs = (["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r72"] + GS_SMOOTH +
          legacy +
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
    # CMYK three ways, its stroke; a spot tint as a space and as a colour.
    25: [((50, 180), (125, 180)), ((50, 180), (200, 180)), ((50, 180), (180, 100)),
         ((275, 180), (350, 180))],
}
# The path pages. At 72 dpi a pixel is a point: each point lies well inside or outside a shape.
GRAY_03, GRAY_025 = (76.5,) * 3, (63.75,) * 3
SKY = (0, 128, 255)
HALF_ORANGE = (255, 191.5, 127.5)
EXPECTED.update({
    # Polyline, triangle, curves c, v and y.
    18: [(70, 250, BLACK), (70, 235, WHITE), (120, 220, BLACK), (200, 230, RED), (200, 190, WHITE),
         (70, 60, BLUE), (25, 110, WHITE), (200, 50, GREEN), (200, 25, WHITE), (348, 70, YELLOW),
         (300, 100, WHITE)],
    # Circle, ellipse, quarter pie, 270 degrees clockwise from the top.
    19: [(80, 200, RED), (110, 230, RED), (136, 200, WHITE), (380, 200, BLUE), (280, 250, BLUE),
         (280, 200, WHITE), (100, 90, GREEN), (60, 90, WHITE), (100, 50, WHITE), (280, 70, BLACK),
         (230, 20, BLACK), (194, 105, WHITE), (180, 66, BLACK), (180, 74, WHITE)],
    20: [(70, 220, (127.5,) * 3), (180, 220, RED), (310, 220, BLUE), (252, 182, WHITE),
         (251, 220, BLUE), (100, 20, BLACK), (20, 70, BLACK), (100, 70, WHITE), (22, 22, WHITE),
         (295, 70, YELLOW), (220, 70, BLACK)],
    21: [(100, 150, RED), (100, 230, WHITE), (30, 30, WHITE), (240, 150, BLUE), (300, 150, WHITE),
         (390, 150, WHITE), (190, 280, GREEN)],
    # Star nonzero and even-odd; circles with b and b*.
    22: [(100, 170, GRAY_03), (300, 170, WHITE), (100, 230, GRAY_03), (300, 230, GRAY_03),
         (100, 45, GRAY_03), (300, 45, WHITE), (328, 45, GRAY_03), (300, 80, RED)],
    # Widths; caps beyond the end at x 300; joins above the apex at y 100.
    23: [(100, 209, BLACK), (100, 213, WHITE), (100, 232, BLACK), (100, 236, WHITE),
         (306, 260, WHITE), (306, 225, BLACK), (306, 231, WHITE), (306, 190, BLACK),
         (306, 196, BLACK), (50, 105, BLACK), (50, 110, BLACK), (140, 105, BLACK),
         (140, 110, WHITE), (230, 105, WHITE), (320, 105, WHITE), (320, 101, BLACK)],
    24: [(200, 260, BLACK), (30, 220, BLACK), (50, 220, WHITE), (70, 220, BLACK),
         (35, 180, BLACK), (55, 180, WHITE), (65, 180, BLACK), (27, 140, BLACK), (40, 140, WHITE),
         (60, 140, BLACK), (44, 100, BLACK), (38, 100, WHITE), (27, 60, BLACK)],
    25: [(50, 260, GRAY_025), (125, 260, GRAY_025), (200, 260, (255, 127.5, 0)), (275, 260, SKY),
         (350, 260, SKY), (275, 180, HALF_ORANGE), (30, 100, GRAY_025), (105, 100, SKY),
         (255, 100, HALF_ORANGE), (350, 100, BLACK), (50, 100, WHITE),
         (60, 35, axial(60.5, 50, 350, RED, BLUE)), (200, 35, axial(200.5, 50, 350, RED, BLUE)),
         (340, 35, axial(340.5, 50, 350, RED, BLUE)), (30, 35, WHITE), (200, 50, WHITE)],
    # Moved, scaled and restored; opaque again after Q.
    26: [(60, 200, RED), (150, 190, RED), (260, 200, BLUE), (230, 30, GREEN), (350, 50, BLUE),
         (100, 125, WHITE), (260, 150, WHITE)],
})

# Placed images, nearest sample at the middle of each image pixel; placed forms, cut at the box.
EXPECTED.update({
    27: [(55, 245, RED), (105, 245, GREEN), (55, 195, BLUE), (105, 195, YELLOW),
         (195, 195, RED), (195, 245, GREEN), (245, 195, BLUE), (245, 245, YELLOW),
         (360, 85, RED), (300, 85, GREEN), (360, 55, BLUE), (300, 55, YELLOW),
         (60, 50, BLACK), (100, 50, (85,) * 3), (140, 50, (170,) * 3), (40, 75, WHITE),
         (150, 150, WHITE)],
    28: [(45, 185, RED), (95, 235, BLUE), (45, 235, WHITE), (110, 180, YELLOW), (130, 180, WHITE),
         (182, 172, RED), (207, 197, BLUE), (212, 170, YELLOW), (230, 170, WHITE),
         (355, 185, RED), (305, 235, BLUE), (360, 240, YELLOW), (360, 280, WHITE),
         (45, 45, RED), (95, 95, BLUE), (110, 40, YELLOW), (130, 40, WHITE)],
})

# Forms, bordered boxes, tiling patterns.
LIGHT = (204,) * 3
MID_GRAY = (128,) * 3
EXPECTED.update({
    # The card at 40 150, then scaled by 1.5 at 200 20: yellow, its orange square, its blue
    # circle, its border (clipped to the box, 3 wide inside it), the paper around it.
    34: [(50, 220, YELLOW), (75, 185, ORANGE), (115, 190, BLUE), (41, 190, BLACK),
         (90, 229, BLACK), (30, 190, WHITE), (150, 190, WHITE), (90, 240, WHITE),
         (215, 125, YELLOW), (252, 72, ORANGE), (312, 80, BLUE), (201, 80, BLACK),
         (190, 80, WHITE), (360, 80, WHITE), (250, 145, WHITE)],
    # Blue on yellow; black left and right on light gray; the mitred box; the top and left in
    # orange on sky.
    35: [(100, 225, YELLOW), (20, 225, BLUE), (100, 280, BLUE), (180, 200, BLUE),
         (100, 170, BLUE), (19, 279, BLUE), (100, 287, WHITE), (10, 225, WHITE),
         (300, 225, LIGHT), (221, 225, BLACK), (378, 225, BLACK), (300, 278, LIGHT),
         (221, 284, WHITE), (300, 284, WHITE),
         (100, 130, RED), (176, 136, RED), (170, 130, RED), (172, 80, RED), (100, 25, BLUE),
         (178, 30, RED), (167, 22, BLUE), (35, 80, GREEN), (23, 125, GREEN), (45, 137, RED),
         (23, 30, GREEN), (45, 23, BLUE), (100, 80, WHITE),
         (300, 80, SKY), (300, 135, ORANGE), (225, 80, ORANGE), (225, 135, ORANGE),
         (377, 80, SKY), (300, 22, SKY)],
    # Cells of 40 every 50 from 20 20: the red square at 0..20, the blue circle at 30 30, the
    # paper between the cells and around the rectangle.
    36: [(25, 25, RED), (75, 125, RED), (325, 275, RED), (50, 50, BLUE), (200, 150, BLUE),
         (350, 250, BLUE), (45, 25, WHITE), (65, 65, WHITE), (10, 10, WHITE), (390, 150, WHITE),
         (200, 290, WHITE)],
    # Crosses every 20 across (centres at x 10 + 20 i) and 30 up (y 10 + 30 j), an arm 4 to
    # 16 of the cell and the corner between two arms; squares of 5 every 10 along the line.
    37: [(30, 220, MID_GRAY), (50, 250, MID_GRAY), (270, 250, MID_GRAY), (40, 220, WHITE),
         (30, 235, WHITE), (25, 220, MID_GRAY), (25, 225, WHITE), (30, 130, GREEN),
         (50, 160, GREEN), (30, 145, WHITE), (40, 160, WHITE), (30, 40, HALF_ORANGE), (250, 70, HALF_ORANGE), (30, 55, WHITE),
         (322, 52, BLUE), (352, 272, BLUE), (327, 57, WHITE), (322, 57, WHITE),
         (310, 150, WHITE), (370, 150, WHITE)],
})

# Page 11 in RGB and gray, where every renderer agrees on the colour itself.
EXPECTED[11] = [(50, 150, ORANGE), (190, 150, mix(WHITE, ORANGE, .5)), (50, 60, (76.5,) * 3),
                (190, 60, (165.75,) * 3), (330, 240, WHITE), (330, 150, WHITE), (330, 60, WHITE)]

# Pages with CMYK colours, which each renderer turns into RGB in its own way.
CMYK_PAGES = {11, 12, 17, 25}
# The text pages: Ghostscript fits small glyphs to the pixel grid and smooths their edges in its
# own way, so its renderings differ more at the edges (mean up to 3.4, 2.4% of samples far off
# at 16 points); where the ink lies is held to 2 pixels by the text boxes below.
TEXT_PAGES = set(range(29, 34))

# Shadings are drawn in steps; a step is a few levels.
TOLERANCE = 8



# ---- the text pages ----

TEXT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


class Face:
    """The text font as the document carries it: widths and kerning in thousandths of an em,
    truncated as the font's /Widths and the builder's kerning are, and the glyphs' outlines."""

    def __init__(self, path):
        font = TTFont(path)
        self.upm = font["head"].unitsPerEm
        self.cmap = font.getBestCmap()
        self.advances = font["hmtx"].metrics
        self.glyf = font["glyf"]
        self.pairs = {}
        for table in font["kern"].kernTables:
            if table.format == 0:
                self.pairs.update(table.kernTable)

    def name(self, ch):
        return self.cmap[ord(ch)]

    def width(self, ch):
        return int(self.advances[self.name(ch)][0] * 1000 / self.upm)

    def kerning(self, a, b):
        return int(self.pairs.get((self.name(a), self.name(b)), 0) * 1000 / self.upm)

    def outline(self, ch):
        """(xMin, yMin, xMax, yMax) in ems, or None for a glyph without ink."""
        g = self.glyf[self.name(ch)]
        if g.numberOfContours == 0:
            return None
        return tuple(v / self.upm for v in (g.xMin, g.yMin, g.xMax, g.yMax))


FACE = Face(TEXT_FONT)


def laid_out(text, size, tc=0, tw=0, scaling=100, kerned=False, adjustments=None):
    """The text's ink box in text space (x0, y0, x1, y1) and the width the builder gives it (the
    advances with the spacings between the characters, no spacing behind the last)."""
    h = scaling / 100
    pen, x0, y0, x1, y1 = 0, math.inf, math.inf, -math.inf, -math.inf
    for i, ch in enumerate(text):
        box = FACE.outline(ch)
        if box is not None:
            x0, x1 = min(x0, pen + box[0] * size * h), max(x1, pen + box[2] * size * h)
            y0, y1 = min(y0, box[1] * size), max(y1, box[3] * size)
        pen += (FACE.width(ch) * size / 1000 + tc + (tw if ch == " " else 0)) * h
        if kerned and i + 1 < len(text):
            pen += FACE.kerning(ch, text[i + 1]) * size / 1000 * h
        if adjustments and i in adjustments:
            pen -= adjustments[i] * size / 1000 * h
    width = pen - (tc + (tw if text[-1] == " " else 0)) * h
    return (x0, y0, x1, y1), width


def placed(text, size, x, y, rotation=0, align=0, **state):
    """The box in page space of the text placed as showTextAligned places it: the ink box turned
    about the start, whose corners bound it (exactly so for quarter turns)."""
    (x0, y0, x1, y1), width = laid_out(text, size, **state)
    a = math.radians(rotation)
    c, s = math.cos(a), math.sin(a)
    if rotation % 90 == 0:
        c, s = round(c), round(s)
    sx, sy = x - align / 2 * width * c, y - align / 2 * width * s
    corners = [(sx + u * c - v * s, sy + u * s + v * c) for u in (x0, x1) for v in (y0, y1)]
    return (min(p[0] for p in corners), min(p[1] for p in corners),
            max(p[0] for p in corners), max(p[1] for p in corners))


# Page -> the text of its drawing, as poppler reads it from the marked content of the Figure.
FIGURE_TEXT = {
    29: "LeftwardCentredRightwardUpwardMiddleTopped",
    30: "TurnedDownwardSlantedTiltedLevel",
    31: "AVAWAY" * 3 + "a(b)c\\ABCD",
    32: "mode 0mode 1mode 2mode 3mode 7" + "I" * 15,
    33: "spaced out text" * 7,
}

# Page -> (label, box in page space, exact): where the ink of each text lies. The box of a text
# turned by other than a quarter turn bounds its ink from outside.
TEXT_BOXES = {
    29: [("Leftward", placed("Leftward", 20, 200, 260), True),
         ("Centred", placed("Centred", 20, 200, 225, align=1), True),
         ("Rightward", placed("Rightward", 20, 200, 190, align=2), True),
         ("Upward", placed("Upward", 20, 260, 80, 90), True),
         ("Middle", placed("Middle", 20, 310, 80, 90, align=1), True),
         ("Topped", placed("Topped", 20, 360, 80, 90, align=2), True)],
    30: [("Turned", placed("Turned", 20, 380, 270, 180), True),
         ("Downward", placed("Downward", 20, 30, 240, 270), True),
         ("Slanted", placed("Slanted", 20, 80, 60, 45), False),
         ("Tilted", placed("Tilted", 20, 260, 120, -30, align=1), False),
         ("Level", placed("Level", 20, 200, 30), True)],
    31: [("plain", placed("AVAWAY", 28, 20, 240), True),
         ("kerned", placed("AVAWAY", 28, 20, 200, kerned=True), True),
         ("kerned right", placed("AVAWAY", 28, 380, 200, align=2, kerned=True), True),
         ("escaped", placed("a(b)c\\", 28, 20, 150), True),
         ("adjusted", placed("ABCD", 28, 20, 100, adjustments={1: 120}), True)],
    33: [(label, placed("spaced out text", 16, x, y, align=align, **state), True)
         for label, x, y, align, state in (
             ("plain", 20, 260, 0, {}), ("character", 20, 225, 0, {"tc": 4}),
             ("word", 20, 190, 0, {"tw": 12}), ("both", 20, 155, 0, {"tc": 2, "tw": 8}),
             ("scaled", 20, 120, 0, {"scaling": 150}),
             ("both, right", 380, 85, 2, {"tc": 4, "tw": 12}),
             ("next line", 20, 50, 0, {"tc": 1, "tw": 6}))],
}

# The rendering modes: III at 60 points on y 120, each stem a rectangle of the glyph's box.
MODE_XS = (15, 95, 175, 255, 335)
I_BOX = FACE.outline("I")
I_WIDTH = FACE.width("I") * 60 / 1000


def stem_middle(x, n=0):
    return (x + n * I_WIDTH + (I_BOX[0] + I_BOX[2]) / 2 * 60,
            120 + (I_BOX[1] + I_BOX[3]) / 2 * 60)


TEXT_BOXES[32] = [("mode %d" % m, placed("III", 60, x, 120), m != 1)
                  for m, x in zip((0, 1, 2, 7), MODE_XS[:3] + MODE_XS[4:])]
EXPECTED[32] = (
    [stem_middle(MODE_XS[0], n) + (BLACK,) for n in range(3)] +
    [stem_middle(MODE_XS[1], n) + (WHITE,) for n in range(3)] +
    [stem_middle(MODE_XS[2], n) + (YELLOW,) for n in range(3)] +
    [stem_middle(MODE_XS[3], n) + (WHITE,) for n in range(3)] +
    [stem_middle(MODE_XS[4], n) + (GREEN,) for n in range(3)] +
    # Inside the green square, outside the glyphs that clip it.
    [(MODE_XS[4] - 3, 140, WHITE), (MODE_XS[4] + I_WIDTH - 1, 140, WHITE),
     (MODE_XS[4] + 2 * I_WIDTH + 3, 160, WHITE)])
# Nothing drawn by the invisible text: the box around its place stays white.
BLANK = {32: [(MODE_XS[3] - 5, 110, MODE_XS[3] + 3 * I_WIDTH + 5, 170)]}
# Colours that must show on a page: the strokes of modes 1 and 2.
INKS = {32: [("red stroke", (MODE_XS[1] - 3, 110, MODE_XS[1] + 3 * I_WIDTH + 3, 170), RED),
             ("blue stroke", (MODE_XS[2] - 3, 110, MODE_XS[2] + 3 * I_WIDTH + 3, 170), BLUE)]}
# A pixel edge from the glyph's outline, smoothed by the renderer.
INK_TOLERANCE = 2


def is_ink(pixel):
    return 765 - sum(pixel) > 200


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
            '  Sect\n    P (block)\n      "Page %d"\n    Figure\n      "%s"\n'
            % (n, FIGURE_TEXT.get(n, "")) for n in range(1, PAGES + 1))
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
        # Beyond the samples, the three agree on the whole of every page: they differ at the
        # edges they smooth, not in what they draw.
        poppler = rendered["poppler"]
        for name in ("ghostscript", "mupdf"):
            other = rendered[name]
            for page in range(1, PAGES + 1):
                if page in CMYK_PAGES:
                    continue
                a, b = poppler.pages[page - 1][2], other.pages[page - 1][2]
                differences = list(map(abs, map(operator.sub, a, b)))
                mean = sum(differences) / len(differences)
                far = sum(1 for d in differences if d > 48) / len(differences)
                mean_limit, far_limit = (4, 0.03) if page in TEXT_PAGES else (2, 0.02)
                self.assertTrue(mean <= mean_limit and far <= far_limit,
                                "page %d: poppler and %s differ by %.2f on average, %.2f%% of "
                                "samples by more than 48" % (page, name, mean, 100 * far))

    def test_encrypted_renders_the_same_with_the_password(self):
        plain = render_all(self, self.plain, self.out("plain-again"))
        encrypted = render_all(self, self.encrypted, self.out("aes"), USER)
        # Ghostscript's previous interpreter reads it: the plain one again through it.
        legacy = self.out("plain-legacy")
        r = run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r72"] +
                GS_SMOOTH + pdf_security.GS_LEGACY_FOR_R5 +
                ["-sOutputFile=" + legacy + "-%02d.ppm", self.plain])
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

    def test_text_as_pdftotext_reads_it(self):
        # Escaped characters come back as they were, kerned pairs without a blank between them.
        r = run(["pdftotext", "-raw", "-f", "31", "-l", "31", self.plain, "-"])
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(r.stdout.decode().split("\n")[:4],
                         ["AVAWAY", "AVAWAY AVAWAY", "a(b)c\\", "ABCD"])
        r = run(["pdftotext", "-raw", "-f", "33", "-l", "33", self.plain, "-"])
        self.assertIn("spaced out text\n", r.stdout.decode())

        # The word boxes (y from the top): the advance of each word, from the font's widths,
        # placed left of, centred on and right of x 200, and of y 80 turned a quarter.
        r = run(["pdftotext", "-bbox", "-f", "29", "-l", "29", self.plain, "-"])
        words = {m.group(5): tuple(float(m.group(i)) for i in range(1, 5)) for m in re.finditer(
            r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">'
            r'([^<]*)</word>', r.stdout.decode())}
        self.assertEqual(set(words), {"Leftward", "Centred", "Rightward", "Upward", "Middle",
                                      "Topped"})
        for word, align, x in (("Leftward", 0, None), ("Centred", 1, None),
                               ("Rightward", 2, None), ("Upward", 0, 260), ("Middle", 1, 310),
                               ("Topped", 2, 360)):
            x0, y0, x1, y1 = words[word]
            width = laid_out(word, 20)[1]
            # Along the text, from its start to its end: rightwards, or up the page when turned.
            start, end, anchor = (x0, x1, 200) if x is None else (HEIGHT - y1, HEIGHT - y0, 80)
            self.assertAlmostEqual(end - start, width, delta=0.05, msg=word)
            self.assertAlmostEqual(start + align / 2 * width, anchor, delta=0.05, msg=word)
            if x is not None:
                # Across: the turned words' tops face left of their x, the descent right of it.
                self.assertLess(x0, x - 10, word)
                self.assertAlmostEqual(x1, x + 0.24 * 20, delta=0.5, msg=word)

    def test_mupdf_traces_the_paths_drawn(self):
        for page, want in TRACE.items():
            got = traced(self.plain, page)
            self.assertEqual([g[0] for g in got], [w[0] for w in want], "page %d" % page)
            for n, ((tag, attrs, path), (_, want_attrs, want_path)) in enumerate(zip(got, want)):
                where = "page %d, %s %d" % (page, tag, n)
                for key, value in want_attrs.items():
                    if value is None:
                        self.assertNotIn(key, attrs, where)
                    elif isinstance(value, str):
                        self.assertEqual(attrs.get(key), value, "%s: %s" % (where, key))
                    else:
                        value = value if isinstance(value, tuple) else (value,)
                        self.assertIn(key, attrs, where)
                        got_values = numbers(attrs[key])
                        self.assertEqual(len(got_values), len(value), "%s: %s" % (where, key))
                        for g, w in zip(got_values, value):
                            self.assertAlmostEqual(g, w, delta=1e-6, msg="%s: %s" % (where, key))
                if tag == "fill_shade":
                    continue
                self.assertEqual([seg[0] for seg in path], [seg[0] for seg in want_path], where)
                for seg, want_seg in zip(path, want_path):
                    for g, w in zip(seg[1:], want_seg[1:]):
                        # The trace prints about seven significant digits.
                        self.assertAlmostEqual(g, w, delta=2e-4, msg="%s: %s" % (where, seg))

    def assertPixels(self, rendering):
        self.assertText(rendering)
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


    def assertText(self, rendering):
        for page, texts in TEXT_BOXES.items():
            for label, (x0, y0, x1, y1), exact in texts:
                where = "%s, page %d, %s" % (rendering.name, page, label)
                m = INK_TOLERANCE + 4
                found = ink_box(rendering, page, (x0 - m, y0 - m, x1 + m, y1 + m))
                self.assertIsNotNone(found, where + ": no ink")
                if exact:
                    for got, want in zip(found, (x0, y0, x1, y1)):
                        self.assertLessEqual(abs(got - want), INK_TOLERANCE,
                                             "%s: ink %s, expected %s"
                                             % (where, found, (x0, y0, x1, y1)))
                else:
                    self.assertTrue(found[0] >= x0 - INK_TOLERANCE and
                                    found[1] >= y0 - INK_TOLERANCE and
                                    found[2] <= x1 + INK_TOLERANCE and
                                    found[3] <= y1 + INK_TOLERANCE,
                                    "%s: ink %s outside %s" % (where, found, (x0, y0, x1, y1)))
                    # It fills its bounds at least half way each way.
                    self.assertGreater(found[2] - found[0], (x1 - x0) / 2, where)
                    self.assertGreater(found[3] - found[1], (y1 - y0) / 2, where)
        for page, boxes in BLANK.items():
            for box in boxes:
                self.assertIsNone(ink_box(rendering, page, box),
                                  "%s, page %d: ink in %s" % (rendering.name, page, box))
        for page, inks in INKS.items():
            for label, box, colour in inks:
                count = sum(1 for p in pixels_in(rendering, page, box)
                            if all(abs(a - b) <= 96 for a, b in zip(p, colour)))
                self.assertGreater(count, 40, "%s, page %d: %s" % (rendering.name, page, label))


def pixels_in(rendering, page, box):
    x0, y0, x1, y1 = box
    for y in range(max(0, math.floor(y0)), min(HEIGHT, math.ceil(y1))):
        for x in range(max(0, math.floor(x0)), min(WIDTH, math.ceil(x1))):
            yield rendering.pixel(page, x, y)


def ink_box(rendering, page, box):
    """The box (x0, y0, x1, y1) in page space of the ink pixels within the box, or None; the
    pixel of column x covers x to x + 1."""
    x0, y0, x1, y1 = box
    found = None
    for y in range(max(0, math.floor(y0)), min(HEIGHT, math.ceil(y1))):
        for x in range(max(0, math.floor(x0)), min(WIDTH, math.ceil(x1))):
            if is_ink(rendering.pixel(page, x, y)):
                if found is None:
                    found = [x, y, x + 1, y + 1]
                else:
                    found = [min(found[0], x), min(found[1], y), max(found[2], x + 1),
                             max(found[3], y + 1)]
    return found


# ---- the paths as mupdf's trace shows them ----

def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def m(x, y):
    return ("moveto", x, y)


def l(x, y):
    return ("lineto", x, y)


def c(*six):
    return ("curveto",) + six


H = ("closepath",)


def rect(x, y, w, h):
    return [m(x, y), l(x + w, y), l(x + w, y + h), l(x, y + h), H]


def circle(cx, cy, r):
    k = r * f32(0.5523)
    return [m(cx + r, cy), c(cx + r, cy + k, cx + k, cy + r, cx, cy + r),
            c(cx - k, cy + r, cx - r, cy + k, cx - r, cy),
            c(cx - r, cy - k, cx - k, cy - r, cx, cy - r),
            c(cx + k, cy - r, cx + r, cy - k, cx + r, cy)]


def arc(x1, y1, x2, y2, start, extent):
    """The arc of the ellipse in the box, counter-clockwise from the start for a positive extent,
    in pieces of at most 90 degrees whose control points lie 4/3 tan(piece / 4) of the tangent
    away from their ends."""
    cx, cy, a, b = (x1 + x2) / 2, (y1 + y2) / 2, abs(x2 - x1) / 2, abs(y2 - y1) / 2
    n = max(1, math.ceil(abs(extent) / 90 - 1e-12))
    piece = math.radians(extent / n)
    lam = 4 / 3 * math.tan(piece / 4)

    def at(t):
        return cx + a * math.cos(t), cy + b * math.sin(t)

    def tangent(t):
        return -a * math.sin(t), b * math.cos(t)

    t0 = math.radians(start)
    path = [m(*at(t0))]
    for i in range(n):
        s, e = t0 + i * piece, t0 + (i + 1) * piece
        (sx, sy), (ex, ey), (tsx, tsy), (tex, tey) = at(s), at(e), tangent(s), tangent(e)
        path.append(c(sx + lam * tsx, sy + lam * tsy, ex - lam * tex, ey - lam * tey, ex, ey))
    return path


def round_rect(x, y, w, h, r):
    if w < 0:
        x, w = x + w, -w
    if h < 0:
        y, h = y + h, -h
    r = abs(r)
    b = r * f32(0.4477)
    return [m(x + r, y), l(x + w - r, y), c(x + w - b, y, x + w, y + b, x + w, y + r),
            l(x + w, y + h - r), c(x + w, y + h - b, x + w - b, y + h, x + w - r, y + h),
            l(x + r, y + h), c(x + b, y + h, x, y + h - b, x, y + h - r),
            l(x, y + r), c(x, y + b, x + b, y, x + r, y)]


def star(cx, cy, r):
    points = [(cx + r * math.cos(math.radians(90 + 144 * k)),
               cy + r * math.sin(math.radians(90 + 144 * k))) for k in range(5)]
    return [m(*points[0])] + [l(*p) for p in points[1:]] + [H]


def fill(path, colour, winding="nonzero", **attrs):
    return ("fill_path", dict(attrs, winding=winding, color=colour), path)


def stroke(path, width, colour, **attrs):
    return ("stroke_path", dict(attrs, linewidth=width, color=colour), path)


GRAY0, RGB_RED, RGB_GREEN, RGB_BLUE = (0,), (1, 0, 0), (0, 1, 0), (0, 0, 1)
LINE_XS = (20, 110, 200, 290)
SEPARATION = "Separation(DeviceRGB,Brand Orange)"
ORANGE_RGB, SKY_RGB = (1, .5, 0), (0, 128 / 255, 1)
ORANGE_BYTES = (1, 128 / 255, 0)
CMYK_GOLDEN = (0, .2, .6, 0)
ROW = (20, 95, 170, 245, 320)

# Page -> the drawing elements of mupdf's trace in order: (element, attributes, path). An
# attribute of None must be absent; numbers are compared with a tolerance.
TRACE = {
    18: [stroke([m(20, 250), l(120, 250), l(120, 190)], 10, GRAY0, colorspace="DeviceGray"),
         fill([m(150, 200), l(250, 200), l(200, 280), H], RGB_RED),
         fill([m(20, 20), c(20, 120, 120, 120, 120, 20), H], RGB_BLUE),
         fill([m(150, 20), c(150, 20, 250, 20, 250, 120), H], RGB_GREEN),  # v
         fill([m(280, 20), c(380, 20, 380, 120, 380, 120), H], (1, 1, 0))],  # y
    19: [fill(circle(80, 200, 50), RGB_RED),
         stroke(arc(180, 150, 380, 250, 0, 360), 4, RGB_BLUE),
         fill(arc(30, 20, 130, 120, 0, 90) + [l(80, 70), H], RGB_GREEN),
         stroke(arc(180, 20, 280, 120, 90, -270), 6, GRAY0)],
    20: [fill(rect(20, 180, 100, 80), (.5,)),
         fill(rect(220, 260, -80, -80), RGB_RED),
         fill(round_rect(250, 180, 120, 80, 25), RGB_BLUE),
         stroke(round_rect(180, 120, -160, -100, 20) + [H], 4, GRAY0),
         fill(rect(220, 30, 150, 80), (1, 1, 0)),
         stroke(rect(220, 30, 150, 80), 6, GRAY0)],
    21: [("clip_path", {"winding": "nonzero"}, circle(100, 150, 60)),
         fill(rect(0, 0, 200, 300), RGB_RED),
         ("clip_path", {"winding": "eofill"}, rect(220, 50, 160, 200) + rect(260, 90, 80, 120)),
         fill(rect(200, 0, 200, 300), RGB_BLUE),
         fill(rect(180, 270, 20, 20), RGB_GREEN)],
    22: [fill(star(100, 170, 80), (.3,)),
         fill(star(300, 170, 80), (.3,), "eofill"),
         fill(circle(100, 45, 35) + circle(100, 45, 20) + [H], (.3,)),
         stroke(circle(100, 45, 35) + circle(100, 45, 20) + [H], 2, RGB_RED),
         fill(circle(300, 45, 35) + circle(300, 45, 20) + [H], (.3,), "eofill"),
         stroke(circle(300, 45, 35) + circle(300, 45, 20) + [H], 2, RGB_RED)],
    23: [stroke([m(20, y), l(180, y)], w, GRAY0, linecap="0,0,0")
         for w, y in ((1, 260), (4, 245), (8, 230), (12, 205))] +
        [stroke([m(220, y), l(300, y)], 16, GRAY0, linecap=cap)
         for cap, y in (("0,0,0", 260), ("1,1,1", 225), ("2,2,2", 190))] +
        [stroke([m(x, 40), l(x + 30, 100), l(x + 60, 40)], 14, GRAY0, linejoin=join,
                miterlimit=limit)
         for x, join, limit in zip(LINE_XS, ("0", "1", "2", "0"), (10, 10, 10, 1.5))],
    24: [stroke([m(20, y), l(380, y)], 6, GRAY0, dash=dash, dash_phase=phase, linecap=cap)
         for y, dash, phase, cap in ((220, (20,), (0,), "0,0,0"), (180, (30, 10), (0,), "0,0,0"),
                                     (140, (30, 10), (15,), "0,0,0"), (100, (0, 12), (0,), "1,1,1"),
                                     (260, None, None, "0,0,0"), (60, None, None, "0,0,0"))],
    25: [fill(rect(ROW[0], 230, 60, 60), (.25,), colorspace="DeviceGray"),
         fill(rect(ROW[1], 230, 60, 60), (.25,), colorspace="DeviceGray"),
         fill(rect(ROW[2], 230, 60, 60), ORANGE_RGB, colorspace="DeviceRGB"),
         fill(rect(ROW[3], 230, 60, 60), SKY_RGB, colorspace="DeviceRGB"),
         fill(rect(ROW[4], 230, 60, 60), SKY_RGB, colorspace="DeviceRGB")] +
        [fill(rect(x, 150, 60, 60), CMYK_GOLDEN, colorspace="DeviceCMYK") for x in ROW[:3]] +
        [fill(rect(x, 150, 60, 60), (.5,), colorspace=SEPARATION) for x in ROW[3:]] +
        [stroke(rect(x + 10, 80, 40, 40), 8, colour, colorspace=space)
         for x, colour, space in zip(ROW, ((.25,), SKY_RGB, CMYK_GOLDEN, (.5,)),
                                     ("DeviceGray", "DeviceRGB", "DeviceCMYK", SEPARATION))] +
        [fill(rect(ROW[4], 70, 60, 60), GRAY0, colorspace="DeviceGray"),
         ("clip_stroke_path", {}, [m(50, 35), l(350, 35)]),
         ("fill_shade", {"type": "linear", "pattern_matrix": (300, 0, 0, 1, 50, 0)}, [])],
    26: [fill(rect(20, 160, 80, 80), RGB_BLUE, transform=(1, 0, 0, -1, 200, 300)),
         fill(rect(20, 20, 80, 80), RGB_GREEN, transform=(.5, 0, 0, -.5, 200, 300)),
         fill(rect(120, 20, 60, 60), RGB_BLUE, transform=(1, 0, 0, -1, 200, 300)),
         fill(rect(20, 160, 80, 80), RGB_RED, transform=(1, 0, 0, -1, 0, 300), alpha=None),
         fill(rect(120, 160, 60, 60), RGB_RED, transform=(1, 0, 0, -1, 0, 300), alpha=None),
         stroke([m(20, 120), l(180, 120)], 1, GRAY0, alpha=None)],
    # The card through each placement, clipped to its box.
    34: [entry for placement in ((1, 0, 0, -1, 40, 150), (1.5, 0, 0, -1.5, 200, 280))
         for entry in (
             ("clip_path", {"winding": "nonzero", "transform": placement}, rect(0, 0, 100, 80)),
             fill(rect(0, 0, 100, 80), (1, 1, 0), transform=placement),
             stroke(rect(0, 0, 100, 80), 6, GRAY0, transform=placement),
             fill(rect(20, 20, 30, 30), (1,), colorspace=SEPARATION, transform=placement),
             fill(circle(75, 40, 15), RGB_BLUE, transform=placement))],
    # Background, border; background, the two sides; the four sides and their corner
    # triangles; background, the top and the left.
    35: [fill(rect(20, 170, 160, 110), (1, 1, 0)),
         stroke(rect(20, 170, 160, 110), 6, RGB_BLUE),
         fill(rect(220, 170, 160, 110), (.8,), colorspace="DeviceGray"),
         stroke([m(380, 170), l(380, 280), m(220, 170), l(220, 280)], 8, GRAY0),
         stroke([m(20, 130), l(180, 130)], 20, RGB_RED, linecap="0,0,0", linejoin="0"),
         stroke([m(180, 26), l(20, 26)], 12, RGB_BLUE),
         stroke([m(172, 140), l(172, 32)], 16, RGB_RED),
         fill([m(180, 20), l(180, 32), l(164, 32)], RGB_RED),
         stroke([m(35, 120), l(35, 32)], 30, RGB_GREEN),
         fill([m(20, 140), l(20, 120), l(50, 120)], RGB_GREEN),
         fill([m(20, 20), l(20, 32), l(50, 32)], RGB_GREEN),
         fill(rect(220, 20, 160, 120), SKY_RGB),
         stroke([m(220, 135), l(380, 135)], 10, ORANGE_BYTES),
         stroke([m(225, 140), l(225, 20)], 10, ORANGE_BYTES)],
    # One tile of 40 every 50 from 20 20 over the rectangle, the cell drawn once in it.
    36: [("clip_path", {"winding": "nonzero"}, rect(20, 20, 360, 260)),
         ("tile", {"view": (0, 0, 40, 40), "xstep": 50, "ystep": 50,
                   "transform": (1, 0, 0, -1, 20, 280)}, []),
         fill(rect(0, 0, 20, 20), RGB_RED, transform=(1, 0, 0, -1, 20, 280)),
         fill(circle(30, 30, 8), RGB_BLUE, transform=(1, 0, 0, -1, 20, 280))],
    # Each band clipped, its tile of 20 every 20 and 30, the cross in the colour given; the
    # line's squares of 5 every 10 in blue.
    37: [entry for y, colour, space in ((200, (128 / 255,) * 3, "DeviceRGB"),
                                         (110, RGB_GREEN, "DeviceRGB"), (20, (.5,), SEPARATION))
         for entry in (
             ("clip_path", {"winding": "nonzero"}, rect(20, y, 260, 80)),
             ("tile", {"view": (0, 0, 20, 20), "xstep": 20, "ystep": 30}, []),
             fill(rect(4, 8, 12, 4) + rect(8, 4, 4, 12), colour, colorspace=space))] +
        [("clip_stroke_path", {}, [m(340, 20), l(340, 280)]),
         ("tile", {"view": (0, 0, 5, 5), "xstep": 10, "ystep": 10}, []),
         fill(rect(0, 0, 5, 5), RGB_BLUE)],
}

DRAWING = ("fill_path", "stroke_path", "clip_path", "clip_stroke_path", "fill_shade", "tile")
SEGMENT_ATTRIBUTES = {"moveto": ("x", "y"), "lineto": ("x", "y"), "closepath": (),
                      "curveto": ("x1", "y1", "x2", "y2", "x3", "y3")}


def traced(pdf, page):
    """(element, attributes, path) of each drawing element of the page in mupdf's trace."""
    r = run(["mutool", "trace", pdf, str(page)])
    assert r.returncode == 0 and r.stderr == b"", r.stderr
    root = ET.fromstring(r.stdout)
    found = []
    for element in root.iter():
        if element.tag in DRAWING:
            path = [(seg.tag,) + tuple(float(seg.get(k)) for k in SEGMENT_ATTRIBUTES[seg.tag])
                    for seg in element if seg.tag in SEGMENT_ATTRIBUTES]
            found.append((element.tag, dict(element.attrib), path))
    return found


def numbers(text):
    return tuple(float(v) for v in re.split(r"[ ,]+", text.strip()))


class ResourceWalk:
    """Walks the pages' resources in qpdf's JSON: every name a content stream uses is in its
    resources, and every resource resolves to an object of its kind, down to the functions."""

    # The pages whose content names resources (the others draw paths in device colours).
    NAMING_PAGES = set(range(1, 18)) | set(range(25, 35)) | {36, 37}

    # Operator -> the resource category of the name before it.
    OPERATORS = {b"sh": "/Shading", b"gs": "/ExtGState", b"Do": "/XObject", b"cs": "/ColorSpace",
                 b"CS": "/ColorSpace", b"scn": "/Pattern", b"SCN": "/Pattern", b"Tf": "/Font"}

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
        for number, kid in enumerate(kids, 1):
            page, _ = self.resolve(kid)
            self.case.assertEqual(page["/Type"], "/Page")
            _, content = self.resolve(page["/Contents"])
            self.content(base64.b64decode(content["data"]), page["/Resources"],
                         number in self.NAMING_PAGES)

    def content(self, data, resources_value, names_some=False):
        resources, _ = self.resolve(resources_value)
        # Strings first, so that nothing in them reads as a name or an operator.
        data = re.sub(rb"\((?:\\.|[^\\()])*\)", b" ", data)
        tokens = re.findall(rb"/[^\s/\[\]()<>{}%]+|[A-Za-z]+\*?|[-+.\d]+", data)
        used = 0
        for i, token in enumerate(tokens):
            category = self.OPERATORS.get(token)
            # Tf takes the font's name and the size.
            back = 2 if token == b"Tf" else 1
            previous = tokens[i - back] if i >= back else b""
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
         "/ColorSpace": self.colour_space, "/Pattern": self.pattern,
         "/Font": self.font}[category](value, stream)

    def font(self, d, stream):
        # The text font: a TrueType subset of code page 1252 with its widths and program.
        self.case.assertEqual((d.get("/Type"), d.get("/Subtype")), ("/Font", "/TrueType"), d)
        self.case.assertRegex(d["/BaseFont"], r"^/[A-Z]{6}\+DejaVuSans$")
        self.case.assertEqual(d.get("/Encoding"), "/WinAnsiEncoding")
        widths, _ = self.resolve(d["/Widths"])
        self.case.assertEqual(len(widths), d["/LastChar"] - d["/FirstChar"] + 1)
        descriptor, _ = self.resolve(d["/FontDescriptor"])
        _, program = self.resolve(descriptor["/FontFile2"])
        self.case.assertIsNotNone(program)

    def shading(self, d, stream):
        self.case.assertIn(d.get("/ShadingType"), (1, 2, 3))
        self.colour_space(*self.resolve(d["/ColorSpace"]))
        self.function(d["/Function"])
        coords = {1: 0, 2: 4, 3: 6}[d["/ShadingType"]]
        if coords:
            self.case.assertEqual(len(d["/Coords"]), coords)

    def pattern(self, d, stream):
        self.case.assertIn(d.get("/PatternType"), (1, 2))
        if d["/PatternType"] == 2:
            self.shading(*self.resolve(d["/Shading"]))
            return
        # A tiling pattern: a stream of its cell, whose content names its own resources.
        self.case.assertIsNotNone(stream, "a tiling pattern is a stream")
        self.case.assertEqual(d.get("/TilingType"), 1)
        self.case.assertIn(d.get("/PaintType"), (1, 2))
        self.case.assertEqual(len(d["/BBox"]), 4)
        self.case.assertTrue(d["/XStep"] != 0 and d["/YStep"] != 0, d)
        self.content(base64.b64decode(stream["data"]), d["/Resources"])

    def gstate(self, d, stream):
        self.case.assertIsInstance(d, dict)
        self.case.assertTrue(set(d) <= {"/Type", "/OP", "/op", "/OPM", "/CA", "/ca", "/AIS",
                                        "/TK", "/BM", "/SM", "/SA"}, d)

    def xobject(self, d, stream):
        self.case.assertIsNotNone(stream, "an XObject is a stream")
        if d.get("/Subtype") == "/Image":
            self.case.assertIn(d.get("/ColorSpace"), ("/DeviceRGB", "/DeviceGray"))
            self.case.assertEqual(d.get("/BitsPerComponent"), 8)
            size = d["/Width"] * d["/Height"] * (3 if d["/ColorSpace"] == "/DeviceRGB" else 1)
            self.case.assertEqual(len(base64.b64decode(stream["data"])), size)
            return
        self.case.assertEqual(d.get("/Subtype"), "/Form")
        self.case.assertEqual(len(d["/BBox"]), 4)
        if "/Group" in d:
            group, _ = self.resolve(d["/Group"])
            self.case.assertEqual(group.get("/S"), "/Transparency")
        self.content(base64.b64decode(stream["data"]), d["/Resources"])

    def colour_space(self, value, stream):
        if value in ("/DeviceRGB", "/DeviceGray", "/DeviceCMYK"):
            return
        self.case.assertIsInstance(value, list)
        if value[0] == "/Pattern":
            # An uncoloured tiling pattern's space: its base is a device or spot colour space.
            self.case.assertEqual(len(value), 2)
            self.colour_space(*self.resolve(value[1]))
            return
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
