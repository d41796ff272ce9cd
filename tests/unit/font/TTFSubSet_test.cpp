// The TrueType subsetter on fonts built byte by byte: the composite closure, the table lists
// and the offset table, loca in both formats, checksums and head's adjustment, dttf fonts, and
// what an inconsistent font can and cannot make it do (real fonts: test_truetype_fonts.py).
#include "pdf/font/TTFSubSet.h"

#include "pdf/font/TTF.h"

#include "SfntBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using sfnt::TestFont;

namespace {

std::string subsetOf(const std::string& font, const std::set<int32_t>& glyphs, bool keepCmap = true,
                     bool keepNames = false, uint32_t faceOffset = 0) {
    PdfGlyphMap map;
    for (int32_t g : glyphs)
        map[g] = {g, 1, 2};
    return TTFSubSet("test.ttf", font, 0, map, faceOffset, keepCmap, keepNames).subset();
}

std::string failure(const std::string& font, const std::set<int32_t>& glyphs = {1}) {
    try {
        subsetOf(font, glyphs);
    } catch (const char* text) {
        return text;
    }
    return "";
}

uint32_t u32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<unsigned char>(s[at + 1]) << 16 |
           static_cast<unsigned char>(s[at + 2]) << 8 | static_cast<unsigned char>(s[at + 3]);
}

uint32_t u16(const std::string& s, size_t at) {
    return static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]);
}

// The tables of a font file by its directory.
std::map<std::string, std::string> tablesOf(const std::string& font) {
    std::map<std::string, std::string> out;
    for (uint32_t i = 0; i < u16(font, 4); ++i) {
        const size_t record = 12 + 16 * i;
        out[font.substr(record, 4)] = font.substr(u32(font, record + 8), u32(font, record + 12));
    }
    return out;
}

// Glyph g's bytes by the loca and glyf of a font file.
std::string glyphOf(const std::string& font, int32_t g, bool shortLoca) {
    const auto t = tablesOf(font);
    const std::string& loca = t.at("loca");
    const uint32_t start = shortLoca ? 2 * u16(loca, 2 * g) : u32(loca, 4 * g);
    const uint32_t end = shortLoca ? 2 * u16(loca, 2 * g + 2) : u32(loca, 4 * g + 4);
    return t.at("glyf").substr(start, end - start);
}

// Glyphs 0-12 of which 3 is a composite of 7 and 9, 9 one of 12, and 5 of 6; 4 is empty.
TestFont compositeFont() {
    TestFont f;
    f.glyphs.clear();
    for (int32_t g = 0; g < 13; ++g)
        f.glyphs.push_back(sfnt::simpleGlyph(g, 0, 100 + g, 700, g % 3));
    f.glyphs[3] = sfnt::compositeGlyph({7, 9});
    f.glyphs[9] = sfnt::compositeGlyph({12}, 0x0008);
    f.glyphs[4] = "";
    f.glyphs[5] = sfnt::compositeGlyph({6}, 0x0080);
    f.metrics.resize(13, {500, 0});
    return f;
}

std::set<int32_t> keptGlyphs(const std::string& subset, bool shortLoca) {
    std::set<int32_t> kept;
    const uint32_t entries =
        static_cast<uint32_t>(tablesOf(subset).at("loca").size()) / (shortLoca ? 2 : 4);
    for (uint32_t g = 0; g + 1 < entries; ++g)
        if (!glyphOf(subset, static_cast<int32_t>(g), shortLoca).empty())
            kept.insert(static_cast<int32_t>(g));
    return kept;
}

} // namespace

TEST(TTFSubSet, CompositesAreFollowed) {
    const TestFont f = compositeFont();
    const std::string source = f.bytes();
    const std::string subset = subsetOf(source, {3});
    EXPECT_EQ(keptGlyphs(subset, true), (std::set<int32_t>{0, 3, 7, 9, 12}));
    for (int32_t g : {0, 3, 7, 9, 12})
        EXPECT_EQ(glyphOf(subset, g, true), glyphOf(source, g, true)) << g;
    // An empty glyph adds nothing, even with a composite after it; a two-by-two component.
    EXPECT_EQ(keptGlyphs(subsetOf(source, {4}), true), (std::set<int32_t>{0}));
    EXPECT_EQ(keptGlyphs(subsetOf(source, {5, 8}), true), (std::set<int32_t>{0, 5, 6, 8}));
    // Ids past the last glyph, or no glyph id at all, are not copied.
    EXPECT_EQ(keptGlyphs(subsetOf(source, {1, 13, 40000, 70000, -5}), true),
              (std::set<int32_t>{0, 1}));
}

