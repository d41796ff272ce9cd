// The content builder's text: the text-state operators and what they keep, fonts named through
// the document's registry, literal strings, TJ arrays and kerning, widths with spacings and
// scaling, aligned and rotated text, glyph runs, and the placing of XObjects. The fonts are
// stand-ins with widths and kerning pairs of the test's own.
#include "pdf/document/PageResources.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/graphics/TextChunkList.h"
#include "pdf/objects/PdfNumber.h"

#include "GraphicsTestKit.h"
#include "StandInFont.h"

#include "util/NumberText.h"

#include <cmath>
#include <functional>
#include <sstream>

namespace {

// Bytes of a literal that holds NULs.
template <size_t N> std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// Every code 500 wide (a half em), A and V kerned by -80 when kerning is on.
std::shared_ptr<StandInFont> halfEmFont(int32_t kind, bool kerning) {
    auto f = std::make_shared<StandInFont>(kind, "1252");
    f->setFontSpecific(false);
    for (int32_t c = 32; c < 127; ++c)
        f->rawWidths[c] = 500;
    f->build();
    f->kerning = kerning;
    if (kerning) {
        f->kerningPairs[{'A', 'V'}] = -80;
        f->kerningPairs[{'V', 'A'}] = -70;
    }
    return f;
}

// A Unicode font whose characters a to z are glyphs 1 to 26, 500 wide.
std::shared_ptr<StandInFont> unicodeFont() {
    auto f = std::make_shared<StandInFont>(PdfBaseFont::kindUnicodeTrueType, "Identity-H");
    for (int32_t c = 'a'; c <= 'z'; ++c)
        f->cmap[c] = PdfGlyphMetrics{c - 'a' + 1, 500};
    f->cmap[' '] = PdfGlyphMetrics{40, 500};
    return f;
}

// A builder on a document, with the text written since the last look.
struct TextDoc : OnDocument {
    ~TextDoc() { engine->releaseObjects(); }
    std::string take() {
        std::string all = seq->getContent();
        std::string fresh = all.substr(seen);
        seen = all.size();
        return fresh;
    }

    size_t seen = 0;
};

} // namespace

TEST(PdfCharSeqText, TextStateOperatorsAndWhatTheyKeep) {
    TextDoc d;
    PdfCharSeq& s = *d.seq;
    s.setTextMatrix(5, 6);
    s.beginText();
    EXPECT_EQ(d.take(), "1. 0. 0. 1. 5. 6. Tm\r\nBT\r\n");
    EXPECT_EQ(s.getXTLM(), 0.0);
    EXPECT_EQ(s.getYTLM(), 0.0);

    struct Row {
        std::function<void()> call;
        std::string text;
    } rows[] = {
        {[&] { s.setCharacterSpacing(0.5); }, "0.5 Tc\r\n"},
        {[&] { s.setWordSpacing(-2); }, "-2. Tw\r\n"},
        {[&] { s.setHorizontalScaling(80); }, "80. Tz\r\n"},
        {[&] { s.setLeading(14); }, "14. TL\r\n"},
        // Every mode is written, valid or not.
        {[&] { s.setTextRenderingMode(2); }, "2 Tr\r\n"},
        {[&] { s.setTextRenderingMode(-3); }, "-3 Tr\r\n"},
        {[&] { s.setTextRenderingMode(9); }, "9 Tr\r\n"},
        {[&] { s.setTextRise(3.25); }, "3.25 Ts\r\n"},
        {[&] { s.setTextMatrix(2, 0.5, -0.5, 2, 100, 200); }, "2. 0.5 -0.5 2. 100. 200. Tm\r\n"},
        {[&] { s.moveText(10, -20); }, "10. -20. Td\r\n"},
        {[&] { s.newlineText(); }, "T*\r\n"},
        {[&] { s.moveTextWithLeading(1, -12); }, "1. -12. TD\r\n"},
        {[&] { s.newlineText(); }, "T*\r\n"},
        {[&] { s.endText(); }, "ET\r\n"},
    };
    for (const Row& r : rows) {
        r.call();
        EXPECT_EQ(d.take(), r.text);
    }
    EXPECT_EQ(s.getCharacterSpacing(), 0.5);
    EXPECT_EQ(s.getWordSpacing(), -2.0);
    EXPECT_EQ(s.getHorizontalScaling(), 80.0);
    // Tm at 100 200, Td 10 -20, T* with leading 14, TD 1 -12 (leading 12), T*.
    EXPECT_EQ(s.getXTLM(), 111.0);
    EXPECT_EQ(s.getYTLM(), 200.0 - 20 - 14 - 12 - 12);
    EXPECT_EQ(s.getLeading(), 12.0);

    // q and Q save and restore the text state with the rest.
    s.saveState();
    s.setLeading(30);
    s.setWordSpacing(7);
    s.restoreState();
    EXPECT_EQ(s.getLeading(), 12.0);
    EXPECT_EQ(s.getWordSpacing(), -2.0);
}

