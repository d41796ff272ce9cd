"""Checks of encrypted documents with the real tools, for every test that writes one (the
engine's documents now, the script functions' documents later).

EncryptionAssertions.assertEncrypted(path, user, owner, revision, permissions, ...) runs
qpdf --check and --show-encryption, pdfinfo, Ghostscript and pdfimages with the user and the
owner password, decrypts the document with both, compares the images it gives back with the
sources (JPEG bytes, bilevel pixels), and makes sure that a wrong password and no password
are refused. Fixtures: make_jpeg and make_tiff draw a page with Ghostscript, and
bilevel_pixels gives the pixels that a Group 4 TIFF made by make_tiff holds.

Also a small reader of PDF dictionaries (literal and hexadecimal strings, names, numbers,
nested dictionaries) for the /Encrypt dictionary and the trailer's /ID, which the key tests
compare with qpdf's own output.
"""

import os
import re
import subprocess
import tempfile

# Ghostscript's new interpreter (10.0) cannot open documents of revision 5 at all (it crashes
# on qpdf's own); its previous interpreter reads them.
GS_LEGACY_FOR_R5 = ["-dNEWPDF=false"]

# Permission bits and the lines of qpdf --show-encryption that they allow (revision 3 on).
PERMISSION_LINES = [
    ("print low resolution", lambda p: p & 0x4),
    ("print high resolution", lambda p: p & 0x4 and p & 0x800),
    ("modify other", lambda p: p & 0x8),
    ("extract for any purpose", lambda p: p & 0x10),
    ("modify annotations", lambda p: p & 0x20),
    ("modify forms", lambda p: p & 0x100),
    ("extract for accessibility", lambda p: p & 0x200),
    ("modify document assembly", lambda p: p & 0x400),
]

METHODS = {3: "RC4", 4: "AESv2", 5: "AESv3"}
PDFINFO_ALGORITHMS = {3: "RC4", 4: "AES", 5: "AES-256"}


def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=kw.pop("timeout", 120), **kw)


def text(result):
    return (result.stdout + result.stderr).decode("utf-8", "replace")


def masked(p):
    """The permission value as the standard security handler writes it."""
    p = (p | 0xFFFFF0C0) & ~3 & 0xFFFFFFFF
    return p - (1 << 32) if p & 0x80000000 else p


# ---- fixtures ----

def _gs(device, out, width, height, dpi, program):
    r = run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device,
             "-r%d" % dpi, "-g%dx%d" % (width, height), "-sOutputFile=" + out, "-c", program])
    if r.returncode != 0:
        raise RuntimeError("Ghostscript failed: " + text(r))
    return out


def _drawing(seed):
    return ("0.%d setgray 10 10 %d 60 rectfill 0 setgray 5 setlinewidth 20 20 moveto %d 150 "
            "lineto stroke /Helvetica findfont 24 scalefont setfont 30 100 moveto (scan %d) show "
            "showpage" % (seed % 10, 80 + seed, 120 + seed, seed))


def make_jpeg(path, seed=0, width=300, height=200, dpi=72, gray=False):
    return _gs("jpeggray" if gray else "jpeg", path, width, height, dpi, _drawing(seed))


def make_tiff(path, seed=0, width=400, height=300, dpi=100):
    """A bilevel Group 4 TIFF."""
    return _gs("tiffg4", path, width, height, dpi, _drawing(seed))


def _pnm(data):
    """(magic, width, height, raster) of a binary PBM or PGM."""
    tokens, pos = [], 0
    need = 3 if data[:2] == b"P4" else 4
    while len(tokens) < need:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        token = re.match(rb"\S+", data[pos:]).group()
        tokens.append(token)
        pos += len(token)
    return tokens[0], int(tokens[1]), int(tokens[2]), data[pos + 1:]


def bilevel_pixels(seed=0, width=400, height=300, dpi=100):
    """The raster of make_tiff's page (PBM rows, 1 is black), drawn again by Ghostscript."""
    with tempfile.TemporaryDirectory() as d:
        out = _gs("pbmraw", os.path.join(d, "page.pbm"), width, height, dpi, _drawing(seed))
        with open(out, "rb") as f:
            return _pnm(f.read())[1:]


# ---- a small reader of PDF values ----

