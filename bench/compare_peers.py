#!/usr/bin/python3
"""Public comparison of the module with the tools users measure it against.

Makes a corpus at run time from Debian's documentation PDFs (every PDF under /usr/share/doc,
gzipped or not) with Ghostscript: 300 dpi bilevel TIFFs (CCITT Group 4 and LZW) and 200 dpi
colour JPEGs, one file per page. Then, in one run on this machine, it converts batches of 50, 500
and 2,000 pages (the corpus repeated as needed):
  - through ToPDF in lua5.1 with the built qel_PDF.so: plain, AES-256 and PDF/A; and plain
    twice more through bench/host_exec, which starts lua5.1 as a host's process: once with the
    host's cancel semaphore created (never posted), as a real host runs its conversions, once
    without it;
  - with tiff2pdf after tiffcp (the pages joined into one multi-page TIFF first), the TIFFs;
  - with tiffcp -c g4 of the multi-page TIFF: libtiff's own re-encoding of the same pages in
    one process, the reference of the TIFF batches;
  - with img2pdf;
  - with cat into one file, the input/output floor.
It prints the best wall time of the runs, pages per second, the ratio of ToPDF to each peer and
the peak resident memory (/usr/bin/time -v), checks that the images of the smallest TIFF batches
(Group 4 pages embedded as they are, LZW pages encoded again) are their sources' pixels as
libtiff reads them, with pdfimages, then checks the targets (the cancel semaphore's by the median
of the ratios of the two host runs, which run side by side in each round). --cores n runs every
tool on the first n processors only (taskset), as on a machine of n cores.

    bench/compare_peers.py [--module build/release/qel_PDF.so] [--work build/bench]
                           [--host-exec build/release/bench/host_exec]
                           [--pages 50,500,2000] [--sets jpeg,g4,lzw] [--runs 3]
                           [--corpus-pages 400] [--cores n]

The corpus is kept in the work folder and made again only when its settings change. Needs the
Debian packages ghostscript, lua5.1, libtiff-tools, img2pdf, poppler-utils, time and
icc-profiles-free.
"""

import argparse
import gzip
import json
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ICC_RGB = "/usr/share/color/icc/sRGB.icc"
TIME = "/usr/bin/time"

SETS = {
    # name: (Ghostscript device, resolution, file suffix)
    "jpeg": ("jpeg", 200, ".jpg"),
    "g4": ("tiffg4", 300, ".tif"),
    "lzw": ("tifflzw", 300, ".tif"),
}

AES256 = ["secure", "AESV3 (AES256 SHA256)", "user", "owner", "2", "4", "1", "1"]
PLAIN_SECURE = ["secure", "", "", "", "", "", "", ""]

LUA_DRIVER = r"""
local module, list, dest, mode, icc = ...
local register = assert(package.loadlib(module, "register_in_engine"))
local failures = {}
function CallBack(text)
  if string.find(text, ":FAIL", 1, true) then failures[#failures + 1] = text end
end
register()
local sources = {}
for line in io.lines(list) do sources[#sources + 1] = line end
local pdfa = {"pdfa", ""}
local secure = {"secure", "", "", "", "", "", "", ""}
if mode == "aes256" then
  secure = {"secure", "AESV3 (AES256 SHA256)", "user", "owner", "2", "4", "1", "1"}
elseif mode == "pdfa" then
  pdfa = {"pdfa", icc}
end
local ok = ToPDF(dest, sources, pdfa, secure, "bench", "scan", "corpus")
if not ok or #failures > 0 then
  io.stderr:write("ToPDF failed: ", table.concat(failures, "; "), "\n")
  os.exit(1)
end
"""


def fail(text):
    sys.stderr.write("compare_peers: " + text + "\n")
    sys.exit(1)


def need(tool):
    path = shutil.which(tool)
    if path is None:
        fail("%s is missing (Debian packages: ghostscript lua5.1 libtiff-tools img2pdf time)"
             % tool)
    return path


# ------------------------------------------------------------------------------------------
# Corpus


def documentation_pdfs():
    found = []
    for folder, _, files in os.walk("/usr/share/doc"):
        for name in files:
            if name.endswith(".pdf") or name.endswith(".pdf.gz"):
                found.append(os.path.join(folder, name))
    return sorted(found)


