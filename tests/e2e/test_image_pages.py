"""Image pages through ToPDF and pdfengine in the stock lua5.1, against libtiff's and poppler's
own reading of the same files: bilevel pages of every width from 1 to 64 pixels and the common
scan widths, in every codec (Group 4 in one strip and in many, Group 3 one- and
two-dimensional, LZW, PackBits, Deflate, uncompressed), both fill orders and both polarities,
pixel for pixel; BigTIFF sources;
the placement of very thin images; the reports of refused pages, which name the source and say
why; and documents in which no page could be written, which are not left behind."""

import concurrent.futures
import os
import re
import struct
import subprocess
import tempfile

import qelhost
import scans
from scans import PLAIN_PDFA, PLAIN_SECURE, ConversionTest, lua_list, lua_str
from test_topdf import to_pdf

WIDTHS = list(range(1, 65)) + list(range(1649, 1658)) + [2480, 2481, 2489, 4961]
HEIGHT = 21
ROWS_PER_STRIP = 8


def noise_rows(width, height, seed):
    """Packed rows (1 bits where the stored sample is 1) of sparse noise, as text is. Most rows,
    the last of the page among them, end in a 0 bit, which a fax decoder leaves unwritten along
    with the padding of the byte; every third row ends in a 1 bit."""
    x = seed * 2654435761 + 1
    rows = []
    for r in range(height):
        row = bytearray((width + 7) // 8)
        for i in range(width):
            x = (x * 1103515245 + 12345) & 0xFFFFFFFF
            last = i == width - 1
            bit = (r % 3 == 0 and r != height - 1) if last else (x >> 24) < 60
            if bit:
                row[i // 8] |= 0x80 >> (i % 8)
        rows.append(bytes(row))
    return rows


def tiff_entries(entries, offset_size):
    """(tag, type, count, value) entries as the body of an image file directory."""
    out = b""
    for tag, kind, count, value in sorted(entries):
        inline_short = kind == 3 and count == 1
        if offset_size == 4:
            out += struct.pack("<HHIHH" if inline_short else "<HHII", tag, kind, count,
                               *((value, 0) if inline_short else (value,)))
        else:
            out += struct.pack("<HHQHHI" if inline_short else "<HHQQ", tag, kind, count,
                               *((value, 0, 0) if inline_short else (value,)))
    return out


def tiff_file(width, height, rows, photometric, bits=1, samples=1,
              rows_per_strip=ROWS_PER_STRIP, big=False, colormap=None, orientation=None):
    """An uncompressed TIFF (little-endian; BigTIFF when big) of the packed rows at 300 dpi, in
    strips; colormap: the palette's 3 * 2**bits values."""
    offset_size = 8 if big else 4
    header = 16 if big else 8
    data = b""
    offsets, counts = [], []
    for first in range(0, height, rows_per_strip):
        strip = b"".join(rows[first:first + rows_per_strip])
        offsets.append(header + len(data))
        counts.append(len(strip))
        data += strip
    if len(data) % 2:
        data += b"\0"
    extra_at = header + len(data)
    long_kind = 16 if big else 4  # LONG8 in a BigTIFF
    extra = b""

    def array(values, fmt):
        nonlocal extra
        if len(values) * struct.calcsize(fmt) <= offset_size:
            return struct.unpack("<Q" if big else "<I",
                                 struct.pack("<%d%s" % (len(values), fmt), *values).ljust(
                                     offset_size, b"\0"))[0]
        at = extra_at + len(extra)
        extra += struct.pack("<%d%s" % (len(values), fmt), *values)
        return at

    offset_fmt = "Q" if big else "I"
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, 1),
               (262, 3, 1, photometric),
               (273, long_kind, len(offsets), array(offsets, offset_fmt)),
               (277, 3, 1, samples), (278, 4, 1, rows_per_strip),
               (279, long_kind, len(counts), array(counts, offset_fmt)),
               (282, 5, 1, array([300, 1], "I")), (283, 5, 1, array([300, 1], "I")),
               (296, 3, 1, 2)]
    if samples > 1:
        entries[2] = (258, 3, samples, array([bits] * samples, "H"))
    if colormap is not None:
        entries.append((320, 3, len(colormap), array(colormap, "H")))
    if orientation is not None:
        entries.append((274, 3, 1, orientation))
    ifd_at = extra_at + len(extra)
    if big:
        head = b"II+\0" + struct.pack("<HHQ", 8, 0, ifd_at)
        ifd = struct.pack("<Q", len(entries)) + tiff_entries(entries, 8) + struct.pack("<Q", 0)
    else:
        head = b"II*\0" + struct.pack("<I", ifd_at)
        ifd = struct.pack("<H", len(entries)) + tiff_entries(entries, 4) + struct.pack("<I", 0)
    return head + data + extra + ifd