_DELIMS = b"()<>[]{}/% \t\r\n\f\0"
_ESCAPES = {ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}


def _skip(data, pos):
    while pos < len(data) and data[pos] in b" \t\r\n\f\0":
        pos += 1
    return pos


def parse_value(data, pos):
    """(value, end) of the PDF value at pos: bytes for strings, str "/Name" for names, int or
    float, bool, dict, list, or ("ref", number) for an indirect reference."""
    pos = _skip(data, pos)
    c = data[pos:pos + 1]
    if c == b"(":
        out, depth, pos = bytearray(), 1, pos + 1
        while True:
            b = data[pos]
            pos += 1
            if b == 0x5C:
                e = data[pos]
                pos += 1
                if e in _ESCAPES:
                    out.append(_ESCAPES[e])
                elif 0x30 <= e <= 0x37:
                    digits = bytes([e])
                    while len(digits) < 3 and 0x30 <= data[pos] <= 0x37:
                        digits += data[pos:pos + 1]
                        pos += 1
                    out.append(int(digits, 8) & 0xFF)
                elif e == 0x0A:
                    pass
                else:
                    out.append(e)
            elif b == 0x28:
                depth += 1
                out.append(b)
            elif b == 0x29:
                depth -= 1
                if depth == 0:
                    return bytes(out), pos
                out.append(b)
            else:
                out.append(b)
    if data[pos:pos + 2] == b"<<":
        d, pos = {}, pos + 2
        while True:
            pos = _skip(data, pos)
            if data[pos:pos + 2] == b">>":
                return d, pos + 2
            key, pos = parse_value(data, pos)
            d[key], pos = parse_value(data, pos)
    if c == b"<":
        end = data.index(b">", pos)
        digits = re.sub(rb"\s", b"", data[pos + 1:end])
        if len(digits) % 2:
            digits += b"0"
        return bytes.fromhex(digits.decode()), end + 1
    if c == b"[":
        items, pos = [], pos + 1
        while True:
            pos = _skip(data, pos)
            if data[pos:pos + 1] == b"]":
                return items, pos + 1
            item, pos = parse_value(data, pos)
            items.append(item)
    if c == b"/":
        end = pos + 1
        while end < len(data) and data[end] not in _DELIMS:
            end += 1
        return data[pos:end].decode("latin-1"), end
    m = re.match(rb"(-?\d+)\s+(\d+)\s+R(?![^" + re.escape(_DELIMS) + rb"])", data[pos:])
    if m:
        return ("ref", int(m.group(1))), pos + m.end()
    m = re.match(rb"[^" + re.escape(_DELIMS) + rb"]+", data[pos:])
    word = m.group().decode()
    end = pos + m.end()
    if word in ("true", "false"):
        return word == "true", end
    if word == "null":
        return None, end
    return (float(word) if "." in word else int(word)), end


def trailer(pdf):
    pos = pdf.rindex(b"trailer")
    return parse_value(pdf, pos + len(b"trailer"))[0]


def indirect_object(pdf, number):
    m = list(re.finditer(rb"(?<![0-9])%d 0 obj" % number, pdf))[-1]
    return parse_value(pdf, m.end())[0]


def encrypt_dictionary(pdf):
    """The /Encrypt dictionary and the first /ID element of a document without object
    streams."""
    t = trailer(pdf)
    enc = t["/Encrypt"]
    if isinstance(enc, tuple):
        enc = indirect_object(pdf, enc[1])
    return enc, t["/ID"][0]


# ---- the checks ----

