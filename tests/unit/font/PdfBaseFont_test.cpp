// The base's own behaviour on a stand-in font: the per-code tables that the encoding makes,
// conversion of text to codes, widths, kerning, ascent and descent.
#include "pdf/font/PdfBaseFont.h"

#include "pdf/font/GlyphList.h"

#include "StandInFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

namespace {

const char* const smallGlyphList = "space;0020\nA;0041\nB;0042\nC;0043\nEuro;20AC\n"
                                   "Alpha;0391\nbeta;03B2\nfathatan;064B\n";

Bytes bytesOf(PdfBaseFont& font, const std::u16string& text) {
    Bytes out;
    font.convertToBytes(text, out);
    return out;
}

Bytes charBytes(PdfBaseFont& font, int32_t c) {
    Bytes out{0xEE};
    font.convertCharToBytes(c, out);
    return out;
}

// A simple font in the encoding whose raw width of each character is its value.
std::unique_ptr<StandInFont> simpleFont(const std::string& encoding) {
    auto font = std::make_unique<StandInFont>(PdfBaseFont::kindType1, encoding);
    for (int32_t c = 0; c < 0x10000; ++c)
        font->rawWidths[c] = c;
    font->build();
    return font;
}

} // namespace

TEST(PdfBaseFont, NewFontHasEmptyTables) {
    auto font = PdfBaseFont::newEmptyFont();
    std::vector<int32_t> widths, unicode;
    std::vector<std::string> names;
    font->getWidths(widths);
    font->getUnicodeDifferences(unicode);
    font->getGlyphNames(names);
    EXPECT_EQ(widths, std::vector<int32_t>(256, 0));
    EXPECT_EQ(unicode, std::vector<int32_t>(256, 0));
    EXPECT_EQ(names, std::vector<std::string>(256));
    EXPECT_TRUE(font->isFontSpecific());
    EXPECT_TRUE(font->isSubset());
    EXPECT_FALSE(font->isForceWidths());
    EXPECT_FALSE(font->isDirectTextToBytes());
    EXPECT_FALSE(font->isFastWinAnsi());
    EXPECT_EQ(font->getFontType(), 0);
    EXPECT_EQ(font->getUnicodeDifference(-1), 0);
    EXPECT_EQ(font->getUnicodeDifference(256), 0);
    EXPECT_EQ(font->getTextWidthStrict(u"abc"), 0);
    EXPECT_EQ(font->getKerning('A', 'V'), 0);
    EXPECT_FALSE(font->setKerning('A', 'V', -80));
    EXPECT_FALSE(font->hasKerning());
}

TEST(PdfBaseFont, CodePageEncodingNamesEveryCode) {
    GlyphList::loadText(smallGlyphList);
    auto font = simpleFont("1252");
    std::vector<std::string> names;
    std::vector<int32_t> widths, unicode;
    font->getGlyphNames(names);
    font->getWidths(widths);
    font->getUnicodeDifferences(unicode);
    EXPECT_EQ(names[0x41], "A");
    EXPECT_EQ(names[0x80], "Euro");
    EXPECT_EQ(names[0x61], ".notdef"); // not in the list
    EXPECT_EQ(unicode[0x80], 0x20AC);
    EXPECT_EQ(unicode[0x81], 0xFFFD);
    EXPECT_EQ(widths[0x80], 0x20AC);
    EXPECT_EQ(widths[0x41], 0x41);
    // The raw metrics are asked for with the character and its glyph name.
    EXPECT_EQ(font->rawWidthCalls[0x80], (std::pair<int32_t, std::string>{0x20AC, "Euro"}));

    // Another code page stops at the NUL of code 0, which becomes "?".
    auto cp1250 = simpleFont("1250");
    EXPECT_EQ(cp1250->getUnicodeDifference(0), u'?');
    EXPECT_EQ(cp1250->getUnicodeDifference(0x41), 0x41);
    EXPECT_EQ(cp1250->getUnicodeDifference(0xA3), 0x0141); // L with stroke in 1250

    // Without a glyph list every code is ".notdef".
    GlyphList::loadText("");
    auto bare = simpleFont("1252");
    bare->getGlyphNames(names);
    EXPECT_EQ(names, std::vector<std::string>(256, ".notdef"));
}