TEST(PdfCharSeqText, FontsAreNamedByTheDocumentsRecords) {
    TextDoc d;
    auto sans = halfEmFont(PdfBaseFont::kindTrueType, false);
    auto serif = halfEmFont(PdfBaseFont::kindType1, false);
    PdfCharSeq& s = *d.seq;
    // Sizes too near 0 become the single-precision 0.0001; others are written as they are.
    struct Row {
        PdfBaseFont* font;
        double size;
        std::string text;
    } rows[] = {
        {sans.get(), 0.0, "/F0 0.00009999999747378752 Tf\r\n"},
        {sans.get(), -0.00005, "/F0 0.00009999999747378752 Tf\r\n"},
        {sans.get(), 0.0001, "/F0 0.0001 Tf\r\n"},
        {serif.get(), -12.0, "/F1 -12. Tf\r\n"},
        {sans.get(), 10.5, "/F0 10.5 Tf\r\n"},
    };
    for (const Row& r : rows) {
        s.setFontAndSize(*r.font, r.size);
        EXPECT_EQ(d.take(), r.text);
    }
    EXPECT_EQ(s.getState().getFontSize(), 10.5);
    ASSERT_EQ(d.engine->getFontRecords().size(), 2u);
    EXPECT_EQ(s.getState().getFontEntry(), d.engine->getFontRecords()[0].get());
    const std::string fonts = d.resourcesText();
    EXPECT_NE(fonts.find("/Font<</F0 "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("/F1 "), std::string::npos) << fonts;

    // A size that is no number would be written as 0: refused, and nothing changes.
    for (double size : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(thrownText([&] { s.setFontAndSize(*serif, size); }),
                  "PdfCharSeq::setFontAndSize ::: the font size should be a finite number")
            << size;
        EXPECT_EQ(s.getState().getFontSize(), 10.5);
        EXPECT_EQ(s.getState().getFontEntry(), d.engine->getFontRecords()[0].get());
    }
    // A font of a kind no document can keep, and a builder without a document.
    auto other = halfEmFont(4, false);
    EXPECT_EQ(thrownText([&] { s.setFontAndSize(*other, 12); }),
              "PdfCharSeq::setFontAndSize ::: the font cannot be used in a document");
    PdfCharSeq alone(nullptr);
    EXPECT_EQ(thrownText([&] { alone.setFontAndSize(*sans, 12); }),
              "PdfCharSeq::isValidEngine ::: The pdf engine in PdfCharSeq is null");
    EXPECT_EQ(d.take(), "");
    EXPECT_EQ(alone.getContent(), "");
}

TEST(PdfCharSeqText, EveryShowNeedsAFont) {
    TextDoc d;
    PdfCharSeq& s = *d.seq;
    const TextChunkList chunks(u"x");
    struct Row {
        std::function<void()> call;
        const char* name;
    } rows[] = {
        {[&] { s.showText2(u"x"); }, "showText2"},
        {[&] { s.showPlainText(u"x"); }, "showPlainText"},
        {[&] { s.showText(chunks); }, "showText"},
        {[&] { s.showText(TextChunkList()); }, "showText"},
        {[&] { s.showTextKerned(u"x"); }, "showTextKerned"},
        {[&] { s.newlineShowText(u"x"); }, "newlineShowText"},
        {[&] { s.newlineShowText(1, 2, u"x"); }, "newlineShowText"},
        {[&] { s.showTextAligned(1, u"x", 1, 2, 0); }, "showTextAligned"},
        {[&] { s.showTextAlignedKerned(1, u"x", 1, 2, 90); }, "showTextAligned"},
        {[&] { s.showGlyphs2(u"x"); }, "showGlyphs2"},
        {[&] { s.showGlyphs(chunks); }, "showGlyphs"},
        {[&] { s.getEffectiveStringWidth(u"x", false); }, "getEffectiveStringWidth"},
    };
    s.setLeading(10);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(thrownText(r.call), std::string("PdfCharSeq::") + r.name +
                                          " ::: Font(with size) should be set apriori");
    }
    // Nothing written, the state untouched.
    EXPECT_EQ(s.getContent(), "10. TL\r\n");
    EXPECT_EQ(s.getYTLM(), 0.0);
    EXPECT_EQ(s.getWordSpacing(), 0.0);
}

