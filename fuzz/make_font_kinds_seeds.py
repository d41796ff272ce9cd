#!/usr/bin/python3
"""Writes the seeds of FontKinds_fuzzer into corpus/font_kinds/: AFM files cut from
fonts-urw-base35's (a text font with kerning pairs, a symbol font, one with a long header),
and the font files of TTF_fuzzer's seeds (kerning and composites, a CFF font, a CJK font, a
symbol font, a collection, CFF fonts with charsets of their own), each behind the target's option byte (see FontKinds_fuzzer.cpp).
Run make_ttf_seeds.py first; needs the packages of scripts/setup-deps.sh."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "font_kinds")
TTF_SEEDS = os.path.join(HERE, "corpus", "ttf")
URW = "/usr/share/fonts/type1/urw-base35/"

AFM, PDFA, SUBSET, OTHER, COLLECTION = 1, 2, 4, 8, 16


def cut_afm(name, characters, pairs):
    """The header, the first characters and kerning pairs of an AFM file, its sections kept."""
    with open(URW + name + ".afm", encoding="latin-1") as f:
        lines = f.read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("StartCharMetrics"))
    end = next(i for i, l in enumerate(lines) if l.startswith("EndCharMetrics"))
    out = lines[:start] + ["StartCharMetrics %d" % characters]
    out += lines[start + 1:min(end, start + 1 + characters)] + ["EndCharMetrics"]
    kpx = [l for l in lines[end:] if l.startswith("KPX")][:pairs]
    if kpx:
        out += ["StartKernData", "StartKernPairs %d" % len(kpx)] + kpx
        out += ["EndKernPairs", "EndKernData"]
    out.append("EndFontMetrics")
    return ("\n".join(out) + "\n").encode("latin-1")


def write(name, options, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes([options]) + data)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("afm_sans_kerning", AFM | SUBSET, cut_afm("NimbusSans-Regular", 60, 40))
    write("afm_symbol", AFM | OTHER, cut_afm("StandardSymbolsPS", 30, 0))
    write("afm_roman_whole", AFM, cut_afm("NimbusRoman-Italic", 12, 5))
    # The TrueType seeds carry five option bytes of their own.
    for seed, options in [("dejavu_kern_composites.ttf", SUBSET),
                          ("dejavu_kern_composites.ttf", PDFA),
                          ("nimbus_cff.otf", PDFA | SUBSET),
                          ("droid_cjk_format12.ttf", SUBSET | OTHER),
                          ("symbol_font.ttf", SUBSET),
                          ("two_faces.ttc", COLLECTION | (1 << 5) | PDFA),
                          # CFF fonts whose codes take their charset's names.
                          ("cff_charset_format1.otf", OTHER),
                          ("cff_charset_format0.otf", PDFA | SUBSET)]:
        with open(os.path.join(TTF_SEEDS, seed), "rb") as f:
            font = f.read()[5:]
        label = "%s_%d" % (os.path.splitext(seed)[0], options)
        write(label, options, font)


if __name__ == "__main__":
    main()