TEST(TTFSubSet, LayoutOfTheFile) {
    struct Case {
        bool keepCmap, keepNames, hinting;
        std::vector<std::string> tags;
    };
    const std::vector<std::string> nine = {"cvt ", "fpgm", "glyf", "head", "hhea",
                                           "hmtx", "loca", "maxp", "prep"};
    const Case cases[] = {
        {false, false, true, nine},
        {true, false, false, {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"}},
        {true,
         false,
         true,
         {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}},
        {false,
         true,
         true,
         {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name",
          "prep"}},
    };
    for (const Case& c : cases) {
        TestFont f;
        f.kernTable = sfnt::kern({sfnt::kernSubtable(1, {{2, 3, -50}})});
        if (c.hinting) {
            f.extra["cvt "] = std::string("\x00\x10\x00", 3); // lengths off the 4-byte grid
            f.extra["fpgm"] = "\xB0\x01";
            f.extra["prep"] = "\xB0\x02\x01";
        }
        const std::string source = f.bytes();
        const std::string subset = subsetOf(source, {2}, c.keepCmap, c.keepNames);
        const uint32_t n = u16(subset, 4);
        ASSERT_EQ(n, c.tags.size());
        EXPECT_EQ(u32(subset, 0), 0x00010000u);
        uint32_t e = 0;
        while ((2u << e) <= n)
            ++e;
        EXPECT_EQ(u16(subset, 6), 16u << e);
        EXPECT_EQ(u16(subset, 8), e);
        EXPECT_EQ(u16(subset, 10), 16 * n - (16u << e));
        // The two counts whose values are worth seeing.
        const std::vector<uint32_t> header = {u16(subset, 6), u16(subset, 8), u16(subset, 10)};
        if (n == 7) {
            EXPECT_EQ(header, (std::vector<uint32_t>{64, 2, 48}));
        } else if (n == 12) {
            EXPECT_EQ(header, (std::vector<uint32_t>{128, 3, 64}));
        }

        // Records in list order, tables back to back on 4-byte boundaries, zero padding, and
        // the checksum of each table's real bytes (head's with its adjustment as 0).
        const auto sourceTables = tablesOf(source);
        uint32_t next = 12 + 16 * n;
        for (uint32_t i = 0; i < n; ++i) {
            const size_t record = 12 + 16 * i;
            const std::string tag = subset.substr(record, 4);
            EXPECT_EQ(tag, c.tags[i]);
            const uint32_t offset = u32(subset, record + 8), length = u32(subset, record + 12);
            EXPECT_EQ(offset, next) << tag;
            std::string table = subset.substr(offset, length);
            if (tag == "head") {
                EXPECT_EQ(table.substr(0, 8) + table.substr(12),
                          sourceTables.at("head").substr(0, 8) +
                              sourceTables.at("head").substr(12));
                table.replace(8, 4, 4, '\0');
            } else if (tag != "glyf" && tag != "loca") {
                EXPECT_EQ(table, sourceTables.at(tag)) << tag;
            }
            EXPECT_EQ(u32(subset, record + 4),
                      TTFSubSet::calcChecksum(reinterpret_cast<const unsigned char*>(table.data()),
                                              table.size()))
                << tag;
            next = offset + ((length + 3) & ~3u);
            EXPECT_EQ(subset.substr(offset + length, next - offset - length),
                      std::string(next - offset - length, '\0'));
        }
        EXPECT_EQ(next, subset.size());
        EXPECT_EQ(TTFSubSet::calcChecksum(reinterpret_cast<const unsigned char*>(subset.data()),
                                          subset.size()),
                  0xB1B0AFBAu);
        // With a cmap the subset parses, and its glyphs keep their ids.
        if (!c.keepCmap && !c.keepNames)
            continue;
        TTF reparsed("subset.ttf", "", false, sfnt::toVector(subset));
        EXPECT_EQ(reparsed.getGlyphBoxCount(), 5u);
        EXPECT_TRUE(reparsed.getGlyphBox(2));
        EXPECT_FALSE(reparsed.getGlyphBox(3));
        EXPECT_EQ(reparsed.charToGlyph(0x41).glyph, 2);
    }
}

TEST(TTFSubSet, LocaFormats) {
    for (int32_t format : {0, 1}) {
        TestFont f = compositeFont();
        f.head.indexToLocFormat = format;
        const std::string source = f.bytes();
        const std::string subset = subsetOf(source, {3, 10});
        const auto t = tablesOf(subset);
        const bool shortLoca = format == 0;
        EXPECT_EQ(t.at("loca").size(), tablesOf(source).at("loca").size()) << format;
        EXPECT_EQ(t.at("maxp"), tablesOf(source).at("maxp"));
        // The last entry is the length of the copied glyph data.
        const uint32_t last = shortLoca ? 2 * u16(t.at("loca"), 2 * 13) : u32(t.at("loca"), 4 * 13);
        EXPECT_EQ(last, t.at("glyf").size());
        uint32_t copied = 0;
        for (int32_t g : {0, 3, 7, 9, 10, 12})
            copied += static_cast<uint32_t>(glyphOf(source, g, shortLoca).size());
        EXPECT_EQ(last, copied);
        EXPECT_EQ(keptGlyphs(subset, shortLoca), (std::set<int32_t>{0, 3, 7, 9, 10, 12}));
    }
}

TEST(TTFSubSet, FaceOfACollection) {
    TestFont a, b = compositeFont();
    const std::string ttc = sfnt::collection({a.tables(), b.tables()});
    TTF face("x.ttc,1", "", false, sfnt::toVector(ttc));
    const std::string subset = subsetOf(ttc, {3}, true, false, face.getFaceOffset());
    EXPECT_EQ(keptGlyphs(subset, true), (std::set<int32_t>{0, 3, 7, 9, 12}));
}

TEST(TTFSubSet, ReadingAndWritingPrimitives) {
    PdfGlyphMap none;
    TTFSubSet s("x.ttf", std::string("\x01\x02\x03", 3), 1, none, 0, false, false);
    EXPECT_EQ(s.tell(), 1); // the start position
    std::vector<unsigned char> buffer(4, 0xEE);
    EXPECT_EQ(s.readBytesAt(buffer, 1, 5), 2);
    EXPECT_EQ(buffer, (std::vector<unsigned char>{0xEE, 0x02, 0x03, 0xEE}));
    EXPECT_EQ(s.tell(), 3);
    EXPECT_EQ(s.readBytesAt(buffer, 0, 1), 0);
    s.seek(2);
    EXPECT_EQ(s.readTag(4), std::string("\x03\0\0\0", 4));
    const unsigned char odd[] = {0, 0, 0, 1, 0x80};
    EXPECT_EQ(TTFSubSet::calcChecksum(odd, 5), 0x80000001u);
    EXPECT_EQ(TTFSubSet::calcChecksum(odd, 0), 0u);
}

TEST(TTFSubSet, Failures) {
    struct Case {
        const char* what;
        std::string font;
        const char* text;
    };
    TestFont noHead, noLoca, noGlyf, noHmtx, cff;
    noHead.without = {"head"};
    noLoca.without = {"loca"};
    noGlyf.without = {"glyf"};
    noHmtx.without = {"hmtx"};
    cff.extra["CFF "] = "cff";
    std::string cut = TestFont().bytes();
    cut.resize(cut.size() - 2);
    const Case cases[] = {
        {"no head", noHead.bytes(), "TTFSubSet::readLoca ::: table 'head' should exist in TTF"},
        {"no loca", noLoca.bytes(), "TTFSubSet::readLoca ::: table 'loca' should exist in TTF"},
        {"no glyf", noGlyf.bytes(), "TTFSubSet::flatGlyphs ::: table 'glyf' should exist in TTF"},
        {"no hmtx", noHmtx.bytes(),
         "TTFSubSet::gen_DttfHmtxTab ::: table 'hmtx' should exist in TTF"},
        {"CFF outlines", sfnt::font(cff.tables(), 0x4F54544F),
         "TTFSubSet::gen_subTabDir ::: wrong true type file"},
        {"a table past the data", cut, "EOF"},
        {"nothing", "", "EOF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.font), c.text) << c.what;
}

TEST(TTFSubSet, InconsistentLocaEmptiesGlyphsOnly) {
    // Offsets that go back, overlap or leave glyf: such glyphs are empty, and the glyph data
    // copied never exceeds glyf.
    TestFont f = compositeFont();
    f.head.indexToLocFormat = 1;
    const std::string source = f.bytes();
    auto tables = f.tables();
    std::string& loca = tables["loca"];
    const uint32_t glyfLength = static_cast<uint32_t>(tables["glyf"].size());
    const auto set = [&](int32_t g, uint32_t v) {
        sfnt::put16(loca, 4 * g, v >> 16);
        sfnt::put16(loca, 4 * g + 2, v & 0xFFFF);
    };
    set(6, u32(loca, 4 * 1));   // glyph 5 would take glyphs 1-5 again: goes back
    set(10, glyfLength + 1000); // glyph 9 would run past glyf
    set(12, 0xFFFFFFF0u);       // far past: glyph 11 and 12 empty
    const std::string broken = sfnt::font(tables);
    const std::string subset = subsetOf(broken, {1, 2, 5, 6, 8, 9, 10, 11, 12});
    const auto kept = keptGlyphs(subset, false);
    EXPECT_EQ(kept, (std::set<int32_t>{0, 1, 2, 8}));
    EXPECT_LE(tablesOf(subset).at("glyf").size(), glyfLength);
    for (int32_t g : kept)
        EXPECT_EQ(glyphOf(subset, g, false), glyphOf(source, g, false)) << g;
    // The parser agrees on which glyphs have outlines.
    TTF parsed("broken.ttf", "", false, sfnt::toVector(broken));
    for (int32_t g : {5, 9, 10, 11, 12})
        EXPECT_FALSE(parsed.getGlyphBox(g)) << g;
    EXPECT_TRUE(parsed.getGlyphBox(8));
}

TEST(TTFSubSet, CompositeCyclesAndDepth) {
    // 1 -> 2 -> 1 is a cycle; 3 -> 4 -> ... -> 30 a chain deeper than composites may nest.
    TestFont f;
    f.glyphs.assign(31, sfnt::simpleGlyph(0, 0, 10, 10));
    f.glyphs[1] = sfnt::compositeGlyph({2});
    f.glyphs[2] = sfnt::compositeGlyph({1, 2});
    for (int32_t g = 3; g < 30; ++g)
        f.glyphs[g] = sfnt::compositeGlyph({g + 1});
    f.metrics.assign(31, {500, 0});
    const std::string subset = subsetOf(f.bytes(), {1, 3});
    const auto kept = keptGlyphs(subset, true);
    EXPECT_TRUE(kept.count(1) && kept.count(2));
    std::set<int32_t> chain;
    for (int32_t g = 3; g <= 3 + TTFSubSet::maxCompositeDepth; ++g)
        chain.insert(g);
    std::set<int32_t> expected = {0, 1, 2};
    expected.insert(chain.begin(), chain.end());
    EXPECT_EQ(kept, expected);

    // A component list that runs past its own slot is read up to the slot's end only: the
    // glyph after it would give glyph 4 as one more component.
    TestFont g;
    std::string runaway = sfnt::compositeGlyph({2, 3});
    sfnt::put16(runaway, 18, 0x0023); // the last component claims more after it
    g.glyphs[1] = runaway;
    g.glyphs[2] = sfnt::simpleGlyph(4, 0, 10, 10);
    EXPECT_EQ(keptGlyphs(subsetOf(g.bytes(), {1}), true), (std::set<int32_t>{0, 1, 2, 3}));
}

TEST(TTFSubSet, DttfFonts) {
    // A font whose dttf list holds glyphs 0, 2 and 3 of ids up to 3: hmtx is rebuilt for
    // highest id + 1 glyphs, maxp and hhea say so, and each listed glyph runs to the next.
    TestFont f;
    const std::string a = sfnt::simpleGlyph(0, 0, 10, 10, 1),
                      b = sfnt::simpleGlyph(0, 0, 20, 20, 1),
                      c = sfnt::simpleGlyph(0, 0, 30, 30, 1);
    f.extra["dttf"] = sfnt::Bytes()
                          .u16(1)
                          .u16(0)
                          .u32(0)
                          .u16(0)
                          .u16(3)
                          .u16(0)
                          .u16(0)
                          .u16(4)
                          .u16(0)
                          .u16(2)
                          .u16(3)
                          .u16(3)
                          .s;
    f.extra["glyf"] = a + b + c;
    f.extra["loca"] = sfnt::Bytes()
                          .u16(0)
                          .u16(a.size() / 2)
                          .u16((a.size() + b.size()) / 2)
                          .u16((a.size() + b.size()) / 2)
                          .s;
    f.metrics = {{500, 1}, {600, 2}, {700, 3}, {700, 3}};
    f.glyphs.assign(7, a);       // maxp: 7 glyphs
    f.hhea.numberOfHMetrics = 9; // and 9 metrics
    const std::string subset = subsetOf(f.bytes(), {2});
    const auto t = tablesOf(subset);
    EXPECT_EQ(u16(t.at("maxp"), 4), 4u);
    EXPECT_EQ(u16(t.at("hhea"), 34), 4u);
    EXPECT_EQ(t.at("hmtx"), sfnt::hmtx({{500, 1}, {0, 0}, {600, 2}, {700, 3}}));
    // Every listed glyph is copied (the list, not the set, decides), duplicates once.
    EXPECT_EQ(t.at("glyf"), a + b + c);
    EXPECT_EQ(TTFSubSet::calcChecksum(reinterpret_cast<const unsigned char*>(subset.data()),
                                      subset.size()),
              0xB1B0AFBAu);

    // maxp and hhea too short to patch.
    TestFont shortMaxp = f;
    shortMaxp.extra["maxp"] = std::string(4, '\0');
    EXPECT_EQ(failure(shortMaxp.bytes(), {2}), "EOF");
    TestFont shortHhea = f;
    shortHhea.extra["hhea"] = f.hhea.bytes().substr(0, 34);
    EXPECT_EQ(failure(shortHhea.bytes(), {2}), "EOF");
}
