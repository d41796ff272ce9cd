#!/usr/bin/python3
"""Writes the seeds of TTF_fuzzer into corpus/ttf/: small fonts cut from Debian's fonts with
fontTools' subsetter (kerning, composites, short and long loca, a CFF font, a CJK font with a
format 12 cmap, a collection of two faces), and small CFF fonts built with fontTools whose
charsets take formats 0, 1 and 2 and the predefined ISOAdobe charset, whole and as bare CFF
programs; each behind the target's five option bytes (see TTF_fuzzer.cpp). Needs the
packages of scripts/setup-deps.sh."""

import io
import os
import struct

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTCollection, TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "ttf")
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NOTO_MONO = "/usr/share/fonts/truetype/noto/NotoMono-Regular.ttf"
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
NIMBUS = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"

KEEP_CMAP, KEEP_NAMES, COLLECTION, BARE_CFF = 8, 16, 4, 32


def cut(path, text, long_loca=False):
    options = subset.Options()
    options.legacy_kern = True
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6]
    options.name_languages = [0x409, 0]
    options.notdef_outline = True
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "FFTM", "MATH", "gasp"]
    font = TTFont(path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    if long_loca and "head" in font:
        font["head"].indexToLocFormat = 1
    return font


def add_cmap(font, platform, encoding, fmt, mapping):
    """A cmap subtable of the format besides those the font has."""
    table = CmapSubtable.newSubtable(fmt)
    table.platformID, table.platEncID, table.language = platform, encoding, 0
    table.cmap = dict(mapping)
    font["cmap"].tables.append(table)
    return font


def cff_font(names):
    """An OpenType font with CFF outlines of the glyph names (each a square), mapped from
    U+0041 on; fontTools picks the charset format that is shortest for the names."""
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({0x41 + i: n for i, n in enumerate(names[1:])})
    charstrings = {}
    for name in names:
        pen = T2CharStringPen(500, None)
        pen.moveTo((0, 0))
        pen.lineTo((400, 0))
        pen.lineTo((400, 600))
        pen.closePath()
        charstrings[name] = pen.getCharString()
    builder.setupCFF("Seed-Regular", {"FullName": "Seed Regular"}, charstrings, {})
    builder.setupHorizontalMetrics({n: (500, 0) for n in names})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Seed", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    return builder.font


def data(font):
    out = io.BytesIO()
    font.save(out, reorderTables=True)
    return out.getvalue()


def write(name, options, glyphs, font_bytes):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(struct.pack(">BHH", options, *glyphs) + font_bytes)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("dejavu_kern_composites.ttf", KEEP_CMAP, (3, 9),
          data(cut(DEJAVU, "AVATAR Wave fié ÅÉÑ", long_loca=True)))
    noto = cut(NOTO_MONO, "Mono 0123 ä")
    add_cmap(noto, 1, 0, 6, {c: g for c, g in noto.getBestCmap().items() if c < 256})
    write("noto_mono_short_loca_mac.ttf", KEEP_CMAP | KEEP_NAMES, (1, 2), data(noto))
    droid = cut(DROID, "中文字体 A")
    add_cmap(droid, 3, 10, 12, droid.getBestCmap())
    write("droid_cjk_format12.ttf", KEEP_CMAP, (2, 4), data(droid))
    # A symbol font: its codes under U+F0xx in a (3,0) subtable, and a Macintosh one.
    symbol = cut(DEJAVU, "Symbol!")
    best = symbol.getBestCmap()
    symbol["cmap"].tables = []
    add_cmap(symbol, 1, 0, 0, {c: g for c, g in best.items() if c < 256})
    add_cmap(symbol, 3, 0, 4, {0xF000 + c: g for c, g in best.items() if c < 256})
    write("symbol_font.ttf", KEEP_CMAP, (0, 5), data(symbol))
    write("nimbus_cff.otf", 0, (1, 2), data(cut(NIMBUS, "Nimbus")))
    # Charsets: scattered names (format 0), runs below 256 (format 1), a long run (format 2),
    # the first ISOAdobe names (the predefined charset 0).
    for label, names in [
            ("format0", [".notdef", "A", "afii10017", "B.alt", "Z", "zero"]),
            ("format1", [".notdef"] + ["uni%04X" % (0x410 + i) for i in range(40)]),
            ("format2", [".notdef"] + ["g%d" % i for i in range(300)]),
            ("isoadobe", [".notdef", "space", "exclam", "quotedbl"])]:
        font_bytes = data(cff_font(names))
        write("cff_charset_%s.otf" % label, 0, (1, 2), font_bytes)
        write("cff_charset_%s.cff" % label, BARE_CFF, (0, 0),
              TTFont(io.BytesIO(font_bytes)).reader["CFF "])
    collection = TTCollection()
    collection.fonts = [cut(DEJAVU, "Face one"), cut(NOTO_MONO, "Face two")]
    out = io.BytesIO()
    collection.save(out)
    write("two_faces.ttc", COLLECTION | 1, (1, 3), out.getvalue())
    write("two_faces_first.ttc", COLLECTION | KEEP_CMAP, (2, 2), out.getvalue())


if __name__ == "__main__":
    main()
