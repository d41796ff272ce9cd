#!/usr/bin/python3
"""The TrueType subsetter beside hb-subset and fontTools' pyftsubset, in one run.

For each font (by default DejaVuSans.ttf and DroidSansFallbackFull.ttf) it takes a
200-character text (Latin prose from a Debian licence text for a Latin font, common CJK
characters the font maps for a CJK font), and subsets the font to the glyphs of that text:
  - bench/subset_driver (the whole font parsed, the glyphs of the text through the cmap, their
    components and glyph 0 kept under their own ids, with cmap, head, hhea, hmtx, maxp, loca,
    glyf and the hinting tables cvt, fpgm and prep);
  - hb-subset and pyftsubset on the same glyph ids (--gids), hinting kept, glyph 0's outline
    kept, the same tables kept (every other table of the font dropped), each twice: with the
    glyphs renumbered (their default) and with --retain-gids (the same ids as ours).
Every run is a whole process; it prints the best wall time of the runs, the output size and the
size of the glyph data (glyf) of each, and then checks the targets: no slower than hb-subset,
at least 10 times faster than pyftsubset, at most 10% larger than hb-subset's output with the
same hinting kept. Every output is loaded by fontTools with its checksums checked.

    bench/compare_subsetters.py [--driver build/release/bench/subset_driver] [--runs 10]
                                [--work build/bench/subset] [FONT ...]

Needs the Debian packages libharfbuzz-bin (hb-subset) and fonttools (pyftsubset).
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import time

from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONTS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"]
PROSE = "/usr/share/common-licenses/GPL-3"
KEPT = ["cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"]
LENGTH = 200


def fail(text):
    sys.stderr.write("compare_subsetters: " + text + "\n")
    sys.exit(1)


def need(tool):
    path = shutil.which(tool)
    if path is None:
        fail("%s is missing (scripts/setup-deps.sh installs it)" % tool)
    return path


def sample_text(font):
    """200 characters the font maps: prose for a Latin font, CJK ideographs for a CJK one."""
    cmap = font.getBestCmap()
    cjk = [c for c in sorted(cmap) if 0x4E00 <= c <= 0x9FFF]
    if len(cjk) > 1000:
        rng = random.Random(200)
        return "".join(chr(rng.choice(cjk[:7000])) for _ in range(LENGTH))
    with open(PROSE, encoding="utf-8") as f:
        prose = " ".join(f.read().split())
    start = prose.index("The GNU General Public License is a free")
    text = prose[start:start + LENGTH]
    assert all(ord(c) in cmap for c in text)
    return text


def glyph_ids(font, text):
    order = font.getGlyphOrder()
    gid = {name: i for i, name in enumerate(order)}
    cmap = font.getBestCmap()
    return sorted({gid[cmap[ord(c)]] for c in text})


def run_best(argv, output, runs):
    best = None
    for _ in range(runs):
        # Every tool writes a new file: truncating an old one costs the file system more.
        if os.path.lexists(output):
            os.unlink(output)
        start = time.perf_counter()
        r = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        if r.returncode != 0:
            fail("%s failed: %s" % (os.path.basename(argv[0]), r.stderr.decode()[-400:]))
        best = seconds if best is None else min(best, seconds)
    return best


def check_output(path):
    """fontTools loads every table, checksums checked; the size of glyf."""
    font = TTFont(path, checkChecksums=2)
    for tag in font.keys():
        font[tag]
    return font.reader.tables["glyf"].length, sorted(font.reader.keys())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--driver",
                        default=os.path.join(ROOT, "build", "release", "bench", "subset_driver"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "bench", "subset"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("fonts", nargs="*", default=FONTS)
    args = parser.parse_args()
    if not os.path.exists(args.driver):
        fail("no driver at %s: build it first" % args.driver)
    hb = need("hb-subset")
    pyft = need("pyftsubset")
    os.makedirs(args.work, exist_ok=True)

    verdicts = []

    def verdict(text, ok):
        verdicts.append(ok)
        print("  %-4s %s" % ("ok" if ok else "MISS", text))

    for path in args.fonts:
        font = TTFont(path)
        name = os.path.splitext(os.path.basename(path))[0]
        text = sample_text(font)
        text_file = os.path.join(args.work, name + ".txt")
        with open(text_file, "w", encoding="utf-8") as f:
            f.write(text)
        gids = ",".join(str(g) for g in glyph_ids(font, text))
        dropped = ",".join(t for t in font.reader.keys() if t not in KEPT)
        out = lambda tool: os.path.join(args.work, "%s.%s.ttf" % (name, tool))
        tools = {
            "subset_driver": [args.driver, path, text_file, out("ours")],
            "hb-subset": [hb, "--font-file=" + path, "--gids=" + gids, "--notdef-outline",
                          "--drop-tables=" + dropped, "--output-file=" + out("hb")],
            "hb-subset --retain-gids": [hb, "--font-file=" + path, "--gids=" + gids,
                                        "--notdef-outline", "--retain-gids",
                                        "--drop-tables=" + dropped,
                                        "--output-file=" + out("hb-retain")],
            "pyftsubset": [pyft, path, "--gids=" + gids, "--notdef-outline",
                           "--layout-features=", "--drop-tables+=" + dropped,
                           "--output-file=" + out("pyft")],
            "pyftsubset --retain-gids": [pyft, path, "--gids=" + gids, "--notdef-outline",
                                         "--retain-gids", "--layout-features=",
                                         "--drop-tables+=" + dropped,
                                         "--output-file=" + out("pyft-retain")],
        }
        outputs = {"subset_driver": out("ours"), "hb-subset": out("hb"),
                   "hb-subset --retain-gids": out("hb-retain"), "pyftsubset": out("pyft"),
                   "pyftsubset --retain-gids": out("pyft-retain")}
        seconds = {tool: None for tool in tools}
        # Interleaved, so that a slower stretch of the machine hits every tool; pyftsubset
        # (a Python process) gets fewer runs.
        for k in range(args.runs):
            for tool, argv in tools.items():
                if tool.startswith("pyftsubset") and k >= max(1, args.runs // 4):
                    continue
                s = run_best(argv, outputs[tool], 1)
                seconds[tool] = s if seconds[tool] is None else min(seconds[tool], s)

        print("\n%s (%d glyphs of %d, %d characters, %d KiB font)" %
              (name, gids.count(",") + 1, len(font.getGlyphOrder()), len(text),
               os.path.getsize(path) // 1024))
        print("  %-26s %9s %11s %10s %10s  %s" % ("tool", "ms", "ours/tool", "bytes", "glyf",
                                                 "tables"))
        sizes = {}
        for tool in tools:
            glyf, tags = check_output(outputs[tool])
            sizes[tool] = os.path.getsize(outputs[tool])
            print("  %-26s %9.2f %11.2f %10d %10d  %d" % (
                tool, 1000 * seconds[tool], seconds["subset_driver"] / seconds[tool],
                sizes[tool], glyf, len(tags)))
        ours = seconds["subset_driver"]
        verdict("%s: %.2f ms, hb-subset %.2f ms (no slower)" %
                (name, 1000 * ours, 1000 * seconds["hb-subset"]), ours <= seconds["hb-subset"])
        verdict("%s: %.1f x faster than pyftsubset (at least 10)" %
                (name, seconds["pyftsubset"] / ours), seconds["pyftsubset"] >= 10 * ours)
        for tool in ("hb-subset", "hb-subset --retain-gids"):
            verdict("%s: %.2f x the size of %s's (at most 1.10)" %
                    (name, sizes["subset_driver"] / sizes[tool], tool),
                    sizes["subset_driver"] <= 1.10 * sizes[tool])
        sys.stdout.flush()
    sys.exit(0 if all(verdicts) else 3)


if __name__ == "__main__":
    main()
