// The TrueType parser on fonts built byte by byte: naming and collection faces, the reading
// primitives, each table's values and units, the character maps and their lookups, kerning,
// glyph boxes, and the bounds a hostile font meets (real fonts are compared with fontTools in
// tests/e2e/test_truetype_fonts.py).
#include "pdf/font/TTF.h"

#include "SfntBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using sfnt::TestFont;

// Found by argument-dependent lookup from the assertions.
inline bool operator==(const PdfGlyphMetrics& a, const PdfGlyphMetrics& b) {
    return a.glyph == b.glyph && a.width == b.width;
}
inline std::ostream& operator<<(std::ostream& out, const PdfGlyphMetrics& m) {
    return out << "{" << m.glyph << ", " << m.width << "}";
}

namespace {

constexpr const char* parseError = "TTF::ParseFontInToTables ::: parsing error in TTF";

std::unique_ptr<TTF> parse(const std::string& bytes, const std::string& name = "test.ttf") {
    return std::make_unique<TTF>(name, "", false, sfnt::toVector(bytes));
}

// The text the constructor throws, or "" when it does not.
std::string failure(const std::string& bytes, const std::string& name = "test.ttf") {
    try {
        parse(bytes, name);
    } catch (const char* text) {
        return text;
    }
    return "";
}

// The reading primitives over given bytes.
struct Reader : FontDataReader {
    explicit Reader(const std::string& bytes) { own(bytes); }
};

} // namespace

TEST(TTF, ReadingPrimitives) {
    Reader r(std::string("\x01\x02\xFF\xFE\x00\x41\x01\x41", 8));
    EXPECT_EQ(r.readUShort(), 0x0102);
    EXPECT_EQ(r.readShort(), -2);
    EXPECT_EQ(r.readUnicodeChar(), u'A');
    EXPECT_EQ(r.tell(), 6);
    EXPECT_EQ(r.readUShort(), 0x0141);
    EXPECT_EQ(r.readByte(), -1); // at the end: -1, the position stays
    EXPECT_EQ(r.tell(), 8);
    EXPECT_STREQ(
        [&] {
            try {
                r.readUByte();
            } catch (const char* text) {
                return text;
            }
            return "";
        }(),
        "EOF");

    r.seek(6);
    EXPECT_THROW(r.readULong(), const char*); // two bytes of four
    EXPECT_EQ(r.tell(), 6);
    r.seek(0);
    EXPECT_EQ(r.readULong(), 0x0102FFFEu);
    r.skip(100); // never past the end
    EXPECT_EQ(r.tell(), 8);
    r.seek(5);
    std::vector<unsigned char> buf(5, 0xAA);
    r.readBytes(buf); // three bytes, the rest keeps its contents
    EXPECT_EQ(buf, (std::vector<unsigned char>{0x41, 0x01, 0x41, 0xAA, 0xAA}));
    r.seek(6);
    EXPECT_EQ(r.readString(4), std::string("\x01\x41\x00\x00", 4));
    r.seek(4);
    EXPECT_EQ(r.readUnicodeString(5), u"A\u0141"); // 5 / 2 units
    r.seek(-1);
    EXPECT_EQ(r.readByte(), -1);
    EXPECT_THROW(r.readUShort(), const char*);
    r.seek(int64_t{1} << 40);
    EXPECT_THROW(r.readUShort(), const char*);
    EXPECT_EQ(r.readString(2), std::string(2, '\0'));
}