TEST(PdfBaseFont, FontSpecificTablesComeFromTheRawCodes) {
    StandInFont font(PdfBaseFont::kindTrueType, "1252", true);
    font.rawWidths = {{0x41, 600}, {0xF041, 999}};
    font.rawBoxes = {{0x41, {0, -10, 500, 700}}};
    font.build();
    std::vector<int32_t> widths;
    font.getWidths(widths);
    EXPECT_EQ(widths[0x41], 600);
    std::vector<int32_t> box;
    font.getCharBBox(0x41, box);
    EXPECT_EQ(box, (std::vector<int32_t>{0, -10, 500, 700}));
    // Glyph names and Unicode values are left as they were.
    EXPECT_EQ(font.getUnicodeDifference(0x41), 0);
    EXPECT_EQ(font.rawWidthCalls.size(), 256u);
    EXPECT_EQ(font.rawWidthCalls[0x41].second, "");
}

TEST(PdfBaseFont, SimpleCustomEncodingListsCharactersFromTheFirstCode) {
    GlyphList::loadText("space;0020\nA;0041\nB;0042\n");
    auto font = simpleFont("#simple 32 20, 41\tFFFF\n42");
    std::vector<std::string> names;
    font->getGlyphNames(names);
    EXPECT_EQ(font->getUnicodeDifference(32), 0x20);
    EXPECT_EQ(font->getUnicodeDifference(33), 0x41);
    // U+FFFF has no glyph name: it uses no code.
    EXPECT_EQ(font->getUnicodeDifference(34), 0x42);
    EXPECT_EQ(names[33], "A");
    EXPECT_EQ(names[35], ".notdef");
    EXPECT_EQ(names[0], ".notdef");
    const std::map<int32_t, int32_t> special{{0x20, 32}, {0x41, 33}, {0x42, 34}};
    EXPECT_EQ(font->getSpecialMap(), special);
    // Text converts through the custom map only; other characters vanish.
    EXPECT_EQ(bytesOf(*font, u"AxB "), (Bytes{33, 34, 32}));
    EXPECT_EQ(charBytes(*font, 'B'), Bytes{34});
    EXPECT_EQ(charBytes(*font, 'x'), Bytes{});
    EXPECT_TRUE(font->charExists('A'));
    EXPECT_FALSE(font->charExists('C'));

    // A first code out of range lists nothing; the list stops at code 255.
    auto none = simpleFont("#simple -3 41 42");
    EXPECT_TRUE(none->getSpecialMap().empty());
    auto last = simpleFont("#simple 255 41 42");
    EXPECT_EQ(last->getSpecialMap(), (std::map<int32_t, int32_t>{{0x41, 255}}));
    // Without a first code the list starts at 0.
    auto bare = simpleFont("#simple");
    EXPECT_TRUE(bare->getSpecialMap().empty());
}

TEST(PdfBaseFont, FullCustomEncodingReadsTriples) {
    GlyphList::loadText("");
    auto font = simpleFont("#full 'A Alpha 391 66 beta 3B2 300 gamma 1F 7");
    std::vector<std::string> names;
    font->getGlyphNames(names);
    EXPECT_EQ(names[65], "Alpha");
    EXPECT_EQ(font->getUnicodeDifference(65), 0x391);
    EXPECT_EQ(names[66], "beta");
    EXPECT_EQ(font->getUnicodeDifference(66), 0x3B2);
    // Code 300 is taken modulo 256.
    EXPECT_EQ(names[44], "gamma");
    const std::map<int32_t, int32_t> special{{0x391, 65}, {0x3B2, 66}, {0x1F, 44}};
    EXPECT_EQ(font->getSpecialMap(), special);
    std::vector<int32_t> widths;
    font->getWidths(widths);
    EXPECT_EQ(widths[65], 0x391);
    EXPECT_EQ(bytesOf(*font, u"\u03B2\u0391"), (Bytes{66, 65}));
    // The trailing pair after the last triple is ignored.
    EXPECT_EQ(names[7], ".notdef");
    // Unicode values keep 16 bits, negative codes wrap into 0 to 255.
    auto wrapped = simpleFont("#full -1 x 10041");
    EXPECT_EQ(wrapped->getSpecialMap(), (std::map<int32_t, int32_t>{{0x41, 255}}));
}

