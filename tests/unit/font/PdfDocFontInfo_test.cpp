// The document font record on stand-in fonts: codes and glyph ids of text, what it keeps of
// them, and what the font writer receives.
#include "pdf/font/PdfDocFontInfo.h"

#include "pdf/font/GlyphList.h"
#include "pdf/objects/PdfIdentifier.h"

#include "StandInFont.h"

#include <gtest/gtest.h>

#include <cstring>

using Bytes = std::vector<unsigned char>;

namespace {

struct Record {
    PdfEngine engine;
    StandInFont* font = nullptr;
    std::shared_ptr<PdfBaseFont> shared;
    std::unique_ptr<PdfDocFontInfo> info;

    explicit Record(std::shared_ptr<StandInFont> f) : font(f.get()), shared(f) {
        engine.newDocument();
        info = std::make_unique<PdfDocFontInfo>(std::make_unique<PdfIdentifier>("F0", true),
                                                engine.newReference(), std::move(f));
    }

    Bytes show(const std::u16string& text) {
        Bytes out;
        info->charsToBytes(text, out);
        return out;
    }
    Bytes glyphs(const std::u16string& ids) {
        Bytes out;
        info->glyphsToBytes(ids, out);
        return out;
    }
};

std::shared_ptr<StandInFont> simpleFont(int32_t kind) {
    auto font = std::make_shared<StandInFont>(kind, "1252");
    font->setFontSpecific(false);
    font->build();
    return font;
}

// A Unicode font whose cmap maps A to glyph 36, B to 37 and U+1F600 to 2000.
std::shared_ptr<StandInFont> unicodeFont() {
    auto font = std::make_shared<StandInFont>(PdfBaseFont::kindUnicodeTrueType, "Identity-H");
    font->setFontSpecific(false);
    font->cmap = {{'A', {36, 722}}, {'B', {37, 667}}, {0x1F600, {2000, 1000}}};
    return font;
}

std::vector<int32_t> row(int32_t glyph, int32_t width, int32_t unicode) {
    return {glyph, width, unicode};
}

} // namespace

TEST(PdfDocFontInfo, SimpleFontsRecordTheCodesShown) {
    for (int32_t kind : {PdfBaseFont::kindType1, PdfBaseFont::kindTrueType}) {
        Record r(simpleFont(kind));
        EXPECT_EQ(r.show(u"AB"), (Bytes{0x41, 0x42}));
        EXPECT_EQ(r.show(u"\u20AC\u0141"), Bytes{0x80});
        const auto& used = r.info->getUsedCodes();
        ASSERT_EQ(used.size(), 256u);
        for (int c = 0; c < 256; ++c)
            EXPECT_EQ(used[static_cast<size_t>(c)], c == 0x41 || c == 0x42 || c == 0x80) << c;

        const int32_t number = r.info->getRef()->getObjectNumber();
        EXPECT_EQ(r.info->embedToPdfDoc(r.engine), number);
        ASSERT_EQ(r.font->writeCalls.size(), 1u);
        const StandInFont::WriteCall& call = r.font->writeCalls[0];
        EXPECT_EQ(call.reference, number);
        EXPECT_EQ(call.firstCode, 0x41);
        EXPECT_EQ(call.lastCode, 0x80);
        EXPECT_EQ(call.usedCodes, used);
        EXPECT_TRUE(call.subsetArgument);
        EXPECT_EQ(call.glyphMap, nullptr);
    }
}

TEST(PdfDocFontInfo, FontThatShowedNothingEmbedsWithCode255) {
    Record r(simpleFont(PdfBaseFont::kindTrueType));
    r.info->embedToPdfDoc(r.engine);
    ASSERT_EQ(r.font->writeCalls.size(), 1u);
    EXPECT_EQ(r.font->writeCalls[0].firstCode, 255);
    EXPECT_EQ(r.font->writeCalls[0].lastCode, 255);
}

