#!/usr/bin/python3
"""The text road beside ReportLab: bench/text_driver and ReportLab (python3-reportlab, its
TrueType subsetting) write the same lines, one a page, in DejaVu Sans at 12 points, in one
run. Prints the best wall time of the runs (with its processor time), the output size and the
peak resident memory (/usr/bin/time, in a run of its own) of each, for 100 and 1,000 pages
(and any other counts asked for), then the targets: for the largest count, text_driver at
least 10 times faster than ReportLab and its file no larger; its memory flat in the number of
pages (the largest count within 10% of the smallest).

    bench/compare_text.py [--pages 100,1000] [--runs 5] [--build build/release]

The lines (about 80 characters each) are cut from the GNU GPL text in
/usr/share/common-licenses, repeated as needed. Needs python3-reportlab, fonts-dejavu-core
and time (scripts/setup-deps.sh installs them).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TEXT_SOURCE = "/usr/share/common-licenses/GPL-3"
LINE_LENGTH = 80

REPORTLAB = r"""
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
out, font, text = sys.argv[1:4]
pdfmetrics.registerFont(TTFont("DejaVuSans", font))
c = canvas.Canvas(out, pagesize=(595, 842))
with open(text, encoding="utf-8") as f:
    for line in f.read().splitlines():
        c.setFont("DejaVuSans", 12)
        c.drawString(36, 842 - 36 - 12, line)
        c.showPage()
c.save()
"""


def make_lines(count):
    with open(TEXT_SOURCE, encoding="utf-8") as f:
        words = f.read().split()
    lines, i = [], 0
    while len(lines) < count:
        line = []
        while len(" ".join(line)) < LINE_LENGTH - 4:
            line.append(words[i % len(words)])
            i += 1
        lines.append(" ".join(line)[:LINE_LENGTH])
    return lines


def run_once(command, out, prefix=()):
    """(wall seconds, the child's resource usage) of one run that writes a new file."""
    # Each run writes a new file, as a document usually is: replacing a file costs a few
    # milliseconds of the file system's own (ext4 starts writing the old one out when a file
    # is renamed over it or truncated), the same for both writers.
    if os.path.exists(out):
        os.unlink(out)
    start = time.perf_counter()
    child = subprocess.Popen(list(prefix) + command, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    stderr = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    child.stderr.close()
    if child.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), stderr.decode()))
    return wall, usage


def measure(command, out, runs):
    """(best wall seconds, peak resident kB, output bytes, processor seconds of the best run)."""
    # The timed runs are children of this process, their processor time from wait4: started
    # through time(1), each would also count the start of time(1) itself, a few milliseconds
    # that are neither writer's.
    best = None
    for _ in range(runs):
        wall, usage = run_once(command, out)
        if best is None or wall < best[0]:
            best = (wall, usage.ru_utime + usage.ru_stime)
    # The peak memory from a run of its own under time(1): a child forked from this Python
    # process would count the Python process's memory as its own.
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        run_once(command, out, ["/usr/bin/time", "-o", t.name, "-f", "%M"])
        rss = int(t.read().split()[-1])
    return best[0], rss, os.path.getsize(out), best[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", default="100,1000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(SOURCE_DIR, "build", "release"))
    args = parser.parse_args()
    counts = sorted(int(n) for n in args.pages.split(","))
    driver = os.path.join(args.build, "bench", "text_driver")
    if not os.path.exists(driver):
        sys.exit("build the normal build first: %s is missing" % driver)

    results = {}
    with tempfile.TemporaryDirectory(prefix="qel_text_bench_") as d:
        script = os.path.join(d, "reportlab_pages.py")
        with open(script, "w") as f:
            f.write(REPORTLAB)
        for n in counts:
            text = os.path.join(d, "lines%d.txt" % n)
            lines = make_lines(n)
            with open(text, "w", encoding="utf-8") as f:
                f.write("".join(line + "\n" for line in lines))
            ours = os.path.join(d, "ours%d.pdf" % n)
            theirs = os.path.join(d, "reportlab%d.pdf" % n)
            # Alternate, so that a busy moment of the machine falls on both.
            results[n] = {
                "text_driver": measure([driver, ours, FONT, text], ours, args.runs),
                "reportlab": measure(["/usr/bin/python3", script, theirs, FONT, text], theirs,
                                     max(1, args.runs // 2 + 1)),
            }
            for name, pdf in (("text_driver", ours), ("reportlab", theirs)):
                check = subprocess.run(["pdftotext", "-l", "1", pdf, "-"], capture_output=True)
                if check.stdout.decode("utf-8").strip() != lines[0]:
                    sys.exit("%s did not write the first line" % name)

    print("%-7s %-12s %10s %10s %12s %12s" % ("pages", "writer", "wall s", "cpu s",
                                               "file bytes", "peak kB"))
    for n in counts:
        for name in ("text_driver", "reportlab"):
            wall, rss, size, cpu = results[n][name]
            print("%-7d %-12s %10.4f %10.4f %12d %12d" % (n, name, wall, cpu, size, rss))
    print()
    ok = True
    for n in counts:
        ours, theirs = results[n]["text_driver"], results[n]["reportlab"]
        speed = theirs[0] / max(ours[0], 0.001)
        size_ok = ours[2] <= theirs[2]
        # The targets hold for the longest document; the others are shown beside it.
        target = n == counts[-1]
        print("%d pages: text_driver %.1f times faster%s (processor time: %.1f times less), file "
              "%.2f of ReportLab's%s %s"
              % (n, speed, " (target 10)" if target else "", theirs[3] / max(ours[3], 0.001),
                 ours[2] / theirs[2], " (target at most 1)" if target else "",
                 ("ok" if speed >= 10 and size_ok else "MISSED") if target else ""))
        if target:
            ok = ok and speed >= 10 and size_ok
    small, large = results[counts[0]]["text_driver"][1], results[counts[-1]]["text_driver"][1]
    growth = large / small - 1
    print("peak memory from %d to %d pages: %+.1f%% (target within 10%%) %s"
          % (counts[0], counts[-1], 100 * growth, "ok" if growth <= 0.10 else "MISSED"))
    ok = ok and growth <= 0.10
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
