// Small TrueType fonts built byte by byte for the parser and subsetter tests: big-endian
// writers, the tables the parser reads (each maker writes exactly the fields a test sets),
// simple and composite glyphs with their loca, and the font file or collection around them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sfnt {

// An append-only big-endian buffer on which the table makers below are built. Each writer returns
// the same object, so calls chain in field order, and a maker ends by copying out s. Values wider
// than the field lose their high bits without an error, so a test can pass a number that does not
// fit and get its low part.
struct Bytes {
    std::string s;
    Bytes& u8(uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    // Negative numbers come out in two's complement: -200 becomes 0xFF38, written as the bytes FF
    // 38.
    Bytes& s16(int32_t v) { return u16(static_cast<uint32_t>(v) & 0xFFFF); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Bytes& raw(const std::string& bytes) {
        s += bytes;
        return *this;
    }
    Bytes& zeros(size_t n) {
        s.append(n, '\0');
        return *this;
    }
};

// Overwrites two bytes in place, so the length and every offset already computed stay valid. Both
// at and at + 1 must lie inside the string, because nothing checks the range.
inline void put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

// The bytes come to 54, with the checksum adjustment left at zero. indexToLocFormat also steers
// TestFont::tables(), which writes short loca offsets for 0 and long ones for any other value.
struct Head {
    int32_t flags = 3, unitsPerEm = 1000;
    int32_t xMin = -50, yMin = -200, xMax = 900, yMax = 800;
    int32_t macStyle = 0, indexToLocFormat = 0;
    std::string bytes() const {
        Bytes b;
        b.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(flags).u16(unitsPerEm);
        b.zeros(16).s16(xMin).s16(yMin).s16(xMax).s16(yMax).u16(macStyle).u16(8).s16(2);
        return b.s16(indexToLocFormat).s16(0).s;
    }
};

struct Hhea {
    int32_t ascender = 800, descender = -200, lineGap = 90, advanceWidthMax = 1000;
    int32_t minLeftSideBearing = -50, minRightSideBearing = -10, xMaxExtent = 900;
    // Zero here means "not set" to TestFont::tables(), which puts in the number of metrics;
    // calling bytes() directly writes the zero as it is.
    int32_t caretSlopeRise = 1, caretSlopeRun = 0, numberOfHMetrics = 0;
    std::string bytes() const {
        Bytes b;
        b.u32(0x00010000).s16(ascender).s16(descender).s16(lineGap).u16(advanceWidthMax);
        b.s16(minLeftSideBearing).s16(minRightSideBearing).s16(xMaxExtent);
        b.s16(caretSlopeRise).s16(caretSlopeRun).zeros(12);
        return b.u16(numberOfHMetrics).s;
    }
};

// Version 1.0 at its full 32 bytes; every limit after the glyph count is zero, whatever the glyphs
// contain.
inline std::string maxp(uint32_t numGlyphs) {
    return Bytes().u32(0x00010000).u16(numGlyphs).zeros(26).s;
}

struct Os2 {
    int32_t version = 1;
    int32_t xAvgCharWidth = 500, usWeightClass = 700, usWidthClass = 5, fsType = 8;
    // ySubscriptXSize ... yStrikeoutPosition, in table order.
    int32_t scripts[10] = {650, 700, 0, 140, 650, 700, 0, 480, 50, 250};
    int32_t sFamilyClass = 0x0801;
    // Appended raw, so it must stay 10 bytes long, as vendor must stay 4; another length shifts
    // every field behind it.
    std::string panose = std::string("\x02\x0b\x06\x03\x03\x08\x04\x02\x02\x04", 10);
    std::string vendor = "TEST";
    int32_t fsSelection = 0x40, usFirstCharIndex = 0x20, usLastCharIndex = 0xFFFD;
    int32_t sTypoAscender = 760, sTypoDescender = -240, sTypoLineGap = 100;
    int32_t usWinAscent = 900, usWinDescent = 250;
    uint32_t codePages1 = 0x80000001, codePages2 = 0x00020000;
    int32_t sxHeight = 500, sCapHeight = 690;
    std::string bytes() const {
        Bytes b;
        b.u16(version).s16(xAvgCharWidth).u16(usWeightClass).u16(usWidthClass).s16(fsType);
        for (int32_t v : scripts)
            b.s16(v);
        b.s16(sFamilyClass).raw(panose).zeros(16).raw(vendor).u16(fsSelection);
        b.u16(usFirstCharIndex).u16(usLastCharIndex).s16(sTypoAscender).s16(sTypoDescender);
        b.s16(sTypoLineGap).u16(usWinAscent).u16(usWinDescent);
        // The table grows with the version: 78 bytes for version 0, 86 for version 1 and 96 from
        // version 2 on. Below version 2 the values of sxHeight and sCapHeight are not written at
        // all.
        if (version >= 1)
            b.u32(codePages1).u32(codePages2);
        if (version >= 2)
            b.s16(sxHeight).s16(sCapHeight).zeros(6);
        return b.s;
    }
};

struct Post {
    // The angle is 16.16 fixed point with a signed whole part and a fraction that is always added,
    // so -12.5 degrees is angleWhole -13 with angleFraction 0x8000.
    int32_t angleWhole = 0, angleFraction = 0;
    int32_t underlinePosition = -100, underlineThickness = 50;
    uint32_t isFixedPitch = 0;
    std::string bytes() const {
        Bytes b;
        b.u32(0x00030000).s16(angleWhole).u16(angleFraction).s16(underlinePosition);
        return b.s16(underlineThickness).u32(isFixedPitch).zeros(16).s;
    }
};

// Every entry is a full advance and bearing pair of 4 bytes; the shorter form with trailing
// bearings alone is not produced, so numberOfHMetrics matches when it equals the number of pairs.
inline std::string hmtx(const std::vector<std::pair<int32_t, int32_t>>& metrics) {
    Bytes b;
    for (const auto& [advance, bearing] : metrics)
        b.u16(advance).s16(bearing);
    return b.s;
}

struct NameRecord {
    int32_t platform, encoding, language, nameId;
    std::string text; // as stored
};

// Each code unit is written high byte first with no byte order mark; a surrogate pair passes
// through as its two units.
inline std::string utf16(const std::u16string& text) {
    Bytes b;
    for (char16_t c : text)
        b.u16(c);
    return b.s;
}

// Records keep the order given. The strings start right after them, at 6 + 12 * n, and each
// record's offset counts from there: for the three names of TestFont the storage begins at 42 and
// the strings sit at 0, 18 and 52.
inline std::string name(const std::vector<NameRecord>& records) {
    Bytes b, strings;
    b.u16(0).u16(records.size()).u16(6 + 12 * records.size());
    for (const NameRecord& r : records) {
        b.u16(r.platform).u16(r.encoding).u16(r.language).u16(r.nameId).u16(r.text.size());
        b.u16(strings.s.size());
        strings.raw(r.text);
    }
    return b.raw(strings.s).s;
}

// One cmap subtable: its platform and encoding, and its bytes from the format field on.
struct CmapSubtable {
    int32_t platform, encoding;
    std::string bytes;
};

inline std::string cmap(const std::vector<CmapSubtable>& subtables) {
    Bytes b, data;
    b.u16(0).u16(subtables.size());
    // Subtable offsets count from the start of the cmap table, past the 4-byte header and 8 bytes
    // per record, so a single subtable begins at 12.
    const size_t start = 4 + 8 * subtables.size();
    for (const CmapSubtable& t : subtables) {
        b.u16(t.platform).u16(t.encoding).u32(start + data.s.size());
        data.raw(t.bytes);
    }
    return b.raw(data.s).s;
}

// The length is fixed at 262: a 6-byte header and one byte for each code 0 to 255. Codes not in
// the map get glyph 0, keys outside that range are ignored, and a glyph number above 255 keeps its
// low byte only.
inline std::string cmapFormat0(const std::map<int32_t, int32_t>& codes) {
    Bytes b;
    b.u16(0).u16(262).u16(0);
    for (int32_t c = 0; c < 256; ++c)
        b.u8(codes.count(c) ? codes.at(c) : 0);
    return b.s;
}

// Code firstCode + i maps to glyphs[i], so a gap in the codes needs an explicit 0.
inline std::string cmapFormat6(int32_t firstCode, const std::vector<int32_t>& glyphs) {
    Bytes b;
    b.u16(6).u16(10 + 2 * glyphs.size()).u16(0).u16(firstCode).u16(glyphs.size());
    for (int32_t g : glyphs)
        b.u16(g);
    return b.s;
}

// Both ends are inclusive. With rangeOffset 0 the glyph is code + delta modulo 65536. Otherwise
// rangeOffset is a byte distance from the segment's own rangeOffset word: with n segments, segment
// i reaches the first glyphIdArray entry with 2 * (n - i).
struct Segment {
    int32_t start, end, delta, rangeOffset;
};

// Segments as given (a test adds the closing 0xFFFF segment itself when it wants one).
inline std::string cmapFormat4(const std::vector<Segment>& segments,
                               const std::vector<int32_t>& glyphIdArray = {}) {
    const size_t n = segments.size();
    Bytes b;
    // 16 bytes are fixed (the 14-byte header and the pad word), each segment adds four words and
    // each array entry one. The binary search fields after the doubled segment count are left at
    // zero.
    b.u16(4).u16(16 + 8 * n + 2 * glyphIdArray.size()).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
    for (const Segment& s : segments)
        b.u16(s.end);
    // The format puts this reserved word between the end codes and the start codes; without it
    // every later array would be read two bytes off.
    b.u16(0);
    for (const Segment& s : segments)
        b.u16(s.start);
    for (const Segment& s : segments)
        b.s16(s.delta);
    for (const Segment& s : segments)
        b.u16(s.rangeOffset);
    for (int32_t g : glyphIdArray)
        b.u16(g);
    return b.s;
}

// An inclusive range of codes whose glyphs run on from glyph: code c maps to glyph + (c - start).
struct Group {
    uint32_t start, end, glyph;
};

inline std::string cmapFormat12(const std::vector<Group>& groups) {
    Bytes b;
    b.u16(12).u16(0).u32(16 + 12 * groups.size()).u32(0).u32(groups.size());
    for (const Group& g : groups)
        b.u32(g.start).u32(g.end).u32(g.glyph);
    return b.s;
}

struct KernPair {
    int32_t left, right, value;
};

// One version-0 subtable; length 0 writes the true length.
inline std::string kernSubtable(int32_t coverage, const std::vector<KernPair>& pairs,
                                int32_t length = 0, int32_t nPairs = -1) {
    Bytes b;
    // A length or pair count passed in goes to the header only, while all pairs are still written,
    // so a test can make the two disagree. The true length wraps in its 16 bits from 10921 pairs
    // on: 14 + 6 * 10921 = 65540 is stored as 4.
    b.u16(0).u16(length != 0 ? length : 14 + 6 * pairs.size()).u16(coverage);
    b.u16(nPairs >= 0 ? nPairs : static_cast<int32_t>(pairs.size())).u16(0).u16(0).u16(0);
    for (const KernPair& p : pairs)
        b.u16(p.left).u16(p.right).s16(p.value);
    return b.s;
}

// The subtables follow each other with no offsets, so a reader finds the next one through the
// length in the one before.
inline std::string kern(const std::vector<std::string>& subtables) {
    Bytes b;
    b.u16(0).u16(subtables.size());
    for (const std::string& t : subtables)
        b.raw(t);
    return b.s;
}

// A one-contour glyph of three points inside the box; instructions make its size odd or even.
inline std::string simpleGlyph(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax,
                               size_t instructions = 0) {
    Bytes b;
    // The 2 is the index of the contour's last point, which is how the format gives the point
    // count of three. The whole glyph takes 29 bytes plus the instructions, so it is odd-sized by
    // default.
    b.s16(1).s16(xMin).s16(yMin).s16(xMax).s16(yMax).u16(2).u16(instructions);
    for (size_t i = 0; i < instructions; ++i)
        b.u8(0x4B);      // MPPEM, harmless
    b.u8(1).u8(1).u8(1); // three on-curve points, 16-bit coordinates: x deltas, then y
    // Coordinates are differences from the previous point, giving (xMin, yMin), (xMax, yMin) and
    // (xMax, yMax), which touch all four sides of the box.
    b.s16(xMin).s16(xMax - xMin).s16(0).s16(yMin).s16(0).s16(yMax - yMin);
    return b.s;
}

// Components with word arguments at the given offsets; MORE_COMPONENTS between them.
inline std::string compositeGlyph(const std::vector<int32_t>& components, int32_t extraFlags = 0) {
    Bytes b;
    // A contour count of -1 marks a composite. The box is fixed and does not follow the
    // components.
    b.s16(-1).s16(0).s16(0).s16(500).s16(700);
    for (size_t i = 0; i < components.size(); ++i) {
        const int32_t flags =
            0x0001 | 0x0002 | extraFlags | (i + 1 < components.size() ? 0x0020 : 0);
        // Component i is shifted right by 10 * i units, so the third one sits at x = 20.
        b.u16(flags).u16(components[i]).s16(10 * static_cast<int32_t>(i)).s16(0);
        // The scale flags decide how many 2.14 numbers follow, and 0x4000 is 1.0, so every form is
        // an identity transform. With several scale flags set, only the first match here writes
        // its data.
        if (extraFlags & 0x0008)
            b.u16(0x4000);
        else if (extraFlags & 0x0040)
            b.u16(0x4000).u16(0x4000);
        else if (extraFlags & 0x0080)
            b.u16(0x4000).u16(0).u16(0).u16(0x4000);
    }
    return b.s;
}

// glyf and loca of the glyphs (an empty string: a glyph without outline), each glyph padded
// to an even length as short offsets need.
inline std::pair<std::string, std::string> glyfLoca(const std::vector<std::string>& glyphs,
                                                    bool shortOffsets) {
    Bytes glyf, loca;
    // Runs once past the last glyph, as loca needs a closing entry to give that glyph's end. The
    // default TestFont glyphs give byte offsets 0, 30, 30, 60, 90, 120, stored halved in the short
    // form; the equal pair is the empty glyph.
    for (size_t g = 0; g <= glyphs.size(); ++g) {
        if (shortOffsets)
            loca.u16(glyf.s.size() / 2);
        else
            loca.u32(glyf.s.size());
        if (g < glyphs.size()) {
            glyf.raw(glyphs[g]);
            if (glyf.s.size() % 2 != 0)
                glyf.u8(0);
        }
    }
    return {glyf.s, loca.s};
}

// A font file of the tables, directory in tag order, each table on a 4-byte boundary.
inline std::string font(const std::map<std::string, std::string>& tables,
                        uint32_t version = 0x00010000, uint32_t base = 0) {
    Bytes b;
    b.u32(version).u16(tables.size()).u16(0).u16(0).u16(0);
    // Directory offsets count from the start of the file, also for a face inside a collection, so
    // base must be the position where this face will be placed. It should be a multiple of 4 to
    // keep the tables aligned.
    uint32_t offset = base + 12 + 16 * static_cast<uint32_t>(tables.size());
    Bytes data;
    for (const auto& [tag, bytes] : tables) {
        // Tags must be exactly four characters, since nothing pads them. Checksums are zero, and
        // the size recorded is the one before padding.
        b.raw(tag).u32(0).u32(offset + data.s.size()).u32(bytes.size());
        // The outer remainder turns 4 into 0 for a table already aligned; a 54-byte head gets 2
        // zeros.
        data.raw(bytes).zeros((4 - bytes.size() % 4) % 4);
    }
    return b.raw(data.s).s;
}

// A collection of faces, each a table map.
inline std::string collection(const std::vector<std::map<std::string, std::string>>& faces) {
    Bytes header;
    header.raw("ttcf").u32(0x00010000).u32(faces.size());
    uint32_t offset = 12 + 4 * static_cast<uint32_t>(faces.size());
    std::string body;
    for (const auto& face : faces) {
        // The offset must be taken before the face is appended, while body still ends where the
        // face will begin. Faces are padded to multiples of 4, so the next one starts aligned too.
        header.u32(offset + body.size());
        body += font(face, 0x00010000, offset + static_cast<uint32_t>(body.size()));
    }
    return header.s + body;
}

// The tables of a small complete TrueType font: glyphs 0 (.notdef), 1 (empty, space) and
// 2-4 ("A", "B", "C"), mapped from U+0020 and U+0041-U+0043 by a (3,1) format 4 subtable.
struct TestFont {
    Head head;
    Hhea hhea;
    Os2 os2;
    Post post;
    std::vector<std::string> glyphs = {simpleGlyph(50, 0, 450, 700), "",
                                       simpleGlyph(0, 0, 600, 700), simpleGlyph(20, -10, 580, 710),
                                       simpleGlyph(30, -20, 560, 720, 1)};
    // One advance and bearing per glyph, in glyph order. The list is not derived from glyphs, so a
    // test that adds a glyph has to add its metrics as well.
    std::vector<std::pair<int32_t, int32_t>> metrics = {
        {500, 50}, {250, 0}, {600, 0}, {620, 20}, {640, 30}};
    std::vector<NameRecord> names = {
        {3, 1, 0x409, 1, utf16(u"Test Sans")},
        {3, 1, 0x409, 4, utf16(u"Test Sans Regular")},
        {3, 1, 0x409, 6, utf16(u"TestSans-Regular")},
    };
    // The deltas wrap to the wanted glyph: 0x20 + (1 - 0x20) = 1, 0x41 + (2 - 0x41) = 2, and
    // 0xFFFF + 1 wraps to 0.
    std::vector<CmapSubtable> cmaps = {
        {3, 1,
         cmapFormat4(
             {{0x20, 0x20, 1 - 0x20, 0}, {0x41, 0x43, 2 - 0x41, 0}, {0xFFFF, 0xFFFF, 1, 0}})}};
    std::string kernTable;
    // Tables added or replaced as given, and tags to leave out.
    std::map<std::string, std::string> extra;
    std::vector<std::string> without;

    std::map<std::string, std::string> tables() const {
        // Works on a copy, so the filled-in count does not stick and a later call follows a
        // changed metrics list.
        Hhea h = hhea;
        if (h.numberOfHMetrics == 0)
            h.numberOfHMetrics = static_cast<int32_t>(metrics.size());
        const auto [glyf, loca] = glyfLoca(glyphs, head.indexToLocFormat == 0);
        std::map<std::string, std::string> t = {
            {"head", head.bytes()},
            {"hhea", h.bytes()},
            {"maxp", maxp(static_cast<uint32_t>(glyphs.size()))},
            {"OS/2", os2.bytes()},
            {"post", post.bytes()},
            {"hmtx", hmtx(metrics)},
            {"name", name(names)},
            {"cmap", cmap(cmaps)},
            {"glyf", glyf},
            {"loca", loca}};
        if (!kernTable.empty())
            t["kern"] = kernTable;
        for (const auto& [tag, bytes] : extra)
            t[tag] = bytes;
        // Removal comes last, so a tag listed here is absent even when extra supplies it.
        for (const std::string& tag : without)
            t.erase(tag);
        return t;
    }
    std::string bytes() const { return font(tables()); }
};

inline std::vector<unsigned char> toVector(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

} // namespace sfnt
