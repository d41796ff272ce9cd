#!/usr/bin/python3
"""The encryption of existing PDF files beside qpdf --encrypt.

Makes two classic-table PDFs at run time from Debian's documentation PDFs (every PDF under
/usr/share/doc, gzipped or not): a text document of 1,000 pages (the documents joined by qpdf,
repeated as needed) and a document of about 100 MB (their pages rendered by Ghostscript as
200 dpi colour JPEGs and joined by img2pdf), both written by qpdf with
--object-streams=disable --compress-streams=y. Then, in one run on this machine, each is
encrypted to AES-256 by bench/reencrypt_driver (the facade's encryptExistingFile: the reader,
the whole-document writer and the security handler) and by qpdf --encrypt, and copied by cat
(the input/output floor). It prints the best wall time of the runs and the peak resident memory
(/usr/bin/time -v) side by side, then checks the targets: no slower than qpdf, peak memory no
higher.

    bench/compare_reencrypt.py [--driver build/release/bench/reencrypt_driver]
                               [--work build/bench] [--runs 3] [--megabytes 100]

The two files are kept in the work folder and made again only when their settings change.
Needs the Debian packages qpdf, ghostscript, img2pdf and time.
"""

import argparse
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile

# The corpus search and the measured runs are the public comparison's own.
from compare_peers import TIME, Result, documentation_pdfs, keep_best

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
USER, OWNER = "user", "owner"
PAGES = 1000


def fail(text):
    sys.stderr.write("compare_reencrypt: " + text + "\n")
    sys.exit(1)


def need(tool):
    path = shutil.which(tool)
    if path is None:
        fail("%s is missing (Debian packages: qpdf ghostscript img2pdf time)" % tool)
    return path


def run(argv):
    r = subprocess.run(argv, capture_output=True)
    if r.returncode not in (0, 3):  # qpdf: 3 is warnings
        fail("%s failed: %s" % (argv[0], (r.stdout + r.stderr).decode(errors="replace")[-400:]))
    return r


def pages_of(path):
    return int(run(["qpdf", "--show-npages", path]).stdout)


# ------------------------------------------------------------------------------------------
# Files


def make_files(work, megabytes):
    sources = documentation_pdfs()
    if not sources:
        fail("no PDF under /usr/share/doc: install a package that ships one, e.g. valgrind")
    settings = {"sources": sources, "pages": PAGES, "megabytes": megabytes, "version": 1}
    folder = os.path.join(work, "reencrypt")
    stamp = os.path.join(folder, "files.json")
    text_pdf = os.path.join(folder, "pages%d.pdf" % PAGES)
    image_pdf = os.path.join(folder, "mb%d.pdf" % megabytes)
    if os.path.exists(stamp):
        with open(stamp) as f:
            if json.load(f) == json.loads(json.dumps(settings)):
                return text_pdf, image_pdf
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with tempfile.TemporaryDirectory(dir=work) as scratch:
        docs = []
        for index, source in enumerate(sources):
            pdf = os.path.join(scratch, "%02d.pdf" % index)
            opener = gzip.open if source.endswith(".gz") else open
            with opener(source, "rb") as src, open(pdf, "wb") as dst:
                shutil.copyfileobj(src, dst)
            docs.append(pdf)

        # The documents joined, repeated until there are enough pages, then cut to the count.
        joined, total = [], 0
        while total < PAGES:
            for pdf in docs:
                joined.append(pdf)
                total += pages_of(pdf)
                if total >= PAGES:
                    break
        whole = os.path.join(scratch, "whole.pdf")
        run(["qpdf", "--empty", "--pages"] + joined + ["--", whole])
        run(["qpdf", "--object-streams=disable", "--compress-streams=y", "--empty", "--pages",
             whole, "1-%d" % PAGES, "--", text_pdf])

        # Pages rendered as JPEGs until they make the size asked for.
        jpegs, size = [], 0
        target = megabytes * 1000 * 1000
        for pdf in docs * 8:
            if size >= target:
                break
            pattern = os.path.join(scratch, "j%03d_%%04d.jpg" % len(jpegs))
            subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=jpeg",
                            "-r200", "-dJPEGQ=90", "-dLastPage=80", "-sOutputFile=" + pattern,
                            pdf], capture_output=True)
            for name in sorted(os.listdir(scratch)):
                path = os.path.join(scratch, name)
                if name.endswith(".jpg") and path not in jpegs and size < target:
                    jpegs.append(path)
                    size += os.path.getsize(path)
        if not jpegs:
            fail("Ghostscript rendered no page")
        images = os.path.join(scratch, "images.pdf")
        run(["img2pdf", "-o", images] + jpegs)
        run(["qpdf", "--object-streams=disable", "--compress-streams=y", images, image_pdf])
    with open(stamp, "w") as f:
        json.dump(settings, f)
    return text_pdf, image_pdf


