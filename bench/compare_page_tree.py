#!/usr/bin/python3
"""Documents of 100,000 pages through the page tree, beside qpdf writing the same pages.

bench/page_tree_driver writes a document of that many pages (page i has the media box
[i 0 i+200 200] and shows "Page i"), once as a balanced tree of ten kids a node and once with
every page under one node (--linear); each page is written as soon as it is made. In the same
run qpdf copies the balanced document's pages into a new file (qpdf --empty --pages), which
rebuilds the page tree of the same pages. It prints the best wall time of the runs and the peak
resident memory (/usr/bin/time -v) side by side, then checks every file: qpdf --check finds
nothing, qpdf counts the pages, pdfinfo -box shows every page's media box in page order, and
pdftotext -raw gives back the first and the last page's text.

    bench/compare_page_tree.py [--driver build/release/bench/page_tree_driver]
                               [--work build/bench/page_tree] [--pages 100000] [--runs 3]

Needs the Debian packages qpdf, poppler-utils and time.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

# The measured runs are the public comparison's own.
from compare_peers import TIME, Result, keep_best

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail(text):
    sys.stderr.write("compare_page_tree: " + text + "\n")
    sys.exit(1)


def need(tool):
    if shutil.which(tool) is None:
        fail("%s is missing (Debian packages: qpdf poppler-utils time)" % tool)


def checks(path, pages):
    """(text, ok) of every check of one file."""
    found = []
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    found.append(("qpdf --check", r.returncode == 0 and "WARNING" not in r.stdout + r.stderr))
    r = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True)
    found.append(("qpdf counts %d pages" % pages, r.stdout.strip() == str(pages)))
    r = subprocess.run(["pdfinfo", "-box", "-f", "1", "-l", str(pages), path],
                       capture_output=True, text=True)
    boxes = re.findall(r"^Page +(\d+) MediaBox: +([\d.]+) ", r.stdout, re.M)
    in_order = len(boxes) == pages and all(
        int(n) == i + 1 and float(x) == i + 1 for i, (n, x) in enumerate(boxes))
    found.append(("pdfinfo -box: every page in its place", in_order))
    for page in (1, pages):
        r = subprocess.run(["pdftotext", "-raw", "-f", str(page), "-l", str(page), path, "-"],
                           capture_output=True, text=True)
        found.append(("pdftotext -raw of page %d" % page,
                      r.stdout.strip() == "Page %d" % page))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--driver",
                        default=os.path.join(ROOT, "build", "release", "bench", "page_tree_driver"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "bench", "page_tree"))
    parser.add_argument("--pages", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    for tool in ("qpdf", "pdfinfo", "pdftotext"):
        need(tool)
    if not os.path.exists(TIME):
        fail("/usr/bin/time is missing (Debian package time)")
    if not os.path.exists(args.driver):
        fail("%s is missing: build the project first" % args.driver)
    os.makedirs(args.work, exist_ok=True)

    balanced = os.path.join(args.work, "balanced.pdf")
    linear = os.path.join(args.work, "linear.pdf")
    copy = os.path.join(args.work, "qpdf-copy.pdf")
    n = str(args.pages)
    tools = [
        ("page tree, balanced", [args.driver, "--pages", n, balanced], balanced),
        ("page tree, one node", [args.driver, "--linear", "--pages", n, linear], linear),
    ]
    results = {name: Result() for name, _, _ in tools}
    results["qpdf --pages copy"] = Result()
    for _ in range(args.runs):
        for name, argv, out in tools:
            keep_best(results[name], argv, None, [out])
        if os.path.exists(balanced):
            keep_best(results["qpdf --pages copy"],
                      ["qpdf", "--empty", "--pages", balanced, "--", copy], None, [copy])

    print("%d pages, best of %d runs" % (args.pages, args.runs))
    print("  %-22s %9s %9s %11s" % ("tool", "seconds", "pages/s", "peak MiB"))
    for name, r in results.items():
        if r.seconds is None:
            print("  %-22s %s" % (name, r.error))
        else:
            print("  %-22s %9.3f %9.0f %11.1f" % (name, r.seconds, args.pages / r.seconds,
                                                  r.rss_kib / 1024))

    print("\nChecks")
    verdicts = []
    for name, path in (("balanced", balanced), ("one node", linear)):
        if not os.path.exists(path):
            print("  MISS %s: not written" % name)
            verdicts.append(False)
            continue
        for text, ok in checks(path, args.pages):
            verdicts.append(ok)
            print("  %-4s %s: %s" % ("ok" if ok else "MISS", name, text))
    sys.exit(0 if all(verdicts) else 1)


if __name__ == "__main__":
    main()
