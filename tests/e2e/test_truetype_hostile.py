"""Hostile TrueType fonts: a small font built with fontTools at test time, then broken one way
at a time, each the way a bound of the parser or the subsetter is there for. Every case runs
the parser (and the subsetter where it applies) in a process of its own, which must end with
the result or the message text the case expects, within bounded time and memory (also in
the sanitizer build, whose programs abort on any finding)."""

import json
import os
import struct
import subprocess
import tempfile
import unittest

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

BUILD_DIR = os.environ["QEL_BUILD_DIR"]
PROBE = os.path.join(BUILD_DIR, "tests", "qel_ttf_probe")
SANITIZED = os.environ.get("QEL_SANITIZE") == "1"
# Peak memory of one probe run: the sanitizer's shadow memory comes on top.
MAX_RSS_KB = (768 if SANITIZED else 192) * 1024
TIMEOUT = 120 if SANITIZED else 30
PARSE_ERROR = "TTF::ParseFontInToTables ::: parsing error in TTF"

GLYPHS = [".notdef", "space", "A", "B", "C", "Aring"]


def box_glyph(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x1, y0))
    pen.lineTo((x1, y1))
    pen.lineTo((x0, y1))
    pen.closePath()
    return pen.glyph()


def base_font():
    """Raw tables of a small complete font: glyphs .notdef, space, A, B, C and a composite
    Aring (A and B), a cmap, kerning, names, OS/2 and post, at 1000 units per em."""
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x42: "B", 0x43: "C", 0xC5: "Aring"})
    pen = TTGlyphPen({"A": None, "B": None})
    pen.addComponent("A", (1, 0, 0, 1, 0, 0))
    pen.addComponent("B", (1, 0, 0, 1, 0, 300))
    glyphs = {".notdef": box_glyph(50, 0, 450, 700), "space": TTGlyphPen(None).glyph(),
              "A": box_glyph(0, 0, 600, 700), "B": box_glyph(20, -10, 580, 710),
              "C": box_glyph(30, -20, 560, 720), "Aring": pen.glyph()}
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({g: (500 + 20 * i, 10) for i, g in enumerate(GLYPHS)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Hostile", "styleName": "Regular",
                       "psName": "Hostile-Regular"})
    fb.setupOS2(sTypoAscender=760, sTypoDescender=-240, usWinAscent=900, usWinDescent=250)
    fb.setupPost()
    kern = newTable("kern")
    kern.version = 0
    sub = KernTable_format_0()
    sub.version, sub.format, sub.coverage, sub.tupleIndex = 0, 0, 1, None
    sub.kernTable = {("A", "B"): -80, ("B", "C"): -40}
    kern.kernTables = [sub]
    fb.font["kern"] = kern
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "base.ttf")
        fb.save(path)
        ft = TTFont(path)
        return {tag: ft.reader[tag] for tag in ft.reader.keys()}


def assemble(tables, version=0x00010000, base=0):
    """A font file of raw tables, directory sorted, tables on 4-byte boundaries; base is where
    the face starts in a collection."""
    tags = sorted(tables)
    offset = base + 12 + 16 * len(tags)
    directory, body = b"", b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag.encode("latin-1"), 0, offset + len(body),
                                 len(data))
        body += data + b"\0" * (-len(data) % 4)
    return struct.pack(">IHHHH", version, len(tags), 0, 0, 0) + directory + body