# ------------------------------------------------------------------------------------------
# Runs


def run_all(args, files):
    results = {}
    for source in files:
        base = source[:-4]
        ours_out = base + "Encrypted.pdf"
        qpdf_out = base + "-qpdf.pdf"
        cat_out = base + "-cat.bin"
        # name: (command, file its standard output goes to, files it writes)
        tools = {
            "reencrypt_driver": ([args.driver, "--method", "aes256", "--user", USER, "--owner",
                                  OWNER, source], None, [ours_out]),
            "qpdf --encrypt": (["qpdf", "--encrypt", USER, OWNER, "256", "--", source, qpdf_out],
                               None, [qpdf_out]),
            "cat": (["cat", source], cat_out, [cat_out]),
        }
        row = {name: Result() for name in tools}
        for _ in range(args.runs):
            # Interleaved, so that a slower stretch of the machine hits every tool.
            for name, (argv, stdout, outputs) in tools.items():
                keep_best(row[name], argv, stdout, outputs)
        # The new file is what it should be.
        check = subprocess.run(["qpdf", "--check", "--password=" + USER, ours_out],
                               capture_output=True)
        if check.returncode != 0:
            row["reencrypt_driver"].error = "qpdf --check fails on the new file"
        results[source] = row
        report_row(source, row)
    return results


def report_row(source, row):
    pages = pages_of(source)
    print("\n%s: %d pages, %.1f MB" % (os.path.basename(source), pages,
                                       os.path.getsize(source) / 1e6))
    print("  %-18s %9s %9s %11s" % ("tool", "seconds", "pages/s", "peak MiB"))
    for name, r in row.items():
        if r.seconds is None or r.error:
            print("  %-18s %s" % (name, r.error))
            continue
        print("  %-18s %9.3f %9.1f %11.1f" % (name, r.seconds, pages / r.seconds,
                                             r.rss_kib / 1024.0))
    ours, qpdf = row["reencrypt_driver"], row["qpdf --encrypt"]
    if ours.seconds and qpdf.seconds:
        print("  reencrypt_driver / qpdf: time %.2f, peak memory %.2f"
              % (ours.seconds / qpdf.seconds, ours.rss_kib / max(qpdf.rss_kib, 1)))
    sys.stdout.flush()


def check_targets(results):
    print("\nTargets")
    verdicts = []

    def verdict(text, ok):
        verdicts.append(ok)
        print("  %-4s %s" % ("ok" if ok else "MISS", text))

    for source, row in results.items():
        name = os.path.basename(source)
        ours, qpdf = row["reencrypt_driver"], row["qpdf --encrypt"]
        if ours.error or ours.seconds is None or qpdf.seconds is None:
            verdict("%s: %s" % (name, ours.error or qpdf.error), False)
            continue
        verdict("%s: %.3f s against qpdf's %.3f s (no slower)" % (name, ours.seconds,
                                                                 qpdf.seconds),
                ours.seconds <= qpdf.seconds)
        verdict("%s: peak %.1f MiB against qpdf's %.1f MiB (no higher)" %
                (name, ours.rss_kib / 1024.0, qpdf.rss_kib / 1024.0), ours.rss_kib <= qpdf.rss_kib)
    return all(verdicts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--driver",
                        default=os.path.join(ROOT, "build", "release", "bench", "reencrypt_driver"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--megabytes", type=int, default=100)
    args = parser.parse_args()
    args.driver = os.path.abspath(args.driver)
    if not os.path.exists(args.driver):
        fail("no driver at %s: build it first" % args.driver)
    for tool in ("qpdf", "gs", "img2pdf", "cat"):
        need(tool)
    if not os.path.exists(TIME):
        fail("/usr/bin/time is missing (Debian package time)")
    os.makedirs(args.work, exist_ok=True)
    files = make_files(args.work, args.megabytes)
    results = run_all(args, files)
    sys.exit(0 if check_targets(results) else 3)


if __name__ == "__main__":
    main()