def make_corpus(work, corpus_pages):
    sources = documentation_pdfs()
    if not sources:
        fail("no PDF under /usr/share/doc: install a package that ships one, e.g. valgrind")
    settings = {"pages": corpus_pages, "sources": sources, "sets": SETS}
    stamp = os.path.join(work, "corpus.json")
    if os.path.exists(stamp):
        with open(stamp) as f:
            if json.load(f) == json.loads(json.dumps(settings)):
                return load_corpus(work)
    shutil.rmtree(os.path.join(work, "corpus"), ignore_errors=True)
    unpacked = os.path.join(work, "corpus", "pdf")
    os.makedirs(unpacked)
    for name in SETS:
        os.makedirs(os.path.join(work, "corpus", name))
    counts = {name: 0 for name in SETS}
    with tempfile.TemporaryDirectory(dir=work) as scratch:
        for index, source in enumerate(sources):
            if min(counts.values()) >= corpus_pages:
                break
            pdf = os.path.join(unpacked, "%02d.pdf" % index)
            opener = gzip.open if source.endswith(".gz") else open
            try:
                with opener(source, "rb") as src, open(pdf, "wb") as dst:
                    shutil.copyfileobj(src, dst)
            except OSError:
                continue
            for name, (device, dpi, suffix) in SETS.items():
                left = corpus_pages - counts[name]
                if left <= 0:
                    continue
                pattern = os.path.join(scratch, "p%05d" + suffix)
                run = subprocess.run(
                    ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device,
                     "-r%d" % dpi, "-dFirstPage=1", "-dLastPage=%d" % left,
                     "-sOutputFile=" + pattern, pdf], capture_output=True)
                pages = sorted(os.listdir(scratch))
                if run.returncode != 0:
                    # A document Ghostscript cannot render whole gives what it rendered.
                    sys.stderr.write("note: gs failed on %s\n" % source)
                for page in pages:
                    counts[name] += 1
                    os.replace(os.path.join(scratch, page),
                               os.path.join(work, "corpus", name,
                                            "%05d%s" % (counts[name], suffix)))
    if min(counts.values()) == 0:
        fail("Ghostscript rendered no page")
    with open(stamp, "w") as f:
        json.dump(settings, f)
    return load_corpus(work)


def load_corpus(work):
    corpus = {}
    for name in SETS:
        folder = os.path.join(work, "corpus", name)
        corpus[name] = [os.path.join(folder, f) for f in sorted(os.listdir(folder))]
    return corpus


