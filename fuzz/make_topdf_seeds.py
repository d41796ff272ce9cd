#!/usr/bin/python3
"""Writes the seeds of ToPDF_fuzzer into corpus/to_pdf/: script calls in the target's small
program form (see ToPDF_fuzzer.cpp), from well-formed conversions to every bad argument."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DICTIONARY = [
    "scan.tif", "photo.jpg", "gray.icc", "picture.gif", "empty.jpg", "soi.jpg", "cut.tif",
    "folder.tif", "fifo.jpg", "missing.tif", "out.pdf", "secure", "pdfa", "",
    "AESV3 (AES256 SHA256)", "AESV2 (AES128 RC4 MD5)", "V2 (RC4 MD5)", "1", "2", "4",
    "user", "owner", "\xC3\x28.pdf", "300", "-1", "large.jpg"]
FUNCTIONS = ["ToPDF", "SetPDFDocumentSize", "CreatePdfDoc", "AddImage", "ClosePdfDoc"]


def nil():
    return b"\x00"


def boolean(b):
    return bytes([1, 1 if b else 0])


def number(d):
    return b"\x02" + struct.pack("<d", d)


def word(name):
    return bytes([4, DICTIONARY.index(name)])


def text(s):
    raw = s.encode("utf-8", "surrogateescape") if isinstance(s, str) else s
    return bytes([5, len(raw)]) + raw


def table(*values, keys=None):
    out = bytes([6, len(values)])
    for i, v in enumerate(values):
        out += v + bytes([2 if keys is None else keys[i]])
    return out


def call(function, *values):
    return bytes([FUNCTIONS.index(function), len(values)]) + b"".join(values)


def plain():
    return table(word("secure"), *[word("")] * 7)


def aes256():
    return table(word("secure"), word("AESV3 (AES256 SHA256)"), word("user"), word("owner"),
                 word("2"), word("4"), word("1"), word("1"))


def nopdfa():
    return table(word("pdfa"), word(""))


def topdf(dest, sources, pdfa=None, secure=None, *texts):
    return call("ToPDF", dest, table(*sources), pdfa or nopdfa(), secure or plain(), *texts)


SEEDS = {
    "plain": b"\x80" + topdf(word("out.pdf"), [word("scan.tif"), word("photo.jpg")]),
    "texts": b"\x80" + topdf(word("out.pdf"), [word("photo.jpg")], None, None,
                             text("author"), text("key, words"), text("subject")),
    "aes256_pdfa": b"\x80" + topdf(word("out.pdf"), [word("scan.tif")],
                                   table(word("pdfa"), word("gray.icc")), aes256()),
    "rc4_numbers": b"\x80" + topdf(word("out.pdf"), [word("scan.tif")], None,
                                   table(word("secure"), word("V2 (RC4 MD5)"), number(7),
                                         word("owner"), number(1), number(2), word("1"),
                                         word("1"))),
    "sized": b"\x80" + call("SetPDFDocumentSize", word("300"), text("400"))
             + topdf(word("out.pdf"), [word("photo.jpg")]),
    "bad_sources": b"\x80" + topdf(word("out.pdf"), [word("empty.jpg"), word("soi.jpg")])
                   + topdf(word("out.pdf"), [word("folder.tif")])
                   + topdf(word("out.pdf"), [word("fifo.jpg"), word("cut.tif")])
                   + topdf(word("out.pdf"), [word("missing.tif"), word("picture.gif")]),
    "large_pages_every_method": b"\x80"
                                + topdf(word("out.pdf"), [word("large.jpg"), word("scan.tif"),
                                                          word("large.jpg"), word("photo.jpg"),
                                                          word("large.jpg")], None, aes256())
                                + topdf(word("out.pdf"), [word("large.jpg"), word("large.jpg")],
                                        None, table(word("secure"),
                                                    word("AESV2 (AES128 RC4 MD5)"),
                                                    word("user"), word("owner"), word("1"),
                                                    word("2"), word("4"), word("1")))
                                + topdf(word("out.pdf"), [word("large.jpg"), word("cut.tif"),
                                                          word("large.jpg")], None,
                                        table(word("secure"), word("V2 (RC4 MD5)"),
                                              word("user"), word("owner"), word("1"),
                                              word("2"), word("4"), word("1"))),
    "destination_is_source": b"\x80" + topdf(word("scan.tif"), [word("scan.tif")]),
    "bad_destinations": b"\x80" + topdf(word("folder.tif"), [word("photo.jpg")])
                        + topdf(word("\xC3\x28.pdf"), [word("photo.jpg")])
                        + topdf(text("missing_dir_x"), [word("photo.jpg")]),
    "wrong_kinds": b"\xC0" + call("ToPDF", nil(), boolean(True), number(float("nan")),
                                  b"\x07", b"\x08", table(table(nil()))),
    "documents": b"\x80"
                 + call("CreatePdfDoc", word("out.pdf"), nopdfa(), plain(), number(0), number(0))
                 + call("AddImage", word("out.pdf"), word("scan.tif"))
                 + call("AddImage", word("out.pdf"), word("soi.jpg"))
                 + call("ClosePdfDoc", word("out.pdf"), text("a"), text("k"), text("s")),
    "document_errors": b"\x80"
                       + call("CreatePdfDoc", word("out.pdf"), table(word("pdfa")), plain(),
                              number(300), number(400))
                       + call("AddImage", word("missing.tif"), word("photo.jpg"))
                       + call("ClosePdfDoc", word("out.pdf")),
}

if __name__ == "__main__":
    folder = os.path.join(HERE, "corpus", "to_pdf")
    os.makedirs(folder, exist_ok=True)
    for name, program in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(program)