def tool(*args):
    return subprocess.run(args, check=True, capture_output=True, env=scans._clean_env(),
                          timeout=120).stdout


def with_exif_orientation(jpeg, orientation):
    """The JPEG with an Exif segment right after its signature that gives the orientation."""
    exif = b"II*\0" + struct.pack("<IHHHIHHI", 8, 1, 0x0112, 3, 1, orientation, 0, 0)
    segment = b"Exif\0\0" + exif
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(segment) + 2) + segment + jpeg[2:]


# A JPEG of a lossless frame: its signature is a JPEG's, but it cannot be embedded as DCT data.
LOSSLESS_JPEG = (b"\xff\xd8\xff\xc3\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00"
                 b"\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00")
PNG = b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x00\x00\x00\x00"
BMP = b"BM" + b"\0" * 12 + struct.pack("<IiiHH", 40, 16, 8, 1, 24) + b"\0" * 24


def page_content(pdf, page_object):
    """The numbers of the content stream of a page that places one image: width, height, x, y."""
    text = tool("qpdf", "--show-object=%d" % page_object, "--raw-stream-data", pdf).decode()
    items = text.split("\n")
    assert items[:1] == ["q"] and items[7:10] == ["cm", "/Img1 Do", "Q"], text
    assert items[2:4] == ["0", "0"], text
    return [float(items[i]) for i in (1, 4, 5, 6)]


def mupdf_pages(pdf):
    """The page count mupdf reads, or its complaint."""
    r = subprocess.run(["mutool", "info", pdf], capture_output=True, text=True,
                       env=scans._clean_env(), timeout=60)
    m = re.search(r"^Pages: (\d+)", r.stdout, re.M)
    return int(m.group(1)) if r.returncode == 0 and m else r.stdout + r.stderr


def poppler_pages(pdf):
    r = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, env=scans._clean_env(),
                       timeout=60)
    m = re.search(r"^Pages: +(\d+)", r.stdout, re.M)
    return int(m.group(1)) if r.returncode == 0 and m else r.stdout + r.stderr


def uncompressed_bitmap(path):
    """(width, height, rows) of the first page of an uncompressed TIFF as libtiff writes it,
    rows packed with 1 for black and the padding bits cleared."""
    data = scans.read_bytes(path)
    endian = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack_from(endian + "I", data, 4)
    (count,) = struct.unpack_from(endian + "H", data, ifd)
    kinds = {3: ("H", 2), 4: ("I", 4)}
    tags = {}
    for i in range(count):
        tag, kind, n, _ = struct.unpack_from(endian + "HHII", data, ifd + 2 + 12 * i)
        if kind not in kinds:
            continue
        fmt, size = kinds[kind]
        at = ifd + 2 + 12 * i + 8
        if n * size > 4:
            (at,) = struct.unpack_from(endian + "I", data, at)
        tags[tag] = list(struct.unpack_from(endian + fmt * n, data, at))
    width, height = tags[256][0], tags[257][0]
    assert tags[259] == [1] and tags.get(266, [1]) == [1], tags
    pixels = b"".join(data[o:o + c] for o, c in zip(tags[273], tags[279]))
    black_is_zero = tags[262] == [1]
    return width, height, normalised_rows(width, height, pixels, invert=black_is_zero)


def normalised_rows(width, height, pixels, invert=False):
    row_bytes = (width + 7) // 8
    pad = row_bytes * 8 - width
    mask = (0xFF << pad) & 0xFF
    rows = []
    for r in range(height):
        row = bytearray(pixels[r * row_bytes:(r + 1) * row_bytes])
        if invert:
            row = bytearray(b ^ 0xFF for b in row)
        row[-1] &= mask
        rows.append(bytes(row))
    return rows


def pbm_bitmap(path):
    """(width, height, rows) of a binary PBM (1 is black), padding bits cleared."""
    data = scans.read_bytes(path)
    m = re.match(rb"P4\s+(\d+)\s+(\d+)\s", data)
    width, height = int(m.group(1)), int(m.group(2))
    return width, height, normalised_rows(width, height, data[m.end():])


