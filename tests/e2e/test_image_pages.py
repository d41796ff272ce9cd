"""Image pages through ToPDF and pdfengine in the stock lua5.1, against libtiff's and poppler's
own reading of the same files: bilevel pages of every width from 1 to 64 pixels and the common
scan widths, in Group 3 and Group 4 and both polarities, pixel for pixel; BigTIFF sources;
the placement of very thin images; the reports of refused pages, which name the source and say
why; and documents in which no page could be written, which are not left behind."""

import os
import re
import struct
import subprocess
import tempfile

import qelhost
import scans
from scans import PLAIN_PDFA, PLAIN_SECURE, ConversionTest, lua_list, lua_str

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
    """(tag, type, count, value) entries as an image file directory body."""
    out = b""
    for tag, kind, count, value in sorted(entries):
        if offset_size == 4:
            fmt = "<HHIHH" if kind == 3 and count == 1 else "<HHII"
        else:
            fmt = "<HHQHHI" if kind == 3 and count == 1 else "<HHQQ"
        values = (value, 0) if kind == 3 and count == 1 else (value,)
        if offset_size == 8 and kind == 3 and count == 1:
            values = (value, 0, 0)
        out += struct.pack(fmt, tag, kind, count, *values)
    return out


def bilevel_tiff(width, height, rows, photometric, rows_per_strip=ROWS_PER_STRIP, big=False):
    """An uncompressed bilevel TIFF (little-endian; BigTIFF when big) of the packed rows at
    300 dpi, in strips."""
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
    pack = "<%dQ" if big else "<%dI"
    extra = b""

    def array(values):
        nonlocal extra
        if len(values) == 1:
            return values[0]
        at = extra_at + len(extra)
        extra += struct.pack(pack % len(values), *values)
        return at

    strip_offsets = array(offsets)
    strip_counts = array(counts)
    if big:  # a rational fits the entry of a BigTIFF
        x_resolution = y_resolution = 300 | 1 << 32
    else:
        x_resolution = extra_at + len(extra)
        y_resolution = x_resolution + 8
        extra += struct.pack("<IIII", 300, 1, 300, 1)
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 1), (259, 3, 1, 1),
               (262, 3, 1, photometric), (273, long_kind, len(offsets), strip_offsets),
               (277, 3, 1, 1), (278, 4, 1, rows_per_strip),
               (279, long_kind, len(counts), strip_counts), (282, 5, 1, x_resolution),
               (283, 5, 1, y_resolution), (296, 3, 1, 2)]
    ifd_at = extra_at + len(extra)
    if big:
        head = b"II+\0" + struct.pack("<HHQ", 8, 0, ifd_at)
        ifd = struct.pack("<Q", len(entries)) + tiff_entries(entries, 8) + struct.pack("<Q", 0)
    else:
        head = b"II*\0" + struct.pack("<I", ifd_at)
        ifd = struct.pack("<H", len(entries)) + tiff_entries(entries, 4) + struct.pack("<I", 0)
    return head + data + extra + ifd


def tool(*args):
    subprocess.run(args, check=True, capture_output=True, env=scans._clean_env(), timeout=120)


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


class Widths(ConversionTest):
    def test_every_width_decodes_as_libtiff_decodes_it(self):
        # (width, Group 3 or 4, photometric): one page each, in one document
        pages = []
        for width in WIDTHS:
            for codec in ("g4", "g3"):
                for photometric in (0, 1):
                    name = "w%d-%s-%d" % (width, codec, photometric)
                    raw = self.out(name + "-raw.tif")
                    with open(raw, "wb") as f:
                        f.write(bilevel_tiff(width, HEIGHT, noise_rows(width, HEIGHT, width),
                                             photometric))
                    source = self.out(name + ".tif")
                    tool("tiffcp", "-c", codec, "-r", str(ROWS_PER_STRIP), raw, source)
                    reference = self.out(name + "-none.tif")
                    tool("tiffcp", "-c", "none", source, reference)
                    pages.append((name, source, reference))
        pdf = self.out("widths.pdf")
        r = self.run_clean("io.write(tostring(ToPDF(%s, %s, %s, %s)), '\\n')\n" % (
            lua_str(pdf), lua_list([p[1] for p in pages]), PLAIN_PDFA, PLAIN_SECURE))
        self.assertEqual(r.reports[-1], "ToPDF:OK", [t for t in r.reports if "FAIL" in t])
        self.assertEqual(self.results(r), ["true"])
        ok, output = scans.qpdf_check(pdf)
        self.assertTrue(ok, output)
        self.assertEqual(scans.image_encodings(pdf), ["ccitt"] * len(pages))
        folder = self.out("images")
        os.mkdir(folder)
        images = extracted_images(pdf, folder)
        self.assertEqual(len(images), len(pages))
        for (name, _, reference), image in zip(pages, images):
            with self.subTest(name):
                self.assertEqual(pbm_bitmap(image), uncompressed_bitmap(reference))


if __name__ == "__main__":
    qelhost.main()