TEST(TTF, NamesAndCollectionFaces) {
    EXPECT_EQ(TTF::stripTtcIndex("/f/a.ttc,1"), "/f/a.ttc");
    EXPECT_EQ(TTF::stripTtcIndex("/f/a.ttc"), "/f/a.ttc");
    EXPECT_EQ(TTF::stripTtcIndex("/f.ttc,x/b.ttc,2"), "/f.ttc");
    EXPECT_EQ(TTF::stripTtcIndex("a.ttf"), "a.ttf");

    TestFont f0, f1;
    f1.head.unitsPerEm = 2048;
    const std::string ttc = sfnt::collection({f0.tables(), f1.tables()});
    EXPECT_EQ(parse(ttc, "x.ttc,0")->getHead().unitsPerEm, 1000);
    const auto face1 = parse(ttc, "x.ttc,1");
    EXPECT_EQ(face1->getHead().unitsPerEm, 2048);
    EXPECT_EQ(face1->getFaceIndexText(), "1");
    EXPECT_EQ(face1->getFileName(), "x.ttc");
    EXPECT_GT(face1->getFaceOffset(), 0u);
    EXPECT_EQ(failure(ttc, "x.ttc,2"), parseError); // past the count
    EXPECT_EQ(failure(ttc, "x.ttc,-1"), parseError);
    EXPECT_EQ(failure(f0.bytes(), "x.ttc,0"), parseError); // no "ttcf"
    EXPECT_EQ(failure(ttc, "x.ttf"), parseError);          // a collection is no single font

    // Style suffixes stay with the font; the file is read without them.
    const auto bold = parse(f0.bytes(), "a b.ttf,Bold");
    EXPECT_EQ(bold->getStyleSuffix(), ",Bold");
    EXPECT_EQ(bold->getFileName(), "a b.ttf");
    const auto italic = parse(ttc, "x.ttc,1,Italic");
    EXPECT_EQ(italic->getStyleSuffix(), ",Italic");
    EXPECT_EQ(italic->getHead().unitsPerEm, 2048);

    // Without one of the endings nothing is read and nothing fails.
    const auto none = parse("not a font", "font.dfont");
    EXPECT_TRUE(none->getTables().empty());
    EXPECT_EQ(none->getFontType(), 1);
    EXPECT_EQ(none->charToGlyph('A'), (PdfGlyphMetrics{}));
    EXPECT_EQ(failure("not a font", "font.ttf"), parseError);
    EXPECT_EQ(failure("", "/no/such/dir/font.ttf"), parseError); // no bytes: the file
}

TEST(TTF, VersionsAndRequiredTables) {
    TestFont f;
    EXPECT_FALSE(parse(sfnt::font(f.tables(), 0x4F54544F))->isCff()); // OTTO accepted
    EXPECT_EQ(failure(sfnt::font(f.tables(), 0x00020000)), parseError);

    TestFont cff;
    cff.extra["CFF "] = "cff data";
    cff.without = {"glyf", "loca"};
    const auto otf = parse(sfnt::font(cff.tables(), 0x4F54544F), "a.otf");
    EXPECT_TRUE(otf->isCff());
    EXPECT_EQ(otf->getCffLength(), 8);
    EXPECT_EQ(otf->getFontData().substr(otf->getCffOffset(), 8), "cff data");
    EXPECT_EQ(otf->getGlyphBoxCount(), 0u);

    // Required tables, and those whose absence is no failure.
    for (const char* tag : {"head", "hhea", "hmtx", "cmap", "glyf"}) {
        TestFont t;
        t.without = {tag};
        EXPECT_EQ(failure(t.bytes()), parseError) << tag;
    }
    for (const char* tag : {"OS/2", "post", "name", "kern", "loca", "maxp"}) {
        TestFont t;
        t.without = {tag};
        EXPECT_EQ(failure(t.bytes()), "") << tag;
    }
}

