"""The TrueType and OpenType parser and the subsetter on real fonts from Debian's packages,
checked against Python fontTools reading the same files: metrics, names, character maps,
lookups, kerning pairs, widths and glyph boxes as the parser reads them; and subsets that
fontTools loads with every table checksum checked, that `ttx -l` lists, and whose glyphs are
those of the source byte for byte with the same outlines."""

import os
import struct
import subprocess
import tempfile
import unittest

from fontTools.ttLib import TTFont

BUILD_DIR = os.environ["QEL_BUILD_DIR"]
PROBE = os.path.join(BUILD_DIR, "tests", "qel_ttf_probe")

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NOTO_MONO = "/usr/share/fonts/truetype/noto/NotoMono-Regular.ttf"
DROID = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"
NIMBUS = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
WQY = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

LATIN = ("The quick brown fox jumps over the lazy dog. ÀÉÎÕÜ àéîõü ç ß ø å æ œ ñ ł "
         "“quotes” ‘single’ – — … € £ ¥ © ® ™ ½ ¼ ¾ 0123456789 ")
GREEK_CYRILLIC = "Ελληνικά γράμματα Ωμέγα Кириллица Съешь же ещё этих мягких булок ǅ ǈ"
CJK = ("中文字体测试，汉字渲染的质量。日本語のテキストとカタカナ。한국어 문장입니다。"
       "龍飛鳳舞 一二三四五六七八九十 百千万亿")

# (label, parser name, fontTools font number or None, sample text for the subset)
FONTS = [
    ("DejaVuSans", DEJAVU, None, LATIN + GREEK_CYRILLIC),
    ("NotoMono", NOTO_MONO, None, LATIN),
    ("DroidSansFallbackFull", DROID, None, CJK + LATIN),
    ("NimbusSans", NIMBUS, None, None),
    ("wqy-microhei face 0", WQY + ",0", 0, CJK + LATIN),
    ("wqy-microhei face 1", WQY + ",1", 1, CJK),
]


def run_probe(*args, check=True):
    r = subprocess.run([PROBE, *args], capture_output=True, timeout=600)
    if check and r.returncode != 0:
        raise AssertionError("probe %s failed: %s %s" % (args, r.stdout[-2000:], r.stderr))
    return r


def dump(name, codes=None):
    import json
    args = ["dump", name]
    with tempfile.TemporaryDirectory() as d:
        if codes is not None:
            path = os.path.join(d, "codes")
            with open(path, "w") as f:
                f.write("".join("%d\n" % c for c in codes))
            args.append(path)
        return json.loads(run_probe(*args).stdout)


def scaled(value, units_per_em):
    """value * 1000 / unitsPerEm in C integer arithmetic (truncated toward zero)."""
    q = abs(value) * 1000 // units_per_em
    return -q if value < 0 else q


def low_bytes_of_utf16(data):
    return bytes(data[i + 1] for i in range(0, len(data) - 1, 2))


def name_text(record, utf16_for_platform_2):
    raw = record.string if isinstance(record.string, bytes) else record.toBytes()
    if record.platformID in (0, 3) or (utf16_for_platform_2 and record.platformID == 2
                                       and record.platEncID == 1):
        return low_bytes_of_utf16(raw)
    return raw


def face_offset(path, number):
    if number is None:
        return 0
    with open(path, "rb") as f:
        header = f.read(12 + 4 * (number + 1))
    assert header[:4] == b"ttcf"
    return struct.unpack(">I", header[12 + 4 * number:16 + 4 * number])[0]


def file_checksum(data):
    data = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def table_checksum(data):
    return file_checksum(data)