TEST(PdfDocFontInfo, UnicodeFontWritesGlyphIds) {
    Record r(unicodeFont());
    // A character beyond the BMP is one glyph; the map keeps its code point.
    EXPECT_EQ(r.show(u"\U0001F600"), (Bytes{0x07, 0xD0}));
    // The same character twice: four bytes, one entry.
    EXPECT_EQ(r.show(u"AA"), (Bytes{0x00, 0x24, 0x00, 0x24}));
    // A lone surrogate and a character outside the cmap give nothing.
    EXPECT_EQ(r.show(u"B\xD83Dz"), (Bytes{0x00, 0x25}));
    const PdfGlyphMap expected{
        {36, row(36, 722, 'A')}, {37, row(37, 667, 'B')}, {2000, row(2000, 1000, 0x1F600)}};
    EXPECT_EQ(*r.info->getGlyphMap(), expected);
    EXPECT_TRUE(r.info->getUsedCodes().empty());

    r.info->embedToPdfDoc(r.engine);
    ASSERT_EQ(r.font->writeCalls.size(), 1u);
    // The writer gets the record's own map, not a copy.
    EXPECT_EQ(r.font->writeCalls[0].glyphMap, r.info->getGlyphMap());
    EXPECT_TRUE(r.font->writeCalls[0].usedCodes.empty());
}

TEST(PdfDocFontInfo, CharacterOutsideTheCmapIsGlyphZero) {
    // A font that is not font-specific shows such a character as glyph 0 with its width.
    auto font = unicodeFont();
    font->missingIsGlyphZero = true;
    font->glyphZeroWidth = 500;
    Record r(font);
    EXPECT_EQ(r.show(u"z"), (Bytes{0x00, 0x00}));
    EXPECT_EQ(*r.info->getGlyphMap(), (PdfGlyphMap{{0, row(0, 500, 'z')}}));
    // With glyph 0 of width 0 the pair is empty: nothing at all.
    auto zero = unicodeFont();
    zero->missingIsGlyphZero = true;
    Record z(zero);
    EXPECT_EQ(z.show(u"z"), Bytes{});
    EXPECT_TRUE(z.info->getGlyphMap()->empty());
}

TEST(PdfDocFontInfo, SymbolicUnicodeFontGoesThroughItsCodes) {
    GlyphList::loadText("A;0041\nquestiondown;00BF\n");
    auto font = std::make_shared<StandInFont>(PdfBaseFont::kindUnicodeTrueType, "", false);
    font->build(); // the codes' Unicode values
    font->setEncodingName("Identity-H");
    font->setFontSpecific(true);
    font->cmap = {{0x41, {5, 600}}};
    Record r(font);
    // U+F041 is code 0x41; U+0042 has no glyph in the symbol cmap; U+0141 is no code.
    EXPECT_EQ(r.show(u"\uF041\u0042\u0141A"), (Bytes{0x00, 0x05, 0x00, 0x05}));
    EXPECT_EQ(*r.info->getGlyphMap(), (PdfGlyphMap{{5, row(5, 600, 0x41)}}));
}

TEST(PdfDocFontInfo, GlyphIdsGoThroughAsTheyAre) {
    auto font = unicodeFont();
    font->glyphWidths = {{90, 250}};
    Record r(font);
    EXPECT_EQ(r.glyphs(u"\x0024\x005A"), (Bytes{0x00, 0x24, 0x00, 0x5A}));
    EXPECT_TRUE(r.info->isSubset());
    // A glyph the font does not have is written all the same, and turns subsetting off.
    EXPECT_EQ(r.glyphs(u"\x1234"), (Bytes{0x12, 0x34}));
    EXPECT_FALSE(r.info->isSubset());
    EXPECT_FALSE(r.font->isSubset());
    const PdfGlyphMap expected{
        {36, row(36, 722, 'A')}, {90, row(90, 250, 0)}, {0x1234, row(0x1234, 0, 0)}};
    EXPECT_EQ(*r.info->getGlyphMap(), expected);
}