TEST(TTF, HeadHheaOs2Post) {
    TestFont f;
    f.head = {0x1B, 2048, -100, -400, 2000, 1800, 3, 1};
    f.hhea.ascender = 1900;
    f.hhea.descender = -480;
    f.hhea.caretSlopeRise = 1;
    f.hhea.caretSlopeRun = 0;
    f.os2.version = 1;
    f.os2.sTypoDescender = 492; // a positive descender is negated
    f.post.angleWhole = -13;
    f.post.angleFraction = 0x8000;
    f.post.isFixedPitch = 7;
    f.metrics = {{1000, 0}, {0, 0}, {2048, 0}, {1, 0}, {65535, 0}};
    const auto font = parse(f.bytes());
    EXPECT_EQ(font->getHead().flags, 0x1B);
    EXPECT_EQ(font->getHead().unitsPerEm, 2048);
    EXPECT_EQ(font->getHead().xMin, -100);
    EXPECT_EQ(font->getHead().macStyle, 3);
    EXPECT_EQ(font->getHhea().descender, -480);
    EXPECT_EQ(font->getHhea().numberOfHMetrics, 5);
    const TTFOs2Values& os2 = font->getOs2();
    EXPECT_EQ(os2.usWeightClass, 700);
    EXPECT_EQ(os2.ySuperscriptYOffset, 480);
    EXPECT_EQ(os2.yStrikeoutPosition, 250);
    EXPECT_EQ(os2.sFamilyClass, 0x0801);
    EXPECT_EQ(std::string(os2.panose.begin(), os2.panose.end()), f.os2.panose);
    EXPECT_EQ(std::string(os2.achVendID.begin(), os2.achVendID.end()), "TEST");
    EXPECT_EQ(os2.sTypoDescender, -492);
    EXPECT_EQ(os2.ulCodePageRange1, 0x80000001u);
    EXPECT_EQ(os2.ulCodePageRange2, 0x00020000u);
    EXPECT_EQ(os2.capHeight, 1433); // version 1: 2048 * 0.7, truncated
    EXPECT_DOUBLE_EQ(font->getItalicAngle(), -12.5);
    EXPECT_TRUE(font->isFixedPitch());
    EXPECT_EQ(font->getUnderlinePosition(), -100);
    // 1000 units of 2048 are 488/1000 em; 1 unit is 0.
    EXPECT_EQ(font->getGlyphWidths(), (std::vector<int32_t>{488, 0, 1000, 0, 31999}));

    f.os2.version = 2;
    EXPECT_EQ(parse(f.bytes())->getOs2().capHeight, 690);
    f.os2.version = 0;
    EXPECT_EQ(parse(f.bytes())->getOs2().ulCodePageRange1, 0u);
}

TEST(TTF, ItalicAngleWithoutPost) {
    struct Case {
        int32_t rise, run;
        double angle;
    };
    const Case cases[] = {
        {1, 0, 0},       // upright: 0, not -0
        {1, 1, -45},     // leaning right
        {100, -100, 45}, // leaning left
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        TestFont f;
        f.without = {"post"};
        f.hhea.caretSlopeRise = c.rise;
        f.hhea.caretSlopeRun = c.run;
        const auto font = parse(f.bytes());
        EXPECT_DOUBLE_EQ(font->getItalicAngle(), c.angle) << c.rise << "/" << c.run;
        EXPECT_FALSE(std::signbit(font->getItalicAngle()) && c.angle == 0);
        EXPECT_FALSE(font->isFixedPitch());
    }
}

TEST(TTF, WithoutOs2AscentAndDescentComeFromHhea) {
    TestFont f;
    f.without = {"OS/2"};
    f.head.unitsPerEm = 2048;
    f.hhea.ascender = 1901;
    f.hhea.descender = -483;
    const TTFOs2Values os2 = parse(f.bytes())->getOs2();
    EXPECT_EQ(os2.sTypoAscender, 1901);
    EXPECT_EQ(os2.sTypoDescender, -483);
    EXPECT_EQ(os2.capHeight, 1433);
    EXPECT_EQ(os2.usWeightClass, 400);
}