def glyf_loca(glyph_bytes, long_offsets=True):
    glyf, offsets = b"", []
    for g in glyph_bytes:
        offsets.append(len(glyf))
        glyf += g + b"\0" * (len(g) % 2)
    offsets.append(len(glyf))
    loca = b"".join(struct.pack(">I" if long_offsets else ">H",
                                o if long_offsets else o // 2) for o in offsets)
    return glyf, loca


def raw_glyphs(tables):
    """The glyph bytes of the base font, by its (long) loca."""
    head = tables["head"]
    long_offsets = struct.unpack(">h", head[50:52])[0] == 1
    size = 4 if long_offsets else 2
    loca = tables["loca"]
    offsets = [struct.unpack(">I" if long_offsets else ">H", loca[i:i + size])[0]
               * (1 if long_offsets else 2) for i in range(0, len(loca), size)]
    return [tables["glyf"][offsets[i]:offsets[i + 1]] for i in range(len(offsets) - 1)]


def with_long_loca(tables, glyph_bytes):
    """The font with these glyphs under long offsets, and maxp, hhea and hmtx to match."""
    t = dict(tables)
    t["glyf"], t["loca"] = glyf_loca(glyph_bytes)
    t["head"] = t["head"][:50] + struct.pack(">h", 1) + t["head"][52:]
    return with_glyph_count(t, len(glyph_bytes))


def with_glyph_count(tables, n):
    """maxp, hhea and hmtx for n glyphs."""
    t = dict(tables)
    t["maxp"] = t["maxp"][:4] + struct.pack(">H", n) + t["maxp"][6:]
    t["hhea"] = t["hhea"][:34] + struct.pack(">H", n)
    t["hmtx"] = struct.pack(">%dH" % (2 * n), *([500, 0] * n))
    return t


def read_tables(data):
    """The raw tables of a font file by its directory."""
    count = struct.unpack(">H", data[4:6])[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        out[tag.decode("latin-1")] = data[offset:offset + length]
    return out


def composite(components, more_after_last=False):
    """A composite glyph of word-argument components."""
    data = struct.pack(">hhhhh", -1, 0, 0, 500, 700)
    for i, g in enumerate(components):
        more = i + 1 < len(components) or more_after_last
        data += struct.pack(">HHhh", 0x0003 | (0x0020 if more else 0), g, 0, 0)
    return data


def cmap_table(subtables):
    """(platform, encoding, subtable bytes) rows."""
    head = struct.pack(">HH", 0, len(subtables))
    offset = 4 + 8 * len(subtables)
    records, body = b"", b""
    for platform, encoding, data in subtables:
        records += struct.pack(">HHI", platform, encoding, offset + len(body))
        body += data
    return head + records + body


def format4(segments, glyph_ids=()):
    """(start, end, delta, rangeOffset) segments as given."""
    n = len(segments)
    data = struct.pack(">HHHHHHH", 4, 16 + 8 * n + 2 * len(glyph_ids), 0, 2 * n, 0, 0, 0)
    data += b"".join(struct.pack(">H", s[1]) for s in segments) + b"\0\0"
    data += b"".join(struct.pack(">H", s[0]) for s in segments)
    data += b"".join(struct.pack(">h", s[2]) for s in segments)
    data += b"".join(struct.pack(">H", s[3]) for s in segments)
    return data + b"".join(struct.pack(">H", g) for g in glyph_ids)


def format12(groups):
    data = struct.pack(">HHIII", 12, 0, 16 + 12 * len(groups), 0, len(groups))
    return data + b"".join(struct.pack(">III", *g) for g in groups)


def kern_subtable(pairs, length=None, n_pairs=None):
    n = len(pairs) if n_pairs is None else n_pairs
    data = struct.pack(">HHHHHHH", 0, length if length is not None else 14 + 6 * len(pairs),
                       1, n, 0, 0, 0)
    return data + b"".join(struct.pack(">HHh", *p) for p in pairs)


def name_table(records, strings):
    """records: (platform, encoding, language, nameId, length, offset)."""
    head = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records))
    return head + b"".join(struct.pack(">HHHHHH", *r) for r in records) + strings


class Run:
    def __init__(self, returncode, stdout, rss_kb):
        self.returncode, self.stdout, self.rss_kb = returncode, stdout, rss_kb


def probe(*args):
    """The probe in a process of its own, with its peak memory (GNU time)."""
    with tempfile.NamedTemporaryFile() as rss:
        r = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", rss.name, PROBE, *args],
                           capture_output=True, timeout=TIMEOUT)
        with open(rss.name) as f:
            rss_kb = int(f.read().split()[-1])
    return Run(r.returncode, r.stdout, rss_kb)