TEST(PdfDocFontInfo, KindsWithoutARecordRule) {
    // Kinds 4 and 5 convert like simple fonts and record nothing; any other does nothing.
    for (int32_t kind : {4, 5}) {
        Record r(simpleFont(kind));
        EXPECT_EQ(r.show(u"AB"), (Bytes{0x41, 0x42}));
        EXPECT_TRUE(r.info->getUsedCodes().empty());
        EXPECT_EQ(r.info->embedToPdfDoc(r.engine), 0);
        EXPECT_TRUE(r.font->writeCalls.empty());
    }
    Record r(simpleFont(2));
    Bytes out{9};
    r.info->charsToBytes(u"AB", out);
    EXPECT_EQ(out, Bytes{9});
    EXPECT_EQ(r.info->embedToPdfDoc(r.engine), 0);
}

TEST(PdfDocFontInfo, FailuresBecomeTheRecordsMessages) {
    auto font = unicodeFont();
    font->throwInMetrics = true;
    Record r(font);
    Bytes out;
    try {
        r.info->charsToBytes(u"A", out);
        ADD_FAILURE() << "no failure";
    } catch (const char* message) {
        EXPECT_STREQ(message,
                     "PdfDocFontInfo::charsToBytes :::Error while converting txt to bytes seq");
    }
    font->writer = [](PdfEngine&, PdfEngineRef&, PdfFontUse&) -> int32_t { throw "EOF"; };
    try {
        r.info->embedToPdfDoc(r.engine);
        ADD_FAILURE() << "no failure";
    } catch (const char* message) {
        EXPECT_STREQ(message,
                     "PdfDocFontInfo::embedToPdfDoc :::Error while embedding font into doc");
    }
    EXPECT_THROW(PdfDocFontInfo(std::make_unique<PdfIdentifier>("F0", true),
                                r.engine.newReference(), nullptr),
                 const char*);
}

TEST(PdfDocFontInfo, SubsettingReachesTheFont) {
    Record r(simpleFont(PdfBaseFont::kindTrueType));
    r.info->setSubset(false);
    EXPECT_FALSE(r.font->isSubset());
    r.info->embedToPdfDoc(r.engine);
    EXPECT_FALSE(r.font->writeCalls.at(0).subsetArgument);
    r.info->setSubset(true);
    EXPECT_TRUE(r.font->isSubset());
}

TEST(PdfDocFontInfo, CachedFontOutlivesItsRecord) {
    StandInKinds kinds;
    std::shared_ptr<PdfBaseFont> cached =
        PdfBaseFont::createFont("/record/Sans.ttf", "1252", false);
    ASSERT_NE(cached, nullptr);
    std::weak_ptr<PdfBaseFont> watch = cached;
    {
        PdfEngine e;
        e.newDocument();
        PdfDocFontInfo info(std::make_unique<PdfIdentifier>("F0", true), e.newReference(),
                            std::move(cached));
    }
    ASSERT_FALSE(watch.expired());
    auto again = PdfBaseFont::createFont("/record/Sans.ttf", "1252", false);
    EXPECT_EQ(again, watch.lock());
    // Still a whole font.
    Bytes out;
    again->convertToBytes(u"A", out);
    EXPECT_EQ(out, Bytes{0x41});
}

TEST(PdfDocFontInfo, SurrogateHelpers) {
    const std::u16string text = u"a\U0001F600\xD800";
    EXPECT_FALSE(isSurrogatePair(text, 0));
    EXPECT_TRUE(isSurrogatePair(text, 1));
    EXPECT_FALSE(isSurrogatePair(text, 2));
    EXPECT_FALSE(isSurrogatePair(text, 3)); // a high surrogate at the end
    EXPECT_FALSE(isSurrogatePair(text, -1));
    EXPECT_FALSE(isSurrogatePair(text, 4));
    EXPECT_EQ(surrogatePairToCodePoint(text, 1), 0x1F600);
    EXPECT_EQ(surrogatePairToCodePoint(u"\xDBFF\xDFFF", 0), 0x10FFFF);
    EXPECT_TRUE(isHighSurrogate(0xD800) && isHighSurrogate(0xDBFF) && !isHighSurrogate(0xDC00));
    EXPECT_TRUE(isLowSurrogate(0xDC00) && isLowSurrogate(0xDFFF) && !isLowSurrogate(0xE000));
}