class ParserAgainstFontTools(unittest.TestCase):
    """Every value the parser reads, from the same file as fontTools."""

    def check_font(self, label, name, number, path):
        ft = TTFont(path, fontNumber=number if number is not None else -1)
        upem = ft["head"].unitsPerEm
        order = ft.getGlyphOrder()
        gid = {g: i for i, g in enumerate(order)}
        best = ft.getBestCmap()
        unmapped = [0x10FFFF, 0xE0FFF, 0xFFFE, 0x1F, 0x7F]
        codes = sorted(best) + [c for c in unmapped if c not in best]
        got = dump(name, codes)

        head = ft["head"]
        self.assertEqual(got["head"], {k: getattr(head, k) for k in (
            "flags", "unitsPerEm", "xMin", "yMin", "xMax", "yMax", "macStyle")}, label)
        hh = ft["hhea"]
        self.assertEqual(got["hhea"], {
            "ascender": hh.ascent, "descender": hh.descent, "lineGap": hh.lineGap,
            "advanceWidthMax": hh.advanceWidthMax,
            "minLeftSideBearing": hh.minLeftSideBearing,
            "minRightSideBearing": hh.minRightSideBearing, "xMaxExtent": hh.xMaxExtent,
            "caretSlopeRise": hh.caretSlopeRise, "caretSlopeRun": hh.caretSlopeRun,
            "numberOfHMetrics": hh.numberOfHMetrics}, label)

        os2 = ft["OS/2"]
        p = os2.panose
        expected_os2 = {k: getattr(os2, k) for k in (
            "xAvgCharWidth", "usWeightClass", "usWidthClass", "fsType", "ySubscriptXSize",
            "ySubscriptYSize", "ySubscriptXOffset", "ySubscriptYOffset", "ySuperscriptXSize",
            "ySuperscriptYSize", "ySuperscriptXOffset", "ySuperscriptYOffset",
            "yStrikeoutSize", "yStrikeoutPosition", "sFamilyClass", "fsSelection",
            "usFirstCharIndex", "usLastCharIndex", "sTypoAscender", "sTypoLineGap",
            "usWinAscent", "usWinDescent")}
        expected_os2["sTypoDescender"] = -abs(os2.sTypoDescender)
        expected_os2["panose"] = bytes([
            p.bFamilyType, p.bSerifStyle, p.bWeight, p.bProportion, p.bContrast,
            p.bStrokeVariation, p.bArmStyle, p.bLetterForm, p.bMidline, p.bXHeight]).hex()
        expected_os2["achVendID"] = os2.achVendID.encode("latin-1").ljust(4, b" ").hex()
        expected_os2["ulCodePageRange1"] = os2.ulCodePageRange1 if os2.version >= 1 else 0
        expected_os2["ulCodePageRange2"] = os2.ulCodePageRange2 if os2.version >= 1 else 0
        expected_os2["capHeight"] = (os2.sCapHeight if os2.version >= 2
                                     else int(upem * 0.7))
        self.assertEqual(got["os2"], expected_os2, label)

        post = ft["post"]
        self.assertEqual(got["post"], {
            "italicAngle": post.italicAngle, "isFixedPitch": int(post.isFixedPitch != 0),
            "underlinePosition": post.underlinePosition,
            "underlineThickness": post.underlineThickness}, label)
        self.assertEqual(got["numGlyphs"], ft["maxp"].numGlyphs, label)
        self.assertEqual(got["cff"], int("CFF " in ft), label)
        if "CFF " in ft:
            entry = ft.reader.tables["CFF "]
            self.assertEqual((got["cffOffset"], got["cffLength"]),
                             (entry.offset, entry.length), label)
        self.assertEqual(got["faceOffset"], face_offset(path, number), label)
        self.assertEqual({bytes.fromhex(t).decode("latin-1"): tuple(v)
                          for t, v in got["tables"].items()},
                         {t: (e.offset, e.length) for t, e in ft.reader.tables.items()}, label)

        # Names: every record in table order; the two lists of one name ID each, padded
        # with empty rows (four empty texts) to the record count.
        records = ft["name"].names
        rows = [[str(r.platformID), str(r.platEncID), str(r.langID), name_text(r, True)]
                for r in records]
        hexed = lambda rs: [[c.encode().hex() if isinstance(c, str) else c.hex() for c in row]
                            for row in rs]
        self.assertEqual(got["allNames"], hexed(rows), label)
        for key, name_id in (("fullNames", 4), ("familyNames", 1)):
            chosen = [row for row, r in zip(rows, records) if r.nameID == name_id]
            self.assertEqual(got[key], hexed(chosen) + [[""] * 4] * (len(rows) - len(chosen)),
                             label)
        ps = [r for r in records if r.nameID == 6]
        self.assertTrue(ps, label)
        self.assertEqual(bytes.fromhex(got["postScriptName"]), name_text(ps[0], False), label)

        # Widths of the hmtx records, boxes of every glyph with outline data.
        metrics = ft["hmtx"].metrics
        self.assertEqual(got["widths"], [scaled(metrics[order[i]][0], upem)
                                         for i in range(hh.numberOfHMetrics)], label)
        if "loca" in ft:
            loca = ft["loca"]
            glyf = ft["glyf"]
            self.assertEqual(len(got["boxes"]), min(len(loca) - 1, ft["maxp"].numGlyphs))
            # Every glyph of the small fonts, a spread sample of the large ones.
            step = 1 if len(order) < 8000 else 7
            for g in range(0, len(got["boxes"]), step):
                if loca[g] == loca[g + 1]:
                    self.assertIsNone(got["boxes"][g], (label, g))
                    continue
                glyph = glyf[order[g]]
                self.assertEqual(got["boxes"][g], [scaled(v, upem) for v in (
                    glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax)], (label, g))
        else:
            self.assertEqual(got["boxes"], [], label)

        # Character maps, by the subtables the parser takes (the last of each kind).
        kinds = {}
        for sub in ft["cmap"].tables:
            key = (sub.platformID, sub.platEncID)
            if key == (3, 0):
                kinds["symbol"] = sub
            elif key[0] == 3 and key[1] in (1, 2, 3, 4, 5, 6):
                kinds["unicode"] = sub
            elif key == (3, 10):
                kinds["ucs4"] = sub
            elif key == (1, 0):
                kinds["mac"] = sub
        font_specific = "symbol" in kinds
        self.assertEqual(got["fontSpecific"], int(font_specific), label)
        width = lambda g: scaled(metrics[order[g]][0], upem)

        def expected(*subs_formats):
            out = {}
            for kind, formats in subs_formats:
                sub = kinds.get(kind)
                if sub is None or sub.format not in formats:
                    continue
                for code, glyph in sub.cmap.items():
                    if font_specific and sub.format == 4 and code & 0xFF00 == 0xF000:
                        code &= 0xFF
                    out[code] = gid[glyph]
            return out

        def ours(key):
            entries = got[key]
            for code, glyph, w in entries:
                self.assertEqual(w, width(glyph), (label, key, code))
            # fontTools leaves out the codes that map to glyph 0.
            return {code: glyph for code, glyph, _ in entries if glyph != 0}

        self.assertEqual(ours("symbolCMap"), expected(("mac", (0, 4, 6)), ("symbol", (4,))),
                         label)
        self.assertEqual(ours("unicodeCMap"), expected(("unicode", (4,))), label)
        self.assertEqual(ours("ucs4CMap"), expected(("ucs4", (0, 4, 6, 12))), label)
        if not font_specific:
            self.assertGreater(len(got["unicodeCMap"]), 90, label)

        # Lookups: every code of fontTools' best map gives its glyph.
        looked = {code: glyph for code, glyph, _ in got["lookups"]}
        if font_specific:
            reference = expected(("mac", (0, 4, 6)), ("symbol", (4,)))
        else:
            reference = {c: gid[g] for c, g in best.items()}
        for code in codes:
            self.assertEqual(looked[code], reference.get(code, 0), (label, code))

        # Kerning pairs of the horizontal format 0 subtables, scaled.
        kerning = {}
        if "kern" in ft:
            for st in ft["kern"].kernTables:
                if st.format == 0 and st.coverage & ~0x8 == 1:
                    for (left, right), value in st.kernTable.items():
                        kerning[gid[left] << 16 | gid[right]] = scaled(value, upem)
        self.assertEqual(dict(got["kerning"]), kerning, label)
        return got

    def test_fonts(self):
        seen_kern = seen_short_loca = seen_cff = False
        for label, name, number, _ in FONTS:
            with self.subTest(font=label):
                path = name.split(",")[0]
                got = self.check_font(label, name, number, path)
                seen_kern |= bool(got["kerning"])
                seen_cff |= bool(got["cff"])
                ft = TTFont(path, fontNumber=number if number is not None else -1)
                seen_short_loca |= "loca" in ft and ft["head"].indexToLocFormat == 0
        # The fonts cover what they are here for.
        self.assertTrue(seen_kern and seen_short_loca and seen_cff)

    def test_collection_faces_differ_and_bound(self):
        face0, face1 = dump(WQY + ",0"), dump(WQY + ",1")
        self.assertNotEqual(face0["faceOffset"], face1["faceOffset"])
        self.assertNotEqual(face0["familyNames"], face1["familyNames"])
        for bad in (",2", ",-1", ",99999"):
            r = run_probe("dump", WQY + bad, check=False)
            self.assertEqual((r.returncode, r.stdout.strip()),
                             (1, b"TTF::ParseFontInToTables ::: parsing error in TTF"), bad)

    def test_style_suffix_is_kept(self):
        for suffix in (",Bold", ",Italic", ",BoldItalic"):
            got = dump(DEJAVU + suffix)
            self.assertEqual(bytes.fromhex(got["styleSuffix"]).decode(), suffix)
            self.assertEqual(got["head"]["unitsPerEm"], 2048)
        got = dump(WQY + ",1,Italic")
        self.assertEqual(bytes.fromhex(got["styleSuffix"]).decode(), ",Italic")
        self.assertEqual(got["faceOffset"], face_offset(WQY, 1))