class EncryptionAssertions:
    """Mixin for unittest.TestCase."""

    def assertToolsAccept(self, path, password, as_owner, revision, pages, method=None):
        q = run(["qpdf", "--check", "--password=" + password, path])
        self.assertEqual(q.returncode, 0, text(q))
        self.assertIn("No syntax or stream encoding errors found", text(q))
        self.assertNotIn("WARNING", text(q))
        i = run(["pdfinfo", "-opw" if as_owner else "-upw", password, path])
        self.assertEqual(i.returncode, 0, text(i))
        self.assertRegex(text(i), r"Pages:\s+%d\n" % pages)
        self.assertRegex(text(i), r"Encrypted:\s+yes \(.*algorithm:%s\)" %
                         re.escape(PDFINFO_ALGORITHMS[method or revision]))
        legacy = GS_LEGACY_FOR_R5 if revision == 5 else []
        g = run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw", "-r20",
                 "-sPDFPassword=" + password, "-sOutputFile=-"] + legacy + [path])
        self.assertEqual(g.returncode, 0, text(g))
        # Warnings of the legacy interpreter about itself only; nothing about the document.
        self.assertNotRegex(g.stderr.decode("utf-8", "replace"), r"(?i)error|password|decrypt")
        self.assertEqual(g.stdout.count(b"P5\n"), pages)
        return g.stdout

    def assertRefused(self, path, password):
        q = run(["qpdf", "--check", "--password=" + password, path])
        self.assertNotEqual(q.returncode, 0, text(q))
        self.assertIn("invalid password", text(q))
        i = run(["pdfinfo", "-upw", password, path])
        self.assertNotEqual(i.returncode, 0, text(i))
        self.assertIn("Incorrect password", text(i))

    def assertShowsEncryption(self, path, password, as_owner, revision, permissions, method=None):
        s = text(run(["qpdf", "--show-encryption", "--password=" + password, path]))
        self.assertIn("Supplied password is %s password\n" % ("owner" if as_owner else "user"), s)
        self.assertIn("R = %d\n" % revision, s)
        self.assertIn("P = %d\n" % masked(permissions), s)
        # qpdf names the methods of crypt filters, which revision 3 does not have.
        for what in ("stream", "string", "file") if revision >= 4 else ():
            self.assertIn("%s encryption method: %s\n" % (what, METHODS[method or revision]), s)
        for line, allowed in PERMISSION_LINES:
            self.assertIn("%s: %s\n" % (line, "allowed" if allowed(permissions) else "not allowed"),
                          s)

    def assertImagesBack(self, path, password, jpegs, bilevel):
        """Decrypts with the password and compares what pdfimages extracts, in page order:
        first the JPEG files' bytes, then the bilevel rasters (width, height, PBM rows)."""
        with tempfile.TemporaryDirectory() as d:
            plain = os.path.join(d, "plain.pdf")
            r = run(["qpdf", "--decrypt", "--password=" + password, path, plain])
            self.assertEqual(r.returncode, 0, text(r))
            with open(plain, "rb") as f:
                self.assertNotIn(b"/Encrypt", f.read())
            r = run(["pdfimages", "-j", plain, os.path.join(d, "img")])
            self.assertEqual(r.returncode, 0, text(r))
            names = sorted(n for n in os.listdir(d) if n.startswith("img-"))
            self.assertEqual(len(names), len(jpegs) + len(bilevel), names)
            for name, source in zip(names, jpegs):
                self.assertTrue(name.endswith(".jpg"), name)
                with open(os.path.join(d, name), "rb") as a, open(source, "rb") as b:
                    self.assertEqual(a.read(), b.read(), source)
            for name, (width, height, rows) in zip(names[len(jpegs):], bilevel):
                self.assertTrue(name.endswith(".pbm"), name)
                with open(os.path.join(d, name), "rb") as f:
                    magic, w, h, raster = _pnm(f.read())
                self.assertEqual((magic, w, h), (b"P4", width, height))
                self.assertEqual(raster, rows)

    def assertEncrypted(self, path, user, owner, revision, permissions, jpegs=(), bilevel=(),
                        method=None, blank_pages=0):
        """Every check of an encrypted document of len(jpegs) + len(bilevel) image pages and
        blank_pages pages without images, in that order. An empty
        owner password stands for the random one that nobody knows: the empty text then opens
        the document as its user only. method is the revision whose cipher the strings and
        streams use, when it is not the revision's own (revision 4 with RC4: 3)."""
        pages = len(jpegs) + len(bilevel) + blank_pages
        renders = []
        for password, as_owner in [(user, False)] + ([(owner, True)] if owner else []):
            renders.append(self.assertToolsAccept(path, password, as_owner, revision, pages,
                                                  method))
            self.assertShowsEncryption(path, password, as_owner, revision, permissions, method)
            self.assertImagesBack(path, password, jpegs, bilevel)
        self.assertEqual(renders[0], renders[-1])
        if user:
            self.assertRefused(path, "")
            self.assertRefused(path, user + "x")
            if owner:
                self.assertRefused(path, owner + "x")