TEST(PdfBaseFont, ConversionRules) {
    auto font = simpleFont("1252");
    // The encoding: characters outside it vanish.
    EXPECT_EQ(bytesOf(*font, u"A\u20AC\u0141"), (Bytes{0x41, 0x80}));
    EXPECT_EQ(charBytes(*font, 0x20AC), Bytes{0x80});
    EXPECT_EQ(charBytes(*font, 0x0141), Bytes{});
    // Only the low 16 bits of a character count.
    EXPECT_EQ(charBytes(*font, 0x10041), Bytes{0x41});
    // Direct: the low byte of every character.
    font->setDirectTextToBytes(true);
    EXPECT_EQ(bytesOf(*font, u"A\u0141"), (Bytes{0x41, 0x41}));
    EXPECT_EQ(charBytes(*font, 0x0141), Bytes{0x41});
    // An empty text leaves the output as it was.
    Bytes out{7};
    font->convertToBytes(u"", out);
    EXPECT_EQ(out, Bytes{7});
}

TEST(PdfBaseFont, WidthsInWinAnsi) {
    auto font = simpleFont("1252");
    font->setWidth(0, 11);
    // Without the fast path the text is converted first.
    EXPECT_EQ(font->getTextWidth(u"AB\u20AC"), 0x41 + 0x42 + 0x20AC);
    EXPECT_EQ(font->getTextWidth(u"A\u0141"), 0x41);
    EXPECT_EQ(font->getCharWidth(0x20AC), 0x20AC);
    EXPECT_EQ(font->getCharWidth(0x0141), 0);

    font->setFastWinAnsi(true);
    EXPECT_EQ(font->getTextWidth(u"AB\u20AC"), 0x41 + 0x42 + 0x20AC);
    // A character outside WinAnsi adds the width of code 0 on the fast path.
    EXPECT_EQ(font->getTextWidth(u"A\u0141"), 0x41 + 11);
    // One character: no reverse lookup, so the euro sign is 0 while its text is not.
    EXPECT_EQ(font->getCharWidth(0x20AC), 0);
    EXPECT_EQ(font->getTextWidth(u"\u20AC"), 0x20AC);
    EXPECT_EQ(font->getCharWidth(0x9F), 0);
    EXPECT_EQ(font->getCharWidth(0xE9), 0xE9);
    EXPECT_EQ(font->getCharWidth(-5), 0);
    EXPECT_EQ(font->getCharWidth(0x141), 0);
}

TEST(PdfBaseFont, WidthSumsSaturate) {
    StandInFont font(PdfBaseFont::kindType1);
    font.setFontSpecific(false);
    font.setDirectTextToBytes(true);
    font.setWidth('W', 2000000000);
    EXPECT_EQ(font.getTextWidth(u"WWW"), INT32_MAX);
    font.setWidth('w', -2000000000);
    EXPECT_EQ(font.getTextWidth(u"www"), INT32_MIN);
}