TEST(PdfCharSeqText, LiteralStrings) {
    TextDoc d;
    auto font = halfEmFont(PdfBaseFont::kindType1, false);
    PdfCharSeq& s = *d.seq;
    s.setFontAndSize(*font, 12);
    d.take();
    s.showPlainText(u"a(b)c\\");
    EXPECT_EQ(d.take(), "(a\\(b\\)c\\\\)Tj\r\n");
    s.showText2(u"x y");
    EXPECT_EQ(d.take(), "(x y)");

    // The escapes of both forms, every other byte as it is.
    const std::vector<unsigned char> bytes = {'\b', '\t', '\n', '\f', '\r', '(',
                                              ')',  '\\', 0,    0x7F, 0xFF, 'z'};
    const std::string expected = std::string("(\\b\\t\\n\\f\\r\\(\\)\\\\") + '\0' +
                                 "\x7F\xFF"
                                 "z)";
    std::string text = "<";
    PdfCharSeq::escapeString(bytes, text);
    EXPECT_EQ(text, "<" + expected);
    std::vector<unsigned char> out = {'!'};
    PdfCharSeq::escapeString(bytes, out);
    EXPECT_EQ(std::string(out.begin(), out.end()), "!" + expected);
}

TEST(PdfCharSeqText, ChunkLists) {
    TextChunkList list;
    list.addChunk(u"");
    EXPECT_TRUE(list.getChunks().empty());
    // An adjustment of an empty list stands under index -1, which no chunk has.
    list.setAdjustment(5);
    EXPECT_EQ(list.getAdjustments().at(-1), 5.0);
    list.addChunk(u"AB");
    list.addAdjustment(120);
    list.addAdjustment(0); // changes nothing
    list.addChunk(u"C");
    list.appendToLastChunk(u"D");
    list.addAdjustment(0);
    std::vector<std::u16string> chunks;
    std::map<int32_t, double> adjustments;
    list.getChunksAndAdjustments(chunks, adjustments);
    EXPECT_EQ(chunks, (std::vector<std::u16string>{u"AB", u"CD"}));
    EXPECT_EQ(adjustments, (std::map<int32_t, double>{{-1, 5.0}, {0, 120.0}}));

    // Sums, each value rounded to single precision first; a number's 0 makes an entry.
    TextChunkList sums(u"x");
    sums.addAdjustment(0.1);
    sums.addAdjustment(0.1);
    EXPECT_EQ(sums.getAdjustments().at(0), 2 * static_cast<double>(0.1f));
    TextChunkList zero(u"x");
    zero.addAdjustment(PdfNumber(0.0));
    EXPECT_EQ(zero.getAdjustments().count(0), 1u);

    TextDoc d;
    auto font = halfEmFont(PdfBaseFont::kindType1, false);
    PdfCharSeq& s = *d.seq;
    s.setFontAndSize(*font, 12);
    d.take();
    s.showText(list);
    EXPECT_EQ(d.take(), "[(AB) 120.(CD)]TJ\r\n");
    s.showText(TextChunkList());
    EXPECT_EQ(d.take(), "");
    TextChunkList set(u"E");
    set.setAdjustment(0);
    s.showText(set);
    EXPECT_EQ(d.take(), "[(E) 0.]TJ\r\n");
}