TEST(TTF, NameTable) {
    TestFont f;
    f.names = {
        {1, 0, 0, 4, "Mac Full"},
        {3, 1, 0x409, 4, sfnt::utf16(u"\u0141ukasz Full")},
        {3, 1, 0x415, 1, sfnt::utf16(u"Family")},
        {2, 1, 0, 1, sfnt::utf16(u"ISO")},
        {3, 1, 0x409, 6, sfnt::utf16(u"Post-Script")},
        {1, 0, 0, 6, "MacPS"},
    };
    const auto font = parse(f.bytes());
    EXPECT_EQ(font->getPostScriptName(), "Post-Script"); // the first name ID 6
    TTFNameList full, family, all;
    font->getFullNames(full);
    font->getFamilyNames(family);
    font->getAllNames(all);
    ASSERT_EQ(full.size(), 6u); // one row per record, the rows after the matches empty
    EXPECT_EQ(full[0], (PdfBaseFont::NameRow{"1", "0", "0", "Mac Full"}));
    // A Windows name keeps the low byte of each code unit: U+0141 becomes 0x41.
    EXPECT_EQ(full[1], (PdfBaseFont::NameRow{"3", "1", "1033", "Aukasz Full"}));
    EXPECT_EQ(full[2], PdfBaseFont::NameRow{});
    ASSERT_EQ(family.size(), 6u);
    EXPECT_EQ(family[0], (PdfBaseFont::NameRow{"3", "1", "1045", "Family"}));
    EXPECT_EQ(family[1], (PdfBaseFont::NameRow{"2", "1", "0", "ISO"}));
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[5], (PdfBaseFont::NameRow{"1", "0", "0", "MacPS"}));

    // No name ID 6: the path, every blank a hyphen.
    f.names = {{3, 1, 0x409, 1, sfnt::utf16(u"Family")}};
    EXPECT_EQ(parse(f.bytes(), "/My Fonts/a b.ttf")->getPostScriptName(), "/My-Fonts/a-b.ttf");
    f.without = {"name"};
    const auto nameless = parse(f.bytes(), "c d.ttf,Bold");
    EXPECT_EQ(nameless->getPostScriptName(), "c-d.ttf");
    nameless->getAllNames(all);
    EXPECT_TRUE(all.empty());
}

TEST(TTF, CharacterMapsAndLookups) {
    // Glyphs 0-4; the Windows Unicode map, a Macintosh map, and a UCS-4 map that overrides
    // both for its codes.
    TestFont f;
    f.cmaps = {
        {1, 0, sfnt::cmapFormat6(0x41, {4, 3})},
        {3, 1, sfnt::cmapFormat4({{0x41, 0x43, 2 - 0x41, 0}, {0xFFFF, 0xFFFF, 1, 0}})},
        {3, 10, sfnt::cmapFormat12({{0x1F600, 0x1F601, 3}})},
    };
    const auto font = parse(f.bytes());
    EXPECT_FALSE(font->isFontSpecific());
    EXPECT_EQ(font->getSymbolCMap().size(), 2u);
    EXPECT_EQ(font->charToGlyph(0x41), (PdfGlyphMetrics{2, 600}));
    EXPECT_EQ(font->charToGlyph(0x1F601), (PdfGlyphMetrics{4, 640}));
    EXPECT_EQ(font->charToGlyph(0x44), (PdfGlyphMetrics{})); // not in the Unicode map
    EXPECT_EQ(font->getCodeWidth(0x44), 500);                // glyph 0's
    EXPECT_EQ(font->getCodeWidth(0x43), 640);

    int32_t code = -7;
    EXPECT_EQ(font->getMetricsForGlyph(3, code), (PdfGlyphMetrics{3, 620}));
    EXPECT_EQ(code, 0x1F600); // the UCS-4 map is searched first
    code = -7;
    EXPECT_EQ(font->getMetricsForGlyph(1, code), (PdfGlyphMetrics{1, 250}));
    EXPECT_EQ(code, -7); // no code maps to it: its own width
    EXPECT_EQ(font->getMetricsForGlyph(5, code), (PdfGlyphMetrics{}));
    EXPECT_EQ(font->getGlyphWidthOrZero(1), 250);
    EXPECT_EQ(font->getGlyphWidthOrZero(99), 0);
    EXPECT_EQ(font->getGlyphWidth(99), 640); // the last width

    // A Macintosh map alone answers every lookup; format 0 too.
    TestFont mac;
    mac.cmaps = {{1, 0, sfnt::cmapFormat0({{0x41, 2}, {0xCA, 1}})}};
    const auto macFont = parse(mac.bytes());
    EXPECT_EQ(macFont->charToGlyph(0xCA), (PdfGlyphMetrics{1, 250}));
    EXPECT_EQ(macFont->charToGlyph(0x42), (PdfGlyphMetrics{0, 500})); // mapped to glyph 0
    EXPECT_EQ(macFont->getSymbolCMap().size(), 256u);
}