def extracted_images(pdf, folder):
    """The images of the PDF, in page order, as pdfimages writes them: a list of file paths."""
    prefix = os.path.join(folder, "img")
    tool("pdfimages", pdf, prefix)
    return sorted((os.path.join(folder, f) for f in os.listdir(folder)
                   if f.startswith("img-")), key=lambda p: int(re.search(r"-(\d+)\.", p)[1]))


def dark_pixels(pdf, page):
    """How many pixels of the page poppler renders at 300 dpi are darker than mid-gray."""
    with tempfile.TemporaryDirectory() as folder:
        prefix = os.path.join(folder, "page")
        tool("pdftoppm", "-f", str(page), "-l", str(page), "-r", "300", "-gray", "-singlefile",
             pdf, prefix)
        data = scans.read_bytes(prefix + ".pgm")
    m = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    return sum(1 for b in data[m.end():] if b < 128)


class PageTest(ConversionTest):
    """The scans of ConversionTest and pages that the image code refuses, made once."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        folder = cls._scans_dir.name
        letter = os.path.join(folder, "letter.ps")
        made = {}
        for name, device in (("gray.tif", "tiffgray"), ("colour.tif", "tiff24nc")):
            made[name] = os.path.join(folder, name)
            scans._gs(device, 20, 1, 1, letter, made[name])
        made["tiled.tif"] = os.path.join(folder, "tiled.tif")
        tool("tiffcp", "-t", "-w", "64", "-l", "64", cls.scan["tif1"], made["tiled.tif"])
        rows = noise_rows(40, 30, 7)
        tif, jpg = scans.read_bytes(cls.scan["tif1"]), scans.read_bytes(cls.scan["jpg"])
        for name, data in (
                ("palette.tif", tiff_file(40, 30, rows, 3, colormap=[0, 65535] * 3)),
                ("cut.tif", tif[:len(tif) // 2]), ("cut.jpg", jpg[:len(jpg) // 2]),
                ("lossless.jpg", LOSSLESS_JPEG), ("image.png", PNG), ("image.bmp", BMP)):
            made[name] = os.path.join(folder, name)
            with open(made[name], "wb") as f:
                f.write(data)
        cls.refused = made

    # (source, the message of the image code)
    REFUSED = [
        ("gray.tif", "PdfImage::PdfImage ::: TIFF page is not bilevel"),
        ("colour.tif", "PdfImage::PdfImage ::: TIFF page is not bilevel"),
        ("palette.tif", "PdfImage::PdfImage ::: TIFF page is not black and white"),
        ("tiled.tif", "PdfImage::PdfImage ::: tiled TIFF is not supported"),
        ("cut.tif", "PdfImage::PdfImage ::: TIFF strip cannot be decoded"),
        ("cut.jpg", "PdfImage::PdfImage ::: JPEG data is cut short"),
        ("lossless.jpg", "ImageProbe::ImageProbe ::: lossless JPEG is not supported"),
    ]

    def assertPixels(self, pdf, references):
        """The images of the PDF, in page order, are the bilevel pages of the uncompressed
        TIFFs, pixel for pixel, as poppler extracts them."""
        folder = tempfile.mkdtemp(prefix="images", dir=self.dir)
        images = extracted_images(pdf, folder)
        self.assertEqual(len(images), len(references))
        for reference, image in zip(references, images):
            with self.subTest(reference):
                self.assertEqual(pbm_bitmap(image), uncompressed_bitmap(reference))

    def assertReadable(self, pdf, pages):
        """qpdf, poppler and mupdf all read the file and see its pages."""
        ok, output = scans.qpdf_check(pdf)
        self.assertTrue(ok, output)
        self.assertEqual(poppler_pages(pdf), pages)
        self.assertEqual(mupdf_pages(pdf), pages)


# (name, tiffcp options) of the stored forms of a bilevel page: every codec, in strips and in one
# strip (a Group 4 page of one strip is embedded as it is; every other form is encoded again),
# with either fill order.
FORMS = [
    ("g4", ["-c", "g4", "-r", str(ROWS_PER_STRIP)]),
    ("g4-one-strip", ["-c", "g4", "-r", "100000"]),
    ("g4-one-strip-lsb", ["-c", "g4", "-r", "100000", "-f", "lsb2msb"]),
    ("g3", ["-c", "g3", "-r", str(ROWS_PER_STRIP)]),
    ("g3:2d", ["-c", "g3:2d", "-r", str(ROWS_PER_STRIP)]),
    ("g3-lsb", ["-c", "g3", "-r", str(ROWS_PER_STRIP), "-f", "lsb2msb"]),
    ("lzw", ["-c", "lzw", "-r", str(ROWS_PER_STRIP)]),
    ("packbits", ["-c", "packbits", "-r", str(ROWS_PER_STRIP)]),
    ("zip", ["-c", "zip", "-r", "100000"]),
    ("none", ["-c", "none", "-r", str(ROWS_PER_STRIP)]),
]


class Widths(PageTest):
    def make_page(self, width, form, options, photometric):
        """(name, source, reference): the page stored in the form, and libtiff's reading of it
        stored uncompressed."""
        name = "w%d-%s-%d" % (width, form, photometric)
        raw = self.out(name + "-raw.tif")
        with open(raw, "wb") as f:
            f.write(tiff_file(width, HEIGHT, noise_rows(width, HEIGHT, width), photometric))
        source = self.out(name + ".tif")
        tool("tiffcp", *options, raw, source)
        reference = self.out(name + "-none.tif")
        tool("tiffcp", "-c", "none", "-f", "msb2lsb", source, reference)
        return name, source, reference

    def test_every_width_decodes_as_libtiff_decodes_it(self):
        # (width, stored form, photometric): one page each, in one document
        jobs = [(width, form, options, photometric) for width in WIDTHS
                for form, options in FORMS for photometric in (0, 1)]
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
            pages = list(pool.map(lambda job: self.make_page(*job), jobs))
        pdf = self.out("widths.pdf")
        r = self.run_clean(to_pdf(pdf, [source for _, source, _ in pages]))
        self.assertEqual(r.reports[-1], "ToPDF:OK", [t for t in r.reports if "FAIL" in t])
        self.assertEqual(self.results(r), ["true"])
        self.assertReadable(pdf, len(pages))
        self.assertEqual(scans.image_encodings(pdf), ["ccitt"] * len(pages))
        self.assertPixels(pdf, [reference for _, _, reference in pages])


class RefusedPages(PageTest):
    def test_topdf_names_each_page_left_out_and_why(self):
        s, bad = self.scan, self.refused
        pdf = self.out("mixed.pdf")
        sources = [s["tif1"]] + [bad[name] for name, _ in self.REFUSED] + [s["jpg"]]
        r = self.run_clean(to_pdf(pdf, sources))
        self.assertEqual(self.results(r), ["false"])
        n = len(sources)
        progress = []
        for i in range(n):
            text = "ToPDF:%%%d" % ((i + 1) * 80 // n + 10)
            if text not in progress:
                progress.append(text)
        # The progress as ever, then one report for each page left out, in order.
        self.assertEqual(r.reports, progress + ["ToPDF:%100"] + [
            "ToPDF:FAIL - %s: %s" % (bad[name], message) for name, message in self.REFUSED])
        self.assertEqual(r.stderr, "")
        self.assertReadable(pdf, 2)
        self.assertEqual(scans.image_encodings(pdf), ["ccitt", "jpeg"])

    def test_addimage_names_the_page_and_why(self):
        s, bad = self.scan, self.refused
        pdf = self.out("doc.pdf")
        d = lua_str(pdf)
        script = "pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n" % (d, PLAIN_PDFA, PLAIN_SECURE)
        for source in [s["tif1"]] + [bad[name] for name, _ in self.REFUSED] + [s["jpg"]]:
            script += "pdfengine.AddImage(%s, %s)\n" % (d, lua_str(source))
        script += "pdfengine.ClosePdfDoc(%s, 'a', 'k', 's')\n" % d
        r = self.run_clean(script)
        self.assertEqual(r.reports, ["CreatePdfDoc:OK", "AddImage:OK"] + [
            "AddImage:FAIL - %s: %s" % (bad[name], message) for name, message in self.REFUSED] +
            ["AddImage:OK", "ClosePdfDoc:OK"])
        self.assertEqual(r.stderr, "")
        self.assertReadable(pdf, 2)

    def test_unknown_formats_are_refused_before_anything_is_written(self):
        # PNG and BMP are no formats the image code embeds: refused by their first bytes.
        for name in ("image.png", "image.bmp"):
            with self.subTest(name):
                pdf = self.out("never.pdf")
                doc = lua_str(self.out("doc.pdf"))
                r = self.run_clean(
                    to_pdf(pdf, [self.scan["tif1"], self.refused[name]]) +
                    "pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n" % (doc, PLAIN_PDFA,
                                                                    PLAIN_SECURE) +
                    "pdfengine.AddImage(%s, %s)\n" % (doc, lua_str(self.refused[name])))
                self.assertEqual(self.results(r), ["false"])
                self.assertEqual(r.reports, ["ToPDF:FAIL - invalid source jpeg file",
                                             "CreatePdfDoc:OK",
                                             "AddImage:FAIL - invalid source jpeg file"])
                self.assertFalse(os.path.exists(pdf))


class DocumentsWithoutPages(PageTest):
    def test_topdf_leaves_no_document_of_no_page(self):
        bad = self.refused
        pdf = self.out("none.pdf")
        with open(pdf, "wb") as f:
            f.write(b"an older file of that name")
        r = self.run_clean(to_pdf(pdf, [bad["gray.tif"], bad["cut.jpg"]]))
        self.assertEqual(self.results(r), ["false"])
        self.assertEqual(r.reports, [
            "ToPDF:%50", "ToPDF:%90", "ToPDF:%100",
            "ToPDF:FAIL - %s: PdfImage::PdfImage ::: TIFF page is not bilevel" % bad["gray.tif"],
            "ToPDF:FAIL - %s: PdfImage::PdfImage ::: JPEG data is cut short" % bad["cut.jpg"]])
        # The document never took the destination's name: what stood there stays, and
        # nothing else is left.
        self.assertEqual(scans.read_bytes(pdf), b"an older file of that name")
        self.assertEqual(os.listdir(self.dir), ["none.pdf"])

    def test_pdfengine_leaves_no_document_of_no_page(self):
        # A page refused by its first bytes and one refused by the image code: nothing is
        # written, and closing says so. A document given no page at all keeps its file.
        bad = self.refused
        pdf, empty = self.out("none.pdf"), self.out("empty.pdf")
        d = lua_str(pdf)
        r = self.run_clean(
            "pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n" % (d, PLAIN_PDFA, PLAIN_SECURE) +
            "pdfengine.AddImage(%s, %s)\n" % (d, lua_str(bad["image.png"])) +
            "pdfengine.AddImage(%s, %s)\n" % (d, lua_str(bad["tiled.tif"])) +
            "pdfengine.ClosePdfDoc(%s, 'a', 'k', 's')\n" % d +
            "pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n" % (lua_str(empty), PLAIN_PDFA,
                                                            PLAIN_SECURE) +
            "pdfengine.ClosePdfDoc(%s)\n" % lua_str(empty))
        self.assertEqual(r.reports, [
            "CreatePdfDoc:OK", "AddImage:FAIL - invalid source jpeg file",
            "AddImage:FAIL - %s: PdfImage::PdfImage ::: tiled TIFF is not supported" %
            bad["tiled.tif"],
            "ClosePdfDoc:FAIL - no page could be written",
            "CreatePdfDoc:OK", "ClosePdfDoc:OK"])
        self.assertFalse(os.path.exists(pdf))
        ok, output = scans.qpdf_check(empty)
        self.assertTrue(ok, output)


class BigTiff(PageTest):
    def test_bigtiff_pages_through_topdf_and_pdfengine(self):
        rows = noise_rows(203, 45, 3)
        raw = self.out("raw-big.tif")
        with open(raw, "wb") as f:
            f.write(tiff_file(203, 45, rows, 0, big=True))
        self.assertEqual(scans.read_bytes(raw)[:4], b"II+\0")
        black = self.out("black.tif")  # the same pixels stored black-is-zero
        with open(black, "wb") as f:
            f.write(tiff_file(203, 45, [bytes(b ^ 0xFF for b in row) for row in rows], 1))
        sources = [raw]
        # (made from, tiffcp's options besides -8 for a BigTIFF)
        for page, options in ((raw, ["-B", "-c", "g4"]), (raw, ["-c", "g3"]),
                              (black, ["-B", "-c", "g4"])):
            sources.append(self.out("big%d.tif" % len(sources)))
            tool("tiffcp", "-8", *options, page, sources[-1])
        references = []
        for source in sources:
            references.append(source + "-none.tif")
            tool("tiffcp", "-c", "none", source, references[-1])
        gray = self.out("big-gray.tif")
        tool("tiffcp", "-8", self.refused["gray.tif"], gray)
        pdf, doc = self.out("big.pdf"), self.out("doc.pdf")
        d = lua_str(doc)
        r = self.run_clean(
            to_pdf(pdf, sources) +
            "pdfengine.CreatePdfDoc(%s, %s, %s, 0, 0)\n" % (d, PLAIN_PDFA, PLAIN_SECURE) +
            "".join("pdfengine.AddImage(%s, %s)\n" % (d, lua_str(x)) for x in sources + [gray]) +
            "pdfengine.ClosePdfDoc(%s)\n" % d)
        self.assertEqual(self.results(r), ["true"])
        # The checks of a TIFF page hold for a BigTIFF.
        self.assertEqual(r.reports[-len(sources) - 4:], [
            "ToPDF:OK", "CreatePdfDoc:OK"] + ["AddImage:OK"] * len(sources) + [
            "AddImage:FAIL - %s: PdfImage::PdfImage ::: TIFF page is not bilevel" % gray,
            "ClosePdfDoc:OK"])
        for out in (pdf, doc):
            self.assertReadable(out, len(sources))
            self.assertEqual(scans.image_encodings(out), ["ccitt"] * len(sources))
            self.assertPixels(out, references)


class Placement(PageTest):
    def test_thin_images_are_drawn_as_thin_as_they_are(self):
        # (width, height in pixels at 300 dpi; drawn width and height on A4 in points)
        cases = [
            (20000, 10, 595, 2.4 * 595 / 4800),
            (10, 60000, 2.4 * 842 / 14400, 842),
            (1, 1, 0.24, 0.24),
            (3, 2, 0.72, 0.48),
        ]
        sources = []
        for width, height, _, _ in cases:
            sources.append(self.out("thin-%dx%d.tif" % (width, height)))
            black = bytes([0xFF]) * ((width + 7) // 8)
            with open(sources[-1], "wb") as f:
                f.write(tiff_file(width, height, [black] * height, 0, rows_per_strip=height))
        pdf = self.out("thin.pdf")
        r = self.run_clean(to_pdf(pdf, sources))
        self.assertEqual(self.results(r), ["true"])
        self.assertReadable(pdf, len(cases))
        listed = tool("pdfimages", "-list", pdf).decode().splitlines()[2:]
        for i, (width, height, w, h) in enumerate(cases):
            with self.subTest(size=(width, height)):
                # Content streams are objects 4, 8, ...: the image is centred at its size.
                for got, expected in zip(page_content(pdf, 4 + 4 * i),
                                         [w, h, (595 - w) / 2, (842 - h) / 2]):
                    self.assertAlmostEqual(got, expected, places=9)
                # poppler sees the same resolution on both axes, and draws the image.
                x_ppi, y_ppi = listed[i].split()[12:14]
                self.assertEqual(x_ppi, y_ppi)
                self.assertGreater(dark_pixels(pdf, i + 1), 0)


class Orientation(PageTest):
    def test_orientation_tags_are_not_applied(self):
        # A TIFF and a JPEG that say they are turned a quarter: placed as they are stored.
        rows = noise_rows(200, 100, 5)
        tif = self.out("turned.tif")
        with open(tif, "wb") as f:
            f.write(tiff_file(200, 100, rows, 0, rows_per_strip=100, orientation=6))
        reference = self.out("turned-none.tif")
        tool("tiffcp", "-c", "none", tif, reference)
        jpg = self.out("turned.jpg")
        jpeg = with_exif_orientation(scans.read_bytes(self.scan["jpg"]), 6)
        with open(jpg, "wb") as f:
            f.write(jpeg)
        pdf = self.out("turned.pdf")
        r = self.run_clean(to_pdf(pdf, [tif, jpg]))
        self.assertEqual(self.results(r), ["true"])
        self.assertReadable(pdf, 2)
        # 200 x 100 pixels at 300 dpi: 48 x 24 points, as stored; the JPEG keeps its bytes.
        self.assertEqual(page_content(pdf, 4), [48, 24, 273.5, 409])
        w, h = page_content(pdf, 8)[:2]
        listed = tool("pdfimages", "-list", pdf).decode().splitlines()[2:]
        jw, jh = int(listed[1].split()[3]), int(listed[1].split()[4])
        self.assertGreater(jh, jw)
        self.assertAlmostEqual(w / h, jw / jh)
        folder = self.out("x")
        os.mkdir(folder)
        tool("pdfimages", "-j", pdf, os.path.join(folder, "img"))
        self.assertEqual(pbm_bitmap(os.path.join(folder, "img-000.pbm")),
                         uncompressed_bitmap(reference))
        self.assertEqual(scans.read_bytes(os.path.join(folder, "img-001.jpg")), jpeg)


if __name__ == "__main__":
    qelhost.main()