class HostileFonts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = base_font()
        cls.dir = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def write(self, tables, name="case.ttf", version=0x00010000):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(assemble(tables, version) if isinstance(tables, dict) else tables)
        return path

    def bounded(self, run):
        self.assertIn(run.returncode, (0, 1), run.stdout)
        self.assertLess(run.rss_kb, MAX_RSS_KB)
        return run

    def dump(self, tables, name="case.ttf"):
        run = self.bounded(probe("dump", self.write(tables, name)))
        self.assertEqual(run.returncode, 0, run.stdout)
        return json.loads(run.stdout)

    def refused(self, tables, name="case.ttf"):
        run = self.bounded(probe("dump", self.write(tables, name)))
        self.assertEqual((run.returncode, run.stdout.decode().strip()), (1, PARSE_ERROR))

    def subset(self, tables, glyphs, name="case.ttf"):
        """The kept glyph ids and the subset's bytes; fontTools loads it, checksums checked."""
        out = os.path.join(self.dir.name, "subset.ttf")
        run = self.bounded(probe("subset", self.write(tables, name), out, "cmap",
                                 *[str(g) for g in glyphs]))
        self.assertEqual(run.returncode, 0, run.stdout)
        with open(out, "rb") as f:
            data = f.read()
        sub = TTFont(out, checkChecksums=2)
        for tag in sub.keys():
            sub[tag]
        kept = {g for g, raw in enumerate(raw_glyphs(read_tables(data))) if raw}
        return kept, data

    def test_base_font_is_sound(self):
        got = self.dump(self.base)
        self.assertEqual(len(got["boxes"]), len(GLYPHS))
        self.assertEqual(dict(got["kerning"]), {2 << 16 | 3: -80, 3 << 16 | 4: -40})
        kept, _ = self.subset(self.base, [5])
        self.assertEqual(kept, {0, 2, 3, 5})

    def test_loca_is_capped_at_the_glyph_count(self):
        glyphs = raw_glyphs(self.base)
        t = with_long_loca(self.base, glyphs + [glyphs[2]] * 200)
        t["maxp"] = self.base["maxp"]  # 6 glyphs, loca of 207 entries
        got = self.dump(t)
        self.assertEqual(len(got["boxes"]), len(GLYPHS))
        kept, data = self.subset(t, [2, 100])
        self.assertEqual(kept, {0, 2})

    def test_loca_out_of_order_empties_the_glyph(self):
        # Offsets that go back make overlapping slots: a subset of them all would copy glyf
        # many times over.
        glyphs = raw_glyphs(self.base)
        t = with_long_loca(self.base, glyphs)
        offsets = list(struct.unpack(">%dI" % (len(t["loca"]) // 4), t["loca"]))
        glyf_length = len(t["glyf"])
        many = 3000
        offsets = [0] + [0, glyf_length] * many + [glyf_length]
        t["loca"] = struct.pack(">%dI" % len(offsets), *offsets)
        t = with_glyph_count(t, len(offsets) - 1)
        got = self.dump(t)
        self.assertEqual(sum(1 for b in got["boxes"] if b is not None), 1)
        kept, data = self.subset(t, range(1, 2 * many, 2))
        self.assertLessEqual(len(data), len(assemble(t)))
        self.assertEqual(kept, {1})
        # An offset past glyf: the glyph is empty too.
        t = with_long_loca(self.base, glyphs)
        offsets = list(struct.unpack(">%dI" % (len(t["loca"]) // 4), t["loca"]))
        offsets[3] = 0xFFFFFFF0
        t["loca"] = struct.pack(">%dI" % len(offsets), *offsets)
        got = self.dump(t)
        self.assertEqual([b is None for b in got["boxes"]],
                         [False, True, True, True, False, False])

    def test_units_per_em_zero_is_refused(self):
        t = dict(self.base)
        t["head"] = t["head"][:18] + b"\0\0" + t["head"][20:]
        self.refused(t)

    def test_no_horizontal_metrics_give_width_zero(self):
        t = dict(self.base)
        t["hhea"] = t["hhea"][:34] + b"\0\0"
        got = self.dump(t)
        self.assertEqual(got["widths"], [])
        self.assertTrue(got["unicodeCMap"])
        self.assertTrue(all(w == 0 for _, _, w in got["unicodeCMap"]))

    def test_glyph_ids_past_the_last_glyph_are_ignored(self):
        t = dict(self.base)
        t["cmap"] = cmap_table([(3, 1, format4([(0x41, 0x42, 0, 4), (0xFFFF, 0xFFFF, 1, 0)],
                                               [2, 40000]))])
        t["kern"] = struct.pack(">HH", 0, 1) + kern_subtable([(2, 3, -50), (2, 900, -50)])
        got = self.dump(t)
        self.assertEqual([e[:2] for e in got["unicodeCMap"]], [[0x41, 2]])
        self.assertEqual(dict(got["kerning"]), {2 << 16 | 3: -50})

    def test_cmap_segments_and_groups_out_of_order_are_skipped(self):
        t = dict(self.base)
        t["cmap"] = cmap_table([
            (3, 1, format4([(0x41, 0x43, -0x3F, 0), (0x40, 0x44, 0, 0), (0x30, 0x2F, 0, 0),
                            (0x50, 0x50, -0x4B, 0), (0xFFFF, 0xFFFF, 1, 0)])),
            (3, 10, format12([(0x41, 0x42, 2), (0x42, 0x44, 3), (0x110000, 0x110010, 1),
                              (0x10FFFE, 0x10FFFF, 1), (0x1F600, 0x1F601, 2)])),
        ])
        got = self.dump(t)
        self.assertEqual([e[:2] for e in got["unicodeCMap"]],
                         [[0x41, 2], [0x42, 3], [0x43, 4], [0x50, 5]])
        self.assertEqual([e[:2] for e in got["ucs4CMap"]],
                         [[0x41, 2], [0x42, 3], [0x10FFFE, 1], [0x10FFFF, 2]])

    def test_mapped_codes_are_capped(self):
        # Seventeen groups of 65536 codes cover every code; glyph ids stay below the count.
        t = dict(self.base)
        t["maxp"] = t["maxp"][:4] + struct.pack(">H", 65535) + t["maxp"][6:]
        t["cmap"] = cmap_table([(3, 10, format12([(k << 16, (k << 16) + 65533, 1)
                                                  for k in range(17)]))])
        got = self.dump(t)
        self.assertEqual(len(got["ucs4CMap"]), 1 << 18)
        # Four groups of 65534 codes, then the first 8 codes of the fifth.
        self.assertEqual(got["ucs4CMap"][-1][0], (4 << 16) + 7)

    def test_kern_lengths_bound_the_pairs(self):
        t = dict(self.base)
        pairs = [(2, 3, -10), (3, 4, -20), (4, 5, -30)]
        # A subtable that claims three pairs but holds two, then one whose length is below
        # its header: it ends the table, so the pair after it is not read.
        t["kern"] = (struct.pack(">HH", 0, 3) + kern_subtable(pairs[:2], n_pairs=3) +
                     kern_subtable([(5, 2, -40)], length=4) + kern_subtable([(2, 5, -50)]))
        got = self.dump(t)
        self.assertEqual(dict(got["kerning"]), {2 << 16 | 3: -10, 3 << 16 | 4: -20})
        t["kern"] = struct.pack(">HH", 0, 1) + kern_subtable(pairs, n_pairs=60000)
        self.assertEqual(len(self.dump(t)["kerning"]), 3)

    def test_name_texts_outside_the_table_or_budget_are_dropped(self):
        t = dict(self.base)
        text = "Name".encode("utf-16-be")
        t["name"] = name_table([(3, 1, 0x409, 1, len(text), 0), (3, 1, 0x409, 4, 200, 0),
                                (3, 1, 0x409, 6, 4, 60000)], text)
        got = self.dump(t)
        self.assertEqual(bytes.fromhex(got["familyNames"][0][3]), b"Name")
        self.assertEqual(got["fullNames"], [[""] * 4] * 3)
        # No name ID 6 left: the PostScript name is the path, blanks made hyphens.
        path = os.path.join(self.dir.name, "case.ttf").replace(" ", "-")
        self.assertEqual(bytes.fromhex(got["postScriptName"]), path.encode())
        # Five thousand records that all name one 60000-byte text: 300 MB unbounded.
        long_text = b"\0x" * 30000
        records = [(1, 0, 0, 4, len(long_text), 0)] * 5000
        t["name"] = name_table(records, long_text)
        got = self.dump(t)
        read = sum(len(bytes.fromhex(row[3])) for row in got["allNames"] + got["fullNames"])
        self.assertLessEqual(read, 1 << 20)
        self.assertGreater(read, 0)

    def test_composite_cycles_and_depth_end(self):
        glyphs = raw_glyphs(self.base)
        # 2 and 3 are composites of each other; 6 -> 7 -> ... -> 60 a deep chain.
        chain = [composite([g + 1]) for g in range(6, 60)] + [glyphs[4]]
        t = with_long_loca(self.base, glyphs[:2] + [composite([3]), composite([2, 3])] +
                           glyphs[4:6] + chain)
        kept, _ = self.subset(t, [2, 6])
        self.assertTrue({0, 2, 3} <= kept)
        self.assertEqual(max(kept), 6 + 16)

    def test_components_are_read_inside_their_slot(self):
        glyphs = raw_glyphs(self.base)
        # Glyph 5 claims a component after its last one; the next bytes are glyph 6, whose
        # header would read as a component naming glyph 4.
        t = with_long_loca(self.base, glyphs[:5] + [composite([2], more_after_last=True),
                                                    struct.pack(">hhhhh", 1, 4, 0, 0, 0) +
                                                    glyphs[2][10:]])
        kept, _ = self.subset(t, [5])
        self.assertEqual(kept, {0, 2, 5})

    def test_collection_index_past_the_count_is_refused(self):
        face = assemble(self.base)
        ttc = struct.pack(">4sII", b"ttcf", 0x00010000, 1) + struct.pack(">I", 16)
        path = self.write(ttc + assemble(self.base, base=16), "case.ttc")
        self.assertEqual(self.bounded(probe("dump", path + ",0")).returncode, 0)
        for index in ("1", "-1", "4294967295", "99999999999"):
            run = self.bounded(probe("dump", path + "," + index))
            self.assertEqual((run.returncode, run.stdout.decode().strip()), (1, PARSE_ERROR),
                             index)
        # A count far beyond the data.
        huge = struct.pack(">4sII", b"ttcf", 0x00010000, 0xFFFFFFFF) + struct.pack(">I", 16)
        path = self.write(huge + face[:40], "huge.ttc")
        run = self.bounded(probe("dump", path + ",70000"))
        self.assertEqual(run.returncode, 1)

    def test_subset_sizes_come_from_the_bytes_copied(self):
        # Every glyph named twice on the command line and the whole range: each is copied
        # once, and the result is smaller than the source.
        kept, data = self.subset(self.base, list(range(6)) * 2 + [65535, 5])
        self.assertEqual(kept, {0, 2, 3, 4, 5})
        self.assertLess(len(data), len(assemble(self.base)))

    def test_without_os2_metrics_come_from_hhea(self):
        t = dict(self.base)
        del t["OS/2"]
        got = self.dump(t)
        self.assertEqual((got["os2"]["sTypoAscender"], got["os2"]["sTypoDescender"]),
                         (800, -200))
        self.assertEqual(got["os2"]["capHeight"], 700)

    def test_tables_outside_the_data_are_refused(self):
        data = bytearray(assemble(self.base))
        # The first record's length made to reach past the end, in 64-bit arithmetic too.
        for offset, length in ((12, len(data)), (len(data) - 4, 8), (0xFFFFFFF0, 0x20)):
            broken = bytearray(data)
            broken[12 + 8:12 + 16] = struct.pack(">II", offset, length)
            self.refused(bytes(broken))
        end = max(offset + length for _, _, offset, length in (
            struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            for i in range(len(self.base))))
        for cut in (0, 3, 11, 12 + 16 * 3, len(data) // 2, end - 1):
            self.refused(bytes(data[:cut]))



if __name__ == "__main__":
    unittest.main()