TEST(TTF, SymbolFontsStoreF0xxUnderTheLowByte) {
    TestFont f;
    f.cmaps = {
        {1, 0, sfnt::cmapFormat0({{0x41, 4}, {0x42, 4}})},
        {3, 0, sfnt::cmapFormat4({{0xF041, 0xF042, 2 - 0xF041, 0}, {0xFFFF, 0xFFFF, 1, 0}})},
    };
    const auto font = parse(f.bytes());
    EXPECT_TRUE(font->isFontSpecific());
    EXPECT_EQ(font->charToGlyph(0x41), (PdfGlyphMetrics{2, 600})); // the (3,0) map replaces
    EXPECT_EQ(font->charToGlyph(0x42), (PdfGlyphMetrics{3, 620}));
    EXPECT_FALSE(font->getSymbolCMap().contains(0xF041));
    EXPECT_EQ(font->charToGlyph(0x43), (PdfGlyphMetrics{0, 500}));
}

TEST(TTF, Format4Segments) {
    struct Case {
        const char* what;
        std::vector<sfnt::Segment> segments;
        std::vector<int32_t> glyphIdArray;
        std::vector<std::pair<int32_t, int32_t>> expected; // code, glyph
    };
    const Case cases[] = {
        {"a segment ending at 0xFFFF stops before it",
         {{0xFFFD, 0xFFFF, 1 - 0xFFFD, 0}},
         {},
         {{0xFFFD, 1}, {0xFFFE, 2}}},
        {"deltas wrap modulo 65536", {{0x10, 0x11, 0xFFF3, 0}}, {}, {{0x10, 3}, {0x11, 4}}},
        {"an index into the glyph array, delta added also to 0",
         {{0x30, 0x32, 1, 2}},
         {2, 0, 3},
         {{0x30, 3}, {0x31, 1}, {0x32, 4}}},
        {"an index past the array maps nothing",
         {{0x30, 0x34, 0, 2}},
         {2, 3},
         {{0x30, 2}, {0x31, 3}}},
        {"a descending segment is skipped",
         {{0x40, 0x41, 1, 0}, {0x39, 0x38, 1, 0}, {0x50, 0x50, 1, 0}},
         {},
         {{0x40, 0x41}, {0x41, 0x42}, {0x50, 0x51}}},
        {"an overlapping segment is skipped",
         {{0x40, 0x42, 0, 0}, {0x42, 0x43, 0, 0}, {0x44, 0x44, 0, 0}},
         {},
         {{0x40, 0x40}, {0x41, 0x41}, {0x42, 0x42}, {0x44, 0x44}}},
    };
    for (const Case& c : cases) {
        TestFont f;
        f.glyphs.resize(0x60, "");
        f.cmaps = {{3, 1, sfnt::cmapFormat4(c.segments, c.glyphIdArray)}};
        const auto font = parse(f.bytes());
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const auto& [code, m] : font->getUnicodeCMap())
            got.emplace_back(code, m.glyph);
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (const auto& [code, glyph] : c.expected)
            if (glyph < 0x60) // glyph ids past the last glyph are ignored
                expected.emplace_back(code, glyph);
        EXPECT_EQ(got, expected) << c.what;
    }
}