TEST(PdfCharSeqText, Kerning) {
    auto kerned = halfEmFont(PdfBaseFont::kindType1, true);
    struct Row {
        std::u16string text;
        std::vector<std::u16string> chunks;
        std::map<int32_t, double> adjustments;
    } rows[] = {
        {u"", {}, {}},
        {u"A", {u"A"}, {}},
        {u"AV", {u"A", u"V"}, {{0, 80.0}}},
        {u"xAVAy", {u"xA", u"V", u"Ay"}, {{0, 80.0}, {1, 70.0}}},
        {u"AAA", {u"AAA"}, {}},
    };
    for (const Row& r : rows) {
        std::unique_ptr<TextChunkList> list = PdfCharSeq::getKernArray(r.text, *kerned);
        EXPECT_EQ(list->getChunks(), r.chunks);
        EXPECT_EQ(list->getAdjustments(), r.adjustments);
    }

    TextDoc d;
    PdfCharSeq& s = *d.seq;
    s.setFontAndSize(*kerned, 10);
    d.take();
    s.showTextKerned(u"AVA");
    EXPECT_EQ(d.take(), "[(A) 80.(V) 70.(A)]TJ\r\n");
    // Three codes of 5 points less the two pairs' 1.5 points.
    EXPECT_FLOAT_EQ(s.getEffectiveStringWidth(u"AVA", true), 13.5f);
    EXPECT_FLOAT_EQ(s.getEffectiveStringWidth(u"AVA", false), 15.0f);

    auto plain = halfEmFont(PdfBaseFont::kindType1, false);
    s.setFontAndSize(*plain, 10);
    d.take();
    s.showTextKerned(u"AV");
    EXPECT_EQ(d.take(), "(AV)Tj\r\n");
}

TEST(PdfCharSeqText, EffectiveWidths) {
    TextDoc d;
    auto type1 = halfEmFont(PdfBaseFont::kindType1, false);
    auto unicodeWide = halfEmFont(PdfBaseFont::kindUnicodeTrueType, false);
    PdfCharSeq& s = *d.seq;
    s.setFontAndSize(*type1, 10);
    // Four codes of 5 points each.
    EXPECT_EQ(s.getEffectiveStringWidth(u"a b ", false), 20.0);
    // Word spacing for the blank inside, not for the one at the end.
    s.setWordSpacing(2);
    EXPECT_EQ(s.getEffectiveStringWidth(u"a b ", false), 22.0);
    s.setHorizontalScaling(50);
    EXPECT_EQ(s.getEffectiveStringWidth(u"a b ", false), 11.0);
    s.setHorizontalScaling(100);
    // Character spacing between the characters: three gaps.
    s.setCharacterSpacing(1);
    EXPECT_EQ(s.getEffectiveStringWidth(u"a b ", false), 25.0);
    EXPECT_EQ(s.getEffectiveStringWidth(u"a", false), 5.0);
    EXPECT_EQ(s.getEffectiveStringWidth(u"", false), 0.0);
    // A Unicode font's blanks get no word spacing.
    s.setFontAndSize(*unicodeWide, 10);
    EXPECT_EQ(s.getEffectiveStringWidth(u"a b ", false), 23.0);
}

TEST(PdfCharSeqText, AlignedAndRotatedText) {
    TextDoc d;
    auto font = halfEmFont(PdfBaseFont::kindType1, true);
    PdfCharSeq& s = *d.seq;
    s.setFontAndSize(*font, 8);
    d.take();
    // Sixteen codes of 4 points: 64 points wide, in single precision too.
    const std::u16string text(16, u'x');
    const std::string shown = "(" + std::string(16, 'x') + ")Tj\r\n";
    s.showTextAligned(PdfCharSeq::alignLeft, text, 300, 500, 0);
    EXPECT_EQ(d.take(), "1. 0. 0. 1. 300. 500. Tm\r\n" + shown);
    s.showTextAligned(PdfCharSeq::alignCenter, text, 300, 500, 0);
    EXPECT_EQ(d.take(), "1. 0. 0. 1. 268. 500. Tm\r\n" + shown);
    s.showTextAligned(PdfCharSeq::alignRight, text, 300, 500, 0);
    EXPECT_EQ(d.take(), "1. 0. 0. 1. 236. 500. Tm\r\n" + shown);
    s.showTextAligned(7, text, 300, 500, 0);
    EXPECT_EQ(d.take(), "1. 0. 0. 1. 300. 500. Tm\r\n" + shown);
    EXPECT_EQ(s.getXTLM(), 300.0);

    // A quarter turn: the centre is 32 points below y; the identity matrix comes back after.
    s.showTextAligned(PdfCharSeq::alignCenter, text, 300, 500, 90);
    const double c = std::cos(90 * 3.141592653589793 / 180);
    const double sn = std::sin(90 * 3.141592653589793 / 180);
    std::string m;
    for (double v : {c, sn, -sn, c, 300 - 32 * c, 500 - 32 * sn}) {
        appendDouble(m, v);
        m += ' ';
    }
    EXPECT_EQ(d.take(), m + "Tm\r\n" + shown + "1. 0. 0. 1. 0. 0. Tm\r\n");
    EXPECT_EQ(s.getXTLM(), 0.0);
    EXPECT_EQ(s.getYTLM(), 0.0);
    EXPECT_EQ(sn, 1.0);
    EXPECT_LT(std::abs(c), 1e-16);

    // Right of a point at 180 degrees: the text ends there, running leftwards.
    s.showTextAligned(PdfCharSeq::alignRight, text, 300, 500, 180);
    std::vector<double> numbers;
    std::istringstream in(d.take());
    double v;
    while (in >> v)
        numbers.push_back(v);
    ASSERT_EQ(numbers.size(), 6u);
    EXPECT_DOUBLE_EQ(numbers[0], -1.0);
    EXPECT_DOUBLE_EQ(numbers[4], 364.0);
    EXPECT_NEAR(numbers[5], 500.0, 1e-9);

    s.setFontAndSize(*font, 10);
    d.take();
    // Kerned: the width and the text with the pairs.
    s.showTextAlignedKerned(PdfCharSeq::alignRight, u"AV", 100, 50, 0);
    // Two codes of 5 points less the pair's 0.8, in single precision.
    std::string x;
    appendDouble(x, 100.0 - static_cast<double>(-80.0f * 0.001f * 10.0f + 10.0f));
    EXPECT_EQ(d.take(), "1. 0. 0. 1. " + x + " 50. Tm\r\n[(A) 80.(V)]TJ\r\n");
}