TEST(PdfBaseFont, WidthsInPoints) {
    auto font = simpleFont("1252");
    font->setWidth('A', 667);
    font->setWidth('V', 667);
    const double milli = static_cast<double>(0.001f);
    EXPECT_EQ(font->getWidthPoint(u"AV", 12.0), 1334 * milli * 12.0);
    EXPECT_EQ(font->getCharWidthPoint('A', 12.0f), 667.0f * 0.001f * 12.0f);
    EXPECT_EQ(font->getWidthPointStrict(u"AV", 12.0), 0.0);

    // Kerning counts only when the font has it, over every adjacent pair.
    EXPECT_EQ(font->getWidthPointKerned(u"AV", 10.0f), static_cast<float>(1334 * milli * 10.0));
    EXPECT_EQ(font->kerningCalls, 0);
    font->kerning = true;
    font->kerningPairs = {{{'A', 'V'}, -80}, {{'V', 'A'}, -60}};
    const float w = static_cast<float>(2001 * milli * 10.0);
    EXPECT_EQ(font->getWidthPointKerned(u"AVA", 10.0f), -140.0f * 0.001f * 10.0f + w);
    EXPECT_EQ(font->kerningCalls, 2);
    // An empty text is 0 and asks for no kerning.
    font->kerningCalls = 0;
    EXPECT_EQ(font->getWidthPointKerned(u"", 10.0f), 0.0f);
    EXPECT_EQ(font->kerningCalls, 0);
}

TEST(PdfBaseFont, AscentAndDescentFromGlyphBoxes) {
    auto font = simpleFont("1252");
    font->setBox('A', {0, 0, 600, 700});
    font->setBox('g', {10, -220, 500, 480});
    font->setBox('_', {0, -150, 500, -100});
    font->setBox('x', {0, 1}); // malformed: ignored
    EXPECT_EQ(font->getAscent(""), 0);
    EXPECT_EQ(font->getDescent(""), 0);
    EXPECT_EQ(font->getAscent("Ag"), 700);
    EXPECT_EQ(font->getDescent("Ag"), -220);
    // Glyphs all below the baseline: the ascent is still 0.
    EXPECT_EQ(font->getAscent("_"), 0);
    EXPECT_EQ(font->getDescent("_"), -150);
    EXPECT_EQ(font->getAscent("x"), 0);
    EXPECT_EQ(font->getAscentPoint("A", 10.0f), 700.0f * 0.001f * 10.0f);
    EXPECT_EQ(font->getDescentPoint("g", 10.0f), -220.0f * 0.001f * 10.0f);
    // Bytes above 0x7F are the characters of the same value.
    font->setBox(0xE9, {0, 0, 500, 900});
    EXPECT_EQ(font->getAscent("\xE9"), 900);

    std::vector<int32_t> box{1, 2, 3, 4};
    font->getCharBBox(0x0141, box); // no code in WinAnsi
    EXPECT_TRUE(box.empty());
}

TEST(PdfBaseFont, AdvancesOfCharacters) {
    GlyphList::loadText(smallGlyphList);
    auto font = simpleFont("#simple 40 064B 41");
    std::vector<int32_t> widths;
    font->getWidths(widths);
    EXPECT_EQ(widths[40], 0x064B);
    EXPECT_TRUE(font->setCharAdvance('A', 123));
    EXPECT_FALSE(font->setCharAdvance('B', 123));
    font->correctArabicAdvance();
    font->getWidths(widths);
    EXPECT_EQ(widths[40], 0);
    EXPECT_EQ(widths[41], 123);
}

TEST(PdfBaseFont, SubsetRangesAndFlags) {
    auto font = PdfBaseFont::newEmptyFont();
    font->addSubsetRange({0x20, 0x7E});
    font->addSubsetRange({0x400, 0x4FF, 0x2000, 0x206F});
    ASSERT_EQ(font->getSubsetRanges().size(), 2u);
    EXPECT_EQ(font->getSubsetRanges()[1], (std::vector<int32_t>{0x400, 0x4FF, 0x2000, 0x206F}));
    font->setSubset(false);
    font->setForceWidths(true);
    EXPECT_FALSE(font->isSubset());
    EXPECT_TRUE(font->isForceWidths());
}