TEST(TTF, KerningPairs) {
    TestFont f;
    f.head.unitsPerEm = 2048;
    f.kernTable = sfnt::kern({
        sfnt::kernSubtable(1, {{2, 3, -100}, {3, 4, -1}, {2, 4, 2048}}),
        sfnt::kernSubtable(0x0009, {{2, 3, -200}}), // override bit ignored: replaces
        sfnt::kernSubtable(0x0003, {{4, 4, 50}}),   // minimum values: not read
        sfnt::kernSubtable(0x0101, {{4, 3, 50}}),   // format 1: not read
        sfnt::kernSubtable(1, {{2, 9, 50}}),        // glyph 9 does not exist
    });
    const auto font = parse(f.bytes());
    EXPECT_TRUE(font->hasKerning());
    const std::map<uint32_t, int32_t> expected = {
        {2u << 16 | 3, -97}, {3u << 16 | 4, 0}, {2u << 16 | 4, 1000}};
    EXPECT_EQ(font->getKerningMap(), expected);
    TestFont plain;
    EXPECT_FALSE(parse(plain.bytes())->hasKerning());
}

TEST(TTF, GlyphBoxes) {
    TestFont f;
    f.head.unitsPerEm = 2048;
    const auto font = parse(f.bytes());
    ASSERT_EQ(font->getGlyphBoxCount(), 5u);
    EXPECT_EQ(font->getGlyphBox(0), (std::array<int32_t, 4>{24, 0, 219, 341}));
    EXPECT_FALSE(font->getGlyphBox(1)); // equal loca offsets: no outline
    EXPECT_EQ(font->getGlyphBox(3), (std::array<int32_t, 4>{9, -4, 283, 346}));
    EXPECT_FALSE(font->getGlyphBox(5));
    EXPECT_FALSE(font->getGlyphBox(-1));

    TestFont longLoca;
    longLoca.head.indexToLocFormat = 1;
    EXPECT_EQ(parse(longLoca.bytes())->getGlyphBox(4), (std::array<int32_t, 4>{30, -20, 560, 720}));
}

TEST(TTF, GlyphSlotsByLoca) {
    // The slot lengths from a list of loca offsets in a glyf of 100 bytes, the same whether the
    // offsets are read as long or short loca entries or held.
    struct Case {
        std::vector<uint32_t> offsets;
        std::vector<uint32_t> lengths;
    };
    const Case cases[] = {
        {{0, 10, 10, 40, 100}, {10, 0, 30, 60}},
        {{}, {}},
        {{0}, {}},
        {{20, 10, 30}, {0, 0}},                 // ending before it starts; then starting below 20
        {{0, 40, 20, 60}, {40, 0, 0}},          // starting back inside an earlier slot
        {{0, 40, 120, 60, 80}, {40, 0, 0, 20}}, // an offset past glyf empties the glyphs it bounds
        {{0, 100, 102}, {100, 0}},              // ending past glyf
        {{8, 8, 16}, {0, 8}},                   // glyph data need not start at 0
    };
    for (const Case& c : cases) {
        std::string longLoca, shortLoca;
        for (uint32_t o : c.offsets) {
            longLoca += sfnt::Bytes().u32(o).s;
            shortLoca += sfnt::Bytes().u16(o / 2).s;
        }
        const auto* longBytes = reinterpret_cast<const unsigned char*>(longLoca.data());
        const auto* shortBytes = reinterpret_cast<const unsigned char*>(shortLoca.data());
        const TTFGlyphSlots ways[] = {TTFGlyphSlots(longBytes, c.offsets.size(), false, 100),
                                      TTFGlyphSlots(shortBytes, c.offsets.size(), true, 100),
                                      TTFGlyphSlots(c.offsets, 100)};
        for (const TTFGlyphSlots& slots : ways) {
            ASSERT_EQ(slots.entries(), c.offsets.size());
            ASSERT_EQ(slots.glyphs(), c.lengths.size());
            for (size_t g = 0; g < c.lengths.size(); ++g) {
                EXPECT_EQ(slots.offset(g), c.offsets[g]);
                EXPECT_EQ(slots.length(g), c.lengths[g]) << "glyph " << g;
            }
            EXPECT_EQ(slots.length(c.lengths.size()), 0u); // past the last glyph
        }
        EXPECT_EQ(FontDataReader::glyphSlotLengths(c.offsets, 100), c.lengths);
    }
    // More than 64 glyphs, so that the marks run over several words: every third is empty.
    std::vector<uint32_t> many = {0};
    for (uint32_t g = 0; g < 200; ++g)
        many.push_back(many.back() + (g % 3 == 0 ? 0 : 4));
    const TTFGlyphSlots slots(many, many.back());
    for (size_t g = 0; g < 200; ++g)
        EXPECT_EQ(slots.length(g), g % 3 == 0 ? 0u : 4u) << g;
}

