#!/usr/bin/python3
"""Writes the seeds of PdfReader_fuzzer into corpus/pdf_reader/: the hand-made files of the
reader's tests (tests/e2e/handmade_pdf.py), from whole documents (one section, a two-level
page tree with indirect lengths, incremental updates, hybrid files, pages under one large
inherited /Resources) to refused and damaged ones. Two seeds are kept as made once by tools:
img2pdf_linearized.pdf (img2pdf, a linearized file whose first section has /Prev) and
encrypted_rc4.pdf (bench/reencrypt_driver)."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import handmade_pdf  # noqa: E402

SEEDS = {
    "single.pdf": handmade_pdf.single(2),
    "two_level_tree.pdf": handmade_pdf.two_level_tree(),
    "incremental_update.pdf": handmade_pdf.incremental_update(),
    "hybrid.pdf": handmade_pdf.hybrid(),
    "hybrid_hidden_free.pdf": handmade_pdf.hybrid(hidden_free=True),
    "hybrid_object_stream.pdf": handmade_pdf.hybrid(stream_entries_type=2),
    "hybrid_compressed.pdf": handmade_pdf.hybrid(compress=True),
    "shared_resources.pdf": handmade_pdf.shared_resources(pages=40, fonts=40),
}
for name, data, _ in handmade_pdf.damaged():
    SEEDS["damaged_%s.pdf" % name] = data

if __name__ == "__main__":
    folder = os.path.join(HERE, "corpus", "pdf_reader")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