GLYPH_TABLES = ["cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"]
LISTS = {"none": GLYPH_TABLES, "cmap": ["cmap"] + GLYPH_TABLES,
         "names": ["OS/2", "cmap"] + GLYPH_TABLES[:-1] + ["name", "prep"]}


def raw_glyphs(ft):
    """Glyph id -> its bytes in glyf, by loca."""
    data = ft.reader["glyf"]
    loca = ft["loca"]
    return [data[loca[g]:loca[g + 1]] for g in range(len(loca) - 1)]


class SubsetsAgainstFontTools(unittest.TestCase):
    def subset(self, name, out, tables, glyphs):
        run_probe("subset", name, out, tables, *[str(g) for g in glyphs])
        with open(out, "rb") as f:
            return f.read()

    def check_subset(self, label, name, number, text, tables="cmap"):
        path = name.split(",")[0]
        src = TTFont(path, fontNumber=number if number is not None else -1)
        best = src.getBestCmap()
        order = src.getGlyphOrder()
        gid = {g: i for i, g in enumerate(order)}
        wanted = sorted({gid[best[ord(c)]] for c in text if ord(c) in best})
        self.assertGreater(len(wanted), 20, label)
        # The closure fontTools computes: glyph 0 and every component, at any depth.
        keep, todo = {0}, list(wanted)
        glyf = src["glyf"]
        while todo:
            g = todo.pop()
            if g in keep and g not in wanted:
                continue
            keep.add(g)
            glyph = glyf[order[g]]
            if glyph.isComposite():
                todo.extend(gid[c] for c in glyph.getComponentNames(glyf) if gid[c] not in keep)
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "subset.ttf")
            data = self.subset(name, out, tables, wanted)
            listed = subprocess.run(["ttx", "-l", out], capture_output=True, text=True,
                                    timeout=120)
            self.assertEqual(listed.returncode, 0, listed.stderr)
            sub = TTFont(out, checkChecksums=2)
            expected_tags = [t for t in LISTS[tables] if t in src]
            self.assertEqual(sorted(sub.keys()), sorted(expected_tags + ["GlyphOrder"]), label)
            for tag in expected_tags:
                self.assertIn(tag, listed.stdout)
                sub[tag]  # decompiles the table, its checksum checked
            self.check_layout(data, expected_tags)

            # Glyph ids and counts unchanged; kept glyphs byte for byte, others empty.
            self.assertEqual(sub["maxp"].numGlyphs, src["maxp"].numGlyphs)
            self.assertEqual(len(sub["loca"]), len(src["loca"]))
            self.assertEqual(sub["head"].indexToLocFormat, src["head"].indexToLocFormat)
            src_raw, sub_raw = raw_glyphs(src), raw_glyphs(sub)
            for g in range(len(src_raw)):
                self.assertEqual(sub_raw[g], src_raw[g] if g in keep else b"", (label, g))
            sub_order, sub_glyf = sub.getGlyphOrder(), sub["glyf"]
            for g in keep:
                a = glyf[order[g]].getCoordinates(glyf)
                b = sub_glyf[sub_order[g]].getCoordinates(sub_glyf)
                self.assertEqual((list(a[0]), a[1], list(a[2])), (list(b[0]), b[1], list(b[2])),
                                 (label, g))

            # The other tables are the source's; head differs in its checksum adjustment only.
            for tag in expected_tags:
                if tag in ("glyf", "loca", "head"):
                    continue
                self.assertEqual(sub.reader[tag], src.reader[tag], (label, tag))
            src_head, sub_head = src.reader["head"], sub.reader["head"]
            self.assertEqual(sub_head[:8] + sub_head[12:], src_head[:8] + src_head[12:])
            self.assertEqual(file_checksum(data), 0xB1B0AFBA, label)
            return len(data), sum(len(src_raw[g]) for g in keep)

    def check_layout(self, data, tags):
        """Offset table, sorted directory with real checksums, tables on 4-byte boundaries."""
        version, num, search_range, selector, shift = struct.unpack(">IHHHH", data[:12])
        self.assertEqual(version, 0x00010000)
        self.assertEqual(num, len(tags))
        e = num.bit_length() - 1
        self.assertEqual((search_range, selector, shift), (16 << e, e, 16 * num - (16 << e)))
        end = 12 + 16 * num
        listed = []
        for i in range(num):
            tag, checksum, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            listed.append(tag.decode("latin-1"))
            self.assertEqual(offset, end)
            table = data[offset:offset + length]
            if tag == b"head":
                table = table[:8] + b"\0\0\0\0" + table[12:]
            self.assertEqual(checksum, table_checksum(table), tag)
            self.assertEqual(data[offset + length:offset + length + (-length % 4)],
                             b"\0" * (-length % 4))
            end = offset + length + (-length % 4)
        self.assertEqual(listed, tags)
        self.assertEqual(end, len(data))

    def test_truetype_fonts(self):
        for label, name, number, text in FONTS:
            if text is None:
                continue
            with self.subTest(font=label):
                size, glyph_bytes = self.check_subset(label, name, number, text)
                src_size = os.path.getsize(name.split(",")[0])
                self.assertLess(size, src_size)

    def test_table_lists(self):
        for tables in ("none", "names"):
            with self.subTest(tables=tables):
                self.check_subset("DejaVuSans", DEJAVU, None, LATIN, tables)

    def test_cff_font_is_refused(self):
        with tempfile.TemporaryDirectory() as d:
            r = run_probe("subset", NIMBUS, os.path.join(d, "x.ttf"), "cmap", "36", check=False)
        self.assertEqual((r.returncode, r.stdout.strip()),
                         (1, b"TTFSubSet::gen_subTabDir ::: wrong true type file"))


if __name__ == "__main__":
    unittest.main()