TEST(TTF, DttfTable) {
    // Glyph ids 0, 2 and 5 of a font whose highest id is 5: widths and loca entries follow the
    // list, the other glyphs get 0.
    TestFont f;
    f.extra["dttf"] = sfnt::Bytes()
                          .u16(1)
                          .u16(0)
                          .u32(7)
                          .u16(0)
                          .u16(5)
                          .u16(0)
                          .u16(0)
                          .u16(3)
                          .u16(0)
                          .u16(2)
                          .u16(5)
                          .s;
    f.metrics = {{500, 0}, {600, 0}, {700, 0}};
    const std::string glyph = sfnt::simpleGlyph(0, 0, 100, 100);
    f.glyphs.assign(6, glyph); // for maxp only
    f.extra["glyf"] = glyph + glyph;
    f.extra["loca"] = sfnt::Bytes().u16(0).u16(glyph.size() / 2).u16(glyph.size()).s;
    f.cmaps = {{3, 1, sfnt::cmapFormat4({{0x41, 0x41, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}})}};
    const auto font = parse(f.bytes());
    EXPECT_EQ(font->getDttf().highestGlyph(), 5);
    EXPECT_EQ(font->getDttf().glyphIds, (std::vector<int32_t>{0, 2, 5}));
    EXPECT_EQ(font->getGlyphWidths(), (std::vector<int32_t>{500, 0, 600, 0, 0, 700}));
    // Six offsets: 0, 0, 28, 0, 0, 58; only glyph 1's slot is in order.
    ASSERT_EQ(font->getGlyphBoxCount(), 5u);
    EXPECT_FALSE(font->getGlyphBox(0));
    EXPECT_TRUE(font->getGlyphBox(1));
    EXPECT_FALSE(font->getGlyphBox(4));
}

TEST(TTF, CodePageNames) {
    TestFont f;
    parse(f.bytes());
    const std::vector<std::string>& names = TTF::codePageNames();
    ASSERT_EQ(names.size(), 64u);
    EXPECT_EQ(names[0], "1252 Latin 1");
    EXPECT_EQ(names[18], "936 Chinese: Simplified chars--PRC and Singapore");
    EXPECT_EQ(names[31], "Symbol Character Set");
    EXPECT_EQ(names[63], "437 US");
    for (int bit : {9, 15, 22, 28, 32, 47})
        EXPECT_EQ(names[bit], "") << bit;
}

TEST(TTF, HostileValuesAreBounded) {
    // unitsPerEm 0 cannot scale anything.
    TestFont zero;
    zero.head.unitsPerEm = 0;
    EXPECT_EQ(failure(zero.bytes()), parseError);

    // No metrics: every width is 0.
    TestFont noMetrics;
    noMetrics.hhea.numberOfHMetrics = 0;
    noMetrics.metrics = {};
    noMetrics.extra["hmtx"] = "";
    const auto widthless = parse(noMetrics.bytes());
    EXPECT_TRUE(widthless->getGlyphWidths().empty());
    EXPECT_EQ(widthless->getGlyphWidth(3), 0);
    EXPECT_EQ(widthless->charToGlyph(0x41), (PdfGlyphMetrics{2, 0}));

    // A table that runs past the data.
    TestFont f;
    std::string bytes = f.bytes();
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(failure(bytes), parseError);
    // A directory entry far past the data, 64-bit arithmetic included.
    std::string far = f.bytes();
    sfnt::put16(far, 12 + 8, 0xFFFF);
    sfnt::put16(far, 12 + 10, 0xFFF0);
    EXPECT_EQ(failure(far), parseError);
}