TEST(PdfCharSeqText, NewLinesWithText) {
    TextDoc d;
    auto font = halfEmFont(PdfBaseFont::kindType1, false);
    PdfCharSeq& s = *d.seq;
    s.setFontAndSize(*font, 10);
    s.beginText();
    s.setLeading(14);
    d.take();
    // The line goes down by the leading, which is not written again.
    s.newlineShowText(u"one");
    EXPECT_EQ(d.take(), "(one)'\r\n");
    EXPECT_EQ(s.getYTLM(), -14.0);
    s.newlineShowText(2, 0.5, u"two");
    EXPECT_EQ(d.take(), "2. 0.5(two)\"\r\n");
    EXPECT_EQ(s.getYTLM(), -28.0);
    EXPECT_EQ(s.getWordSpacing(), 2.0);
    EXPECT_EQ(s.getCharacterSpacing(), 0.5);
}

TEST(PdfCharSeqText, GlyphRunsAndUnicodeText) {
    TextDoc d;
    auto font = unicodeFont();
    PdfCharSeq& s = *d.seq;
    s.setFontAndSize(*font, 10);
    d.take();
    // Two bytes a glyph, high byte first; glyph 40 is "(" and is escaped.
    s.showGlyphs2(std::u16string{u'\x0001', u'\x0028', u'\x0102'});
    EXPECT_EQ(d.take(), bytes("(\0\1\0\\(\1\2)"));
    TextChunkList run(std::u16string{u'\x0005'});
    run.addAdjustment(-30);
    run.addChunk(std::u16string{u'\x0006'});
    s.showGlyphs(run);
    EXPECT_EQ(d.take(), bytes("[(\0\5) -30.(\0\6)]TJ\r\n"));
    // Characters through the font's map.
    s.showPlainText(u"ab");
    EXPECT_EQ(d.take(), bytes("(\0\1\0\2)Tj\r\n"));
}

TEST(PdfCharSeqText, XObjectsPlacedByName) {
    TextDoc d;
    PdfCharSeq& s = *d.seq;
    std::unique_ptr<PdfEngineRef> image = d.engine->newReference();
    s.addXObject(*image, PdfIdentifier("Im1", true), 100, 0, 0, 50, 10, 20);
    EXPECT_EQ(d.take(), "q 100. 0. 0. 50. 10. 20. cm /Im1 Do Q\r\n");
    const std::string resources = d.resourcesText();
    EXPECT_NE(
        resources.find("/XObject<</Im1 " + std::to_string(image->getObjectNumber()) + " 0 R>>"),
        std::string::npos)
        << resources;
    PdfCharSeq alone(nullptr);
    EXPECT_EQ(
        thrownText([&] { alone.addXObject(*image, PdfIdentifier("Im1", true), 1, 0, 0, 1, 0, 0); }),
        "PdfCharSeq::isValidEngine ::: The pdf engine in PdfCharSeq is null");
}