def decoded_size(path):
    """Bytes of the page decoded: rows times row bytes (TIFF) or pixels times components
    (JPEG)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\xff\xd8":
        pos = 2
        while pos + 4 <= len(data):
            if data[pos] != 0xFF:
                pos += 1
                continue
            marker = data[pos + 1]
            if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7 or marker == 0xFF:
                pos += 1 if marker == 0xFF else 2
                continue
            length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
            if marker in (0xC0, 0xC1, 0xC2):
                height, width, comps = struct.unpack(">HHB", data[pos + 5:pos + 10])
                return width * height * comps
            pos += 2 + length
        return 0
    order = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(order + "I", data[4:8])[0]
    count = struct.unpack(order + "H", data[ifd:ifd + 2])[0]
    tags = {}
    for i in range(count):
        entry = data[ifd + 2 + 12 * i:ifd + 14 + 12 * i]
        tag, kind = struct.unpack(order + "HH", entry[:4])
        value = struct.unpack(order + ("H" if kind == 3 else "I"), entry[8:10 if kind == 3 else 12])[0]
        tags[tag] = value
    width, height = tags.get(256, 0), tags.get(257, 0)
    bits, samples = tags.get(258, 1), tags.get(277, 1)
    return (width * bits * samples + 7) // 8 * height


# ------------------------------------------------------------------------------------------
# Runs


class Result:
    def __init__(self):
        self.seconds = None
        # Every run's seconds, one a round.
        self.times = []
        self.rss_kib = 0
        self.error = None


def measure(argv, stdout=None, env=None):
    """Wall seconds and peak resident KiB of one run; raises on failure."""
    with tempfile.NamedTemporaryFile("w+", suffix=".time") as report:
        out = open(stdout, "wb") if stdout else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            run = subprocess.run([TIME, "-v", "-o", report.name] + argv, stdout=out,
                                 stderr=subprocess.PIPE, env=env)
            seconds = time.perf_counter() - start
        finally:
            if stdout:
                out.close()
        if run.returncode != 0:
            raise RuntimeError("%s failed: %s" % (os.path.basename(argv[0]),
                                                  run.stderr.decode(errors="replace")[-300:]))
        text = report.read()
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    return seconds, int(match.group(1)) if match else 0


def keep_best(result, argv, stdout, outputs):
    # Every tool starts alike: its output files are gone (so that no tool pays for truncating
    # a large file, which ext4 answers with a flush when the file is closed), and nothing from
    # an earlier run is still being written back.
    for path in outputs:
        if os.path.lexists(path):
            os.unlink(path)
    os.sync()
    try:
        seconds, rss = measure(argv, stdout)
    except RuntimeError as e:
        result.error = str(e)
        return
    result.times.append(seconds)
    if result.seconds is None or seconds < result.seconds:
        result.seconds = seconds
    result.rss_kib = max(result.rss_kib, rss)


def pinned(args, argv):
    """The command on the first args.cores processors, or as it is."""
    if not args.cores:
        return argv
    return ["taskset", "-c", "0-%d" % (args.cores - 1)] + argv


def page_workers(args, pages):
    """The page workers of a ToPDF conversion: one less than the processors it may run on."""
    cores = args.cores or len(os.sched_getaffinity(0))
    return max(0, min(cores - 1, pages))


def batch(corpus_set, pages):
    return [corpus_set[i % len(corpus_set)] for i in range(pages)]


def run_all(args, corpus):
    lua = need("lua5.1")
    for tool in ("gs", "tiffcp", "tiff2pdf", "img2pdf", "cat", "pdfimages", "taskset"):
        need(tool)
    if not os.path.exists(TIME):
        fail("/usr/bin/time is missing (Debian package time)")
    out = os.path.join(args.work, "out")
    os.makedirs(out, exist_ok=True)
    driver = os.path.join(args.work, "topdf.lua")
    with open(driver, "w") as f:
        f.write(LUA_DRIVER)

    results, pixels = {}, {}
    for set_name in args.sets:
        for pages in args.pages:
            files = batch(corpus[set_name], pages)
            listing = os.path.join(out, "%s-%d.list" % (set_name, pages))
            with open(listing, "w") as f:
                f.write("\n".join(files) + "\n")
            # name: (command, file its standard output goes to, files it writes)
            tools = {}
            for mode in ("plain", "aes256", "pdfa"):
                dest = os.path.join(out, "topdf-%s.pdf" % mode)
                tools["ToPDF " + mode] = ([lua, driver, args.module, listing, dest, mode,
                                           ICC_RGB], None, [dest])
            for name, flag in (("ToPDF host, no event", []),
                               ("ToPDF host, event", ["--cancel-event"])):
                dest = os.path.join(out, "topdf-host.pdf")
                tools[name] = ([args.host_exec] + flag + [lua, driver, args.module, listing, dest,
                                                          "plain", ICC_RGB], None, [dest])
            img = os.path.join(out, "img2pdf.pdf")
            tools["img2pdf"] = (["img2pdf", "-o", img] + files, None, [img])
            cat = os.path.join(out, "cat.bin")
            tools["cat"] = (["cat"] + files, cat, [cat])
            if set_name != "jpeg":
                prepared = os.path.join(out, "multi.tif")
                if os.path.exists(prepared):
                    os.unlink(prepared)
                subprocess.run(["tiffcp"] + files + [prepared], check=True)
                g4 = os.path.join(out, "g4.tif")
                tools["tiffcp -c g4"] = (["tiffcp", "-c", "g4", prepared, g4], None, [g4])
                pdf = os.path.join(out, "tiff2pdf.pdf")
                tools["tiffcp + tiff2pdf"] = (["sh", "-c", 'tiffcp "$@" "$0.tif" && '
                                               'tiff2pdf -o "$0" "$0.tif"', pdf] + files, None,
                                              [pdf, pdf + ".tif"])
            row = {name: Result() for name in tools}
            for _ in range(args.runs):
                # Interleaved, so that a slower stretch of the machine hits every tool.
                for name, (argv, stdout, outputs) in tools.items():
                    keep_best(row[name], pinned(args, argv), stdout, outputs)
            results[(set_name, pages)] = row
            report_row(set_name, pages, row)
            if set_name != "jpeg" and pages == min(args.pages):
                dest = os.path.join(out, "topdf-plain.pdf")
                subprocess.run(pinned(args, [lua, driver, args.module, listing, dest, "plain",
                                             ICC_RGB]), check=True)
                pixels[set_name] = same_pixels(dest, files, out)
    return results, pixels


# ------------------------------------------------------------------------------------------
# Pixels


def uncompressed_rows(path, scratch):
    """(width, height, rows) of the first page of a bilevel TIFF as libtiff reads it: stored
    uncompressed by tiffcp, rows packed with 1 for black, padding bits cleared."""
    plain = os.path.join(scratch, "plain.tif")
    subprocess.run(["tiffcp", "-c", "none", "-f", "msb2lsb", "-r", "1000000", path + ",0",
                    plain], check=True, capture_output=True)
    with open(plain, "rb") as f:
        data = f.read()
    endian = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack_from(endian + "I", data, 4)
    (count,) = struct.unpack_from(endian + "H", data, ifd)
    tags = {}
    for i in range(count):
        tag, kind, n, _ = struct.unpack_from(endian + "HHII", data, ifd + 2 + 12 * i)
        if kind not in (3, 4):
            continue
        fmt, size = ("H", 2) if kind == 3 else ("I", 4)
        at = ifd + 2 + 12 * i + 8
        if n * size > 4:
            (at,) = struct.unpack_from(endian + "I", data, at)
        tags[tag] = list(struct.unpack_from(endian + fmt * n, data, at))
    width, height = tags[256][0], tags[257][0]
    pixels = b"".join(data[o:o + c] for o, c in zip(tags[273], tags[279]))
    return width, height, normalised_rows(width, height, pixels, invert=tags[262] == [1])


def normalised_rows(width, height, pixels, invert=False):
    row_bytes = (width + 7) // 8
    mask = (0xFF << (row_bytes * 8 - width)) & 0xFF
    rows = []
    for r in range(height):
        row = bytearray(pixels[r * row_bytes:(r + 1) * row_bytes])
        if invert:
            row = bytearray(b ^ 0xFF for b in row)
        row[-1] &= mask
        rows.append(bytes(row))
    return rows


def same_pixels(pdf, sources, work):
    """How many of the PDF's images, extracted by pdfimages, are their sources' pages pixel
    for pixel; and how many images there are."""
    with tempfile.TemporaryDirectory(dir=work) as scratch:
        subprocess.run(["pdfimages", pdf, os.path.join(scratch, "img")], check=True)
        images = sorted((f for f in os.listdir(scratch) if f.startswith("img-")),
                        key=lambda f: int(re.search(r"-(\d+)\.", f)[1]))
        same = 0
        for source, image in zip(sources, images):
            with open(os.path.join(scratch, image), "rb") as f:
                data = f.read()
            m = re.match(rb"P4\s+(\d+)\s+(\d+)\s", data)
            if not m:
                continue
            width, height = int(m.group(1)), int(m.group(2))
            shown = (width, height, normalised_rows(width, height, data[m.end():]))
            same += shown == uncompressed_rows(source, scratch)
        return same, len(images)


def report_row(set_name, pages, row):
    ours = row["ToPDF plain"].seconds
    print("\n%s, %d pages" % (set_name, pages))
    print("  %-20s %9s %9s %12s %11s" % ("tool", "seconds", "pages/s", "ToPDF/tool", "peak MiB"))
    for name, r in row.items():
        if r.seconds is None:
            print("  %-20s %s" % (name, r.error))
            continue
        ratio = "%.2f" % (ours / r.seconds) if ours else "-"
        print("  %-20s %9.3f %9.1f %12s %11.1f" % (name, r.seconds, pages / r.seconds, ratio,
                                                  r.rss_kib / 1024.0))
    sys.stdout.flush()


def check_targets(args, corpus, results, pixels):
    print("\nTargets")
    verdicts = []

    def verdict(text, ok):
        verdicts.append(ok)
        print("  %-4s %s" % ("ok" if ok else "MISS", text))

    for set_name, (same, images) in sorted(pixels.items()):
        way = "embedded as they are" if set_name == "g4" else "encoded again"
        verdict("%s %d: %d of %d images (%s) are their sources' pixels" %
                (set_name, min(args.pages), same, images, way),
                same == images == min(args.pages))
    largest_batch = max(args.pages)

    for (set_name, pages), row in sorted(results.items()):
        plain, aes = row["ToPDF plain"].seconds, row["ToPDF aes256"].seconds
        if plain is None:
            continue
        event, no_event = row["ToPDF host, event"], row["ToPDF host, no event"]
        if event.seconds and no_event.seconds:
            # The two run one after the other in each round: the median of the rounds' ratios
            # holds less of the machine's other work than the ratio of the best times.
            if len(event.times) == len(no_event.times):
                ratio = statistics.median(e / n for e, n in zip(event.times, no_event.times))
            else:
                ratio = event.seconds / no_event.seconds
            verdict("%s %d: with the cancel semaphore %.3f s, without %.3f s (best times); "
                    "%+.1f%% run by run (median, at most 2%%)" %
                    (set_name, pages, event.seconds, no_event.seconds, 100 * (ratio - 1)),
                    ratio <= 1.02)
        if set_name == "jpeg":
            cat, img = row["cat"].seconds, row["img2pdf"].seconds
            if cat:
                verdict("%s %d: ToPDF %.2f x cat (at most 1.5)" % (set_name, pages, plain / cat),
                        plain <= 1.5 * cat)
            if img:
                verdict("%s %d: ToPDF %.2f x img2pdf (at most 0.25)" % (set_name, pages,
                                                                       plain / img),
                        plain <= 0.25 * img)
            if aes:
                verdict("%s %d: AES-256 adds %.0f%% (at most 50%%)" %
                        (set_name, pages, 100 * (aes / plain - 1)), aes <= 1.5 * plain)
        else:
            ref, img = row["tiffcp -c g4"].seconds, row["img2pdf"].seconds
            if ref:
                extra = " (img2pdf, no re-encoding: %.2f)" % (plain / img) if img else ""
                verdict("%s %d: ToPDF %.2f x tiffcp -c g4 (at most 1.2)%s" %
                        (set_name, pages, plain / ref, extra), plain <= 1.2 * ref)
            # The largest batch: Group 4 pages at img2pdf's speed, LZW pages at twice libtiff's,
            # in the clear and with AES-256.
            for mode, seconds in (("plain", plain), ("AES-256", aes)):
                if pages != largest_batch or not seconds:
                    continue
                if set_name == "g4" and img:
                    verdict("%s %d: ToPDF %s %.2f x img2pdf (at most 1)" %
                            (set_name, pages, mode, seconds / img), seconds <= img)
                if set_name == "lzw" and ref:
                    verdict("%s %d: ToPDF %s %.2f x tiffcp -c g4 (at most 0.5)" %
                            (set_name, pages, mode, seconds / ref), seconds <= 0.5 * ref)
    for set_name in args.sets:
        largest = max(decoded_size(p) for p in corpus[set_name])
        # A JPEG page is never decoded; a TIFF page is, by each of the page workers.
        pages_in_hand = 2 if set_name == "jpeg" else page_workers(args, max(args.pages)) + 2
        bound = 16 * 1024 * 1024 + pages_in_hand * largest
        for mode in ("plain", "aes256", "pdfa"):
            rss = {p: results[(set_name, p)]["ToPDF " + mode].rss_kib * 1024
                   for p in args.pages if results[(set_name, p)]["ToPDF " + mode].seconds}
            if not rss:
                continue
            low, high = min(args.pages), max(args.pages)
            if low in rss and high in rss and low != high:
                growth = rss[high] / rss[low] - 1
                verdict("%s %s: peak memory %d -> %d pages grows %.1f%% (at most 10%%)" %
                        (set_name, mode, low, high, 100 * growth), growth <= 0.10)
            verdict("%s %s: peak memory %.1f MiB (at most 16 MiB + %d x %.1f MiB = %.1f MiB)" %
                    (set_name, mode, max(rss.values()) / 2**20, pages_in_hand, largest / 2**20,
                     bound / 2**20), max(rss.values()) <= bound)
    return all(verdicts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--module", default=os.path.join(ROOT, "build", "release", "qel_PDF.so"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--host-exec", default=None,
                        help="bench/host_exec of the build (default: beside the module)")
    parser.add_argument("--pages", default="50,500,2000")
    parser.add_argument("--sets", default="jpeg,g4,lzw")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--corpus-pages", type=int, default=400)
    parser.add_argument("--cores", type=int, default=0,
                        help="run every tool on the first n processors (default: all)")
    args = parser.parse_args()
    args.pages = [int(p) for p in args.pages.split(",")]
    args.sets = [s for s in args.sets.split(",")]
    for s in args.sets:
        if s not in SETS:
            fail("unknown set %s (jpeg, g4, lzw)" % s)
    args.module = os.path.abspath(args.module)
    if not os.path.exists(args.module):
        fail("no module at %s: build it first" % args.module)
    if args.host_exec is None:
        args.host_exec = os.path.join(os.path.dirname(args.module), "bench", "host_exec")
    args.host_exec = os.path.abspath(args.host_exec)
    if not os.path.exists(args.host_exec):
        fail("no host_exec at %s: build the benchmarks first" % args.host_exec)
    os.makedirs(args.work, exist_ok=True)
    need("gs")
    corpus = make_corpus(args.work, args.corpus_pages)
    print("corpus: %s" % ", ".join("%d %s pages" % (len(v), k) for k, v in corpus.items()))
    print("processors: %s; ToPDF's page workers: %d" %
          (args.cores or len(os.sched_getaffinity(0)), page_workers(args, max(args.pages))))
    results, pixels = run_all(args, corpus)
    sys.exit(0 if check_targets(args, corpus, results, pixels) else 3)


if __name__ == "__main__":
    main()
