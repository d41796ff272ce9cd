// What a TrueType font writes as a simple font (dictionary, descriptor, FontFile2 or
// FontFile3) and the measuring operations its tables answer, on small fonts built byte by
// byte, a collection of them, and Debian's OpenType CFF font.
#include "pdf/font/TTF.h"

#include "FontFixtures.h"
#include "SfntBuilder.h"

#include <gtest/gtest.h>

#include <regex>

using fonts::FontDocument;

namespace {

std::shared_ptr<TTF> trueType(const sfnt::TestFont& f, const std::string& encoding = "1252",
                              bool embedded = true, const std::string& name = "/f/Test.ttf") {
    return std::make_shared<TTF>(name, encoding, embedded, sfnt::toVector(f.bytes()));
}

// The objects a simple font writes for the text.
struct Written {
    FontDocument doc;
    int32_t dict = 0, descriptor = 0, file = 0;

    Written(const std::shared_ptr<PdfBaseFont>& font, const std::u16string& text, bool subset) {
        auto record = doc.record(font);
        std::vector<unsigned char> codes;
        record->charsToBytes(text, codes);
        record->setSubset(subset);
        record->embedToPdfDoc(doc.engine);
        dict = record->getRef()->getObjectNumber();
        descriptor = doc.refOf(dict, "FontDescriptor");
        file = doc.refOf(descriptor, "FontFile2");
        if (file == 0)
            file = doc.refOf(descriptor, "FontFile3");
    }
    std::string dictText() const { return doc.text(dict); }
    std::string descriptorText() const { return doc.text(descriptor); }
};

} // namespace

TEST(TTFObjects, NotEmbeddedWritesDictionaryAndDescriptorOnly) {
    Written w(trueType(sfnt::TestFont(), "1252", false), u"AB", true);
    EXPECT_EQ(w.file, 0);
    EXPECT_EQ(w.dictText().find("+"), std::string::npos);
    EXPECT_NE(w.dictText().find("/BaseFont/TestSans-Regular/"), std::string::npos);
    EXPECT_EQ(w.descriptorText(), "<</Type/FontDescriptor/Ascent 760/CapHeight 700/Descent -240"
                                  "/FontBBox[-50. -200. 900. 800.]/FontName/TestSans-Regular"
                                  "/ItalicAngle 0./StemV 80/FontStretch/Normal/Flags 32>>");
}

TEST(TTFObjects, SubsetFontCarriesItsTagAndTheSubset) {
    const sfnt::TestFont f;
    Written w(trueType(f, "1252", true, "/f/Test.ttf,Bold"), u"ABA", true);
    const std::string dict = w.dictText();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dict, m, std::regex("/BaseFont/(LU[A-Z]{4}\\+[^/]*)/"))) << dict;
    EXPECT_TRUE(std::regex_match(m[1].str(), std::regex("LU[A-Z]{4}\\+TestSans-Regular,Bold")));
    EXPECT_NE(w.descriptorText().find("/FontName/" + m[1].str() + "/"), std::string::npos);
    EXPECT_NE(dict.find("/Encoding/WinAnsiEncoding/FirstChar 65/LastChar 66/Widths[600 620]"),
              std::string::npos)
        << dict;
    const std::string program = w.doc.streamData(w.file);
    EXPECT_NE(w.doc.streamDict(w.file).find("/Length1 " + std::to_string(program.size())),
              std::string::npos);
    // The ten tables of a subset that the font has, cmap kept, OS/2, name and post not.
    EXPECT_EQ(fonts::tableTags(program),
              (std::vector<std::string>{"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"}));
    // It reads back: A and B keep their glyphs, C lost its outline.
    TTF back("/f/Back.ttf", "1252", true, sfnt::toVector(program));
    EXPECT_EQ(back.charToGlyph('A').glyph, 2);
    EXPECT_TRUE(back.getGlyphBox(2).has_value());
    EXPECT_TRUE(back.getGlyphBox(3).has_value());
    EXPECT_FALSE(back.getGlyphBox(4).has_value());
}

TEST(TTFObjects, WholeFontIsEmbeddedByteForByte) {
    const sfnt::TestFont f;
    Written w(trueType(f), u"A", false);
    EXPECT_EQ(w.doc.streamData(w.file), f.bytes());
    const std::string dict = w.dictText();
    EXPECT_EQ(dict.find("+"), std::string::npos) << dict;
    // Every code: from the first with a glyph name (none without a glyph list) to 255.
    EXPECT_NE(dict.find("/FirstChar 0/LastChar 255/"), std::string::npos) << dict;
}

TEST(TTFObjects, SubsetRangesAndCollectionFacesGoThroughTheSubsetter) {
    sfnt::TestFont f;
    // Glyphs 5 and 6 for U+0416 and U+0417, beyond the 256 codes of a simple font.
    f.glyphs.push_back(sfnt::simpleGlyph(10, 0, 700, 700));
    f.glyphs.push_back(sfnt::simpleGlyph(10, 0, 710, 700));
    f.metrics.push_back({700, 10});
    f.metrics.push_back({710, 10});
    f.cmaps = {{3, 1,
                sfnt::cmapFormat4({{0x20, 0x20, 1 - 0x20, 0},
                                   {0x41, 0x43, 2 - 0x41, 0},
                                   {0x416, 0x417, 5 - 0x416, 0},
                                   {0xFFFF, 0xFFFF, 1, 0}})}};
    // Ranges on a font that is not subset: the font is rebuilt with the glyphs of every code
    // and of the ranges.
    auto font = trueType(f);
    font->addSubsetRange({0x416, 0x416});
    Written ranged(font, u"", false);
    TTF back("/f/Back.ttf", "1252", true, sfnt::toVector(ranged.doc.streamData(ranged.file)));
    for (int32_t g : {2, 3, 4, 5})
        EXPECT_TRUE(back.getGlyphBox(g).has_value()) << g;
    EXPECT_FALSE(back.getGlyphBox(6).has_value());
    // A face of a collection, not subset: rebuilt with the twelve-table list and every glyph
    // its cmap maps.
    const std::string ttc = sfnt::collection({f.tables(), f.tables()});
    auto face = std::make_shared<TTF>("/f/Two.ttc,1", "1252", true, sfnt::toVector(ttc));
    ASSERT_NE(face->getFaceOffset(), 0u);
    Written rebuilt(face, u"A", false);
    const std::string program = rebuilt.doc.streamData(rebuilt.file);
    EXPECT_EQ(fonts::tableTags(program),
              (std::vector<std::string>{"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca",
                                        "maxp", "name"}));
    TTF whole("/f/Face.ttf", "1252", true, sfnt::toVector(program));
    for (int32_t g : {0, 2, 3, 4})
        EXPECT_TRUE(whole.getGlyphBox(g).has_value()) << g;
    EXPECT_EQ(rebuilt.dictText().find("+"), std::string::npos);
}

TEST(TTFObjects, CffFontIsAType1FontWithItsCffTable) {
    auto font =
        std::make_shared<TTF>(fonts::nimbusSansOtf, "1252", true, std::vector<unsigned char>());
    ASSERT_TRUE(font->isCff());
    Written w(font, u"AB", true);
    const std::string dict = w.dictText();
    EXPECT_NE(dict.find("/Subtype/Type1/BaseFont/NimbusSans-Regular/"), std::string::npos) << dict;
    EXPECT_NE(w.descriptorText().find("/FontFile3 "), std::string::npos);
    EXPECT_NE(w.doc.streamDict(w.file).find("/Subtype/Type1C"), std::string::npos);
    const std::string data = fonts::readFile(fonts::nimbusSansOtf);
    EXPECT_EQ(w.doc.streamData(w.file), data.substr(static_cast<size_t>(font->getCffOffset()),
                                                    static_cast<size_t>(font->getCffLength())));
}

TEST(TTFObjects, FontSpecificFontHasNoEncoding) {
    sfnt::TestFont f;
    f.cmaps = {
        {3, 0, sfnt::cmapFormat4({{0xF041, 0xF043, 2 - 0xF041, 0}, {0xFFFF, 0xFFFF, 1, 0}})}};
    f.head.macStyle = 3;
    f.post.isFixedPitch = 1;
    auto font = trueType(f);
    ASSERT_TRUE(font->isFontSpecific());
    Written w(font, u"AB", true);
    const std::string dict = w.dictText();
    EXPECT_EQ(dict.find("/Encoding"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/FirstChar 65/LastChar 66/Widths[600 620]"), std::string::npos) << dict;
    EXPECT_NE(w.descriptorText().find("/Flags 262213>>"), std::string::npos) << w.descriptorText();
    // The subset keeps the glyphs of the codes' symbol cmap entries.
    TTF back("/f/Back.ttf", "1252", true, sfnt::toVector(w.doc.streamData(w.file)));
    EXPECT_TRUE(back.getGlyphBox(2).has_value());
    EXPECT_FALSE(back.getGlyphBox(4).has_value());
}

TEST(TTFObjects, OtherEncodingsWriteDifferences) {
    GlyphList::loadText("A;0041\nB;0042\nC;0043\nspace;0020\n");
    Written w(trueType(sfnt::TestFont(), "1250"), u"A C", true);
    EXPECT_NE(w.dictText().find("/Encoding<</Type/Encoding/Differences[32/space 65/A 67/C]>>"
                                "/FirstChar 32/LastChar 67/Widths[250 0 "),
              std::string::npos)
        << w.dictText();
    GlyphList::loadText(std::string());
}

TEST(TTFObjects, MergingSubsetRanges) {
    struct Case {
        std::vector<std::vector<int32_t>> ranges;
        std::vector<int32_t> merged;
    };
    const Case cases[] = {
        {{{65536, -5}}, {0, 65535}},
        {{{10, 20}, {15, 30}}, {10, 30}},
        {{{10, 20, 15, 30}}, {10, 30}},
        // Touching pairs stay apart.
        {{{10, 20}, {21, 30}}, {10, 20, 21, 30}},
        // A last bound without its partner is left out.
        {{{10, 20, 99}}, {10, 20}},
        {{{30, 10}}, {10, 30}},
        // [4,11] grows [0,5] to reach [10,12], which was looked at before: not merged again.
        {{{0, 5}, {10, 12}, {4, 11}}, {0, 11, 10, 12}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTF::mergeSubsetRanges(c.ranges), c.merged);
}

TEST(TTFObjects, KerningAndMetrics) {
    sfnt::TestFont f;
    auto plain = trueType(f);
    EXPECT_FALSE(plain->hasKerning());
    EXPECT_EQ(plain->getKerning('A', 'B'), 0);
    EXPECT_TRUE(plain->setKerning('A', 'B', -42));
    EXPECT_EQ(plain->getKerning('A', 'B'), -42);
    EXPECT_EQ(plain->getKerning('B', 'A'), 0);
    EXPECT_FALSE(plain->setKerning('A', 'Z', 5));
    f.kernTable = sfnt::kern({sfnt::kernSubtable(1, {{2, 3, -50}})});
    EXPECT_EQ(trueType(f)->getKerning('A', 'B'), -50);

    f.head.unitsPerEm = 2048;
    f.os2.sTypoAscender = 1638;
    f.post.angleWhole = -13;
    f.post.angleFraction = 0x8000;
    auto font = trueType(f);
    const std::pair<int32_t, double> keys[] = {{1, 1638},
                                               {2, 1433},
                                               {3, -240},
                                               {5, -50},
                                               {6, -200},
                                               {7, 900},
                                               {8, 800},
                                               // underlinePosition - underlineThickness / 2
                                               {13, -125},
                                               {14, 50},
                                               {15, 250},
                                               {16, 50},
                                               {17, 700},
                                               {18, -140},
                                               {19, 700},
                                               {20, 480},
                                               {9, 0},
                                               {12, 0},
                                               {21, 0}};
    for (const auto& [key, value] : keys)
        EXPECT_DOUBLE_EQ(font->getFontMetric(key, 12), value * 12 / 2048) << key;
    EXPECT_DOUBLE_EQ(font->getFontMetric(1, 12), 9.59765625);
    EXPECT_DOUBLE_EQ(font->getFontMetric(4, 12), -12.5);
}

TEST(TTFObjects, CodePagesWidthsAndBoxes) {
    auto font = trueType(sfnt::TestFont());
    std::vector<std::string> pages = {"stale"};
    font->getSupportedCodePages(pages);
    EXPECT_EQ(pages, (std::vector<std::string>{"1252 Latin 1", "Symbol Character Set",
                                               "866 MS-DOS Russian"}));
    // The widths of a simple font come from its character maps.
    std::vector<int32_t> widths;
    font->getWidths(widths);
    EXPECT_EQ(widths[0x20], 250);
    EXPECT_EQ(widths[0x41], 600);
    EXPECT_EQ(widths[0x43], 640);
    EXPECT_EQ(widths[0x44], 0);
    std::vector<int32_t> box = {1};
    font->getRawCharBBox('A', "A", box);
    EXPECT_EQ(box, (std::vector<int32_t>{0, 0, 600, 700}));
    font->getRawCharBBox(' ', "space", box);
    EXPECT_TRUE(box.empty());
    font->getRawCharBBox('Z', "Z", box);
    EXPECT_TRUE(box.empty());
    // An empty glyph name looks in the symbol map, which this font does not have.
    box = {1};
    font->getRawCharBBox('A', "", box);
    EXPECT_TRUE(box.empty());
}

TEST(TTFObjects, PdfADocumentTakesOnlyAnEmbeddedFontInWinAnsiOrMacRoman) {
    const std::pair<const char*, bool> cases[] = {
        {"1252", false}, {"1252", true}, {"MacRoman", true}, {"1250", true}};
    for (const auto& [encoding, embedded] : cases) {
        SCOPED_TRACE(std::string(encoding) + (embedded ? " embedded" : ""));
        const bool accepted = embedded && std::string(encoding) != "1250";
        FontDocument doc;
        doc.engine.setConformanceA();
        auto record = doc.record(trueType(sfnt::TestFont(), encoding, embedded));
        std::vector<unsigned char> codes;
        record->charsToBytes(u"AB", codes);
        if (accepted) {
            record->embedToPdfDoc(doc.engine);
            EXPECT_NE(doc.refOf(doc.refOf(record->getRef()->getObjectNumber(), "FontDescriptor"),
                                "FontFile2"),
                      0);
        } else {
            EXPECT_THROW(record->embedToPdfDoc(doc.engine), const char*);
            EXPECT_EQ(doc.object(record->getRef()->getObjectNumber()), nullptr);
        }
    }
}

namespace {

// An OpenType CFF font read from its bytes (the CFF table patched by the callback).
template <typename Patch>
std::shared_ptr<TTF> cffFont(const std::string& path, const std::string& encoding, bool embedded,
                             Patch patch) {
    std::string bytes = fonts::readFile(path);
    const TTF probe(path, encoding, false, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    patch(bytes, static_cast<size_t>(probe.getCffOffset()));
    return std::make_shared<TTF>(path, encoding, embedded,
                                 std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

std::shared_ptr<TTF> cffFont(const std::string& path, const std::string& encoding,
                             bool embedded = true) {
    return cffFont(path, encoding, embedded, [](std::string&, size_t) {});
}

} // namespace

TEST(TTFObjects, CffSimpleFontNamesCodesAsItsCharsetDoes) {
    const fonts::StandardFonts standard; // the Adobe glyph list
    struct Case {
        const char* label;
        std::shared_ptr<TTF> font;
        std::u16string text;
        // In the font dictionary, and whether it has a ToUnicode CMap with the entry.
        std::string encoding;
        std::string toUnicodeEntry;
    };
    const std::string dingbats = "/usr/share/fonts/opentype/urw-base35/D050000L.otf";
    const auto damaged = [](std::string& bytes, size_t cff) { bytes[cff] = '\x02'; };
    const Case cases[] = {
        // The glyph list names U+044A "hardsigncyrillic", the font "afii10092".
        {"cyrillic", cffFont(fonts::nimbusSansOtf, "1251"), u"\u044A\u0430",
         "/Encoding<</Type/Encoding/Differences[224/afii10065 250/afii10092]>>", "<FA> <044A>"},
        // The glyph list's Deltagreek and mugreek are uni0394 and uni03BC there.
        {"greek", cffFont(fonts::nimbusSansOtf, "1253"), u"\u0394\u03BC",
         "/Differences[196/uni0394 236/uni03BC]", "<C4> <0394>"},
        {"central european", cffFont(fonts::nimbusSansOtf, "1250"), u"\u0110",
         "/Differences[208/Dcroat]", "<D0> <0110>"},
        // The font has every WinAnsi name the text needs, the no-break space's "space" too.
        {"winansi", cffFont(fonts::nimbusSansOtf, "1252"), u"A\u00A0\u00E9",
         "/Encoding/WinAnsiEncoding/", ""},
        // Dingbats names its glyphs a1, a2, ...: WinAnsi's names are not there.
        {"winansi over a font without its names", cffFont(dingbats, "1252"), u"!\"A",
         "/Encoding<</Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences[33/a1/a2 65/a10]>>",
         "<21> <0021>"},
        // A charset that cannot be read, and a font not embedded, keep the glyph list's names.
        {"damaged charset", cffFont(fonts::nimbusSansOtf, "1251", true, damaged), u"\u044A",
         "/Differences[250/hardsigncyrillic]", ""},
        {"not embedded", cffFont(fonts::nimbusSansOtf, "1251", false), u"\u044A",
         "/Differences[250/hardsigncyrillic]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Written w(c.font, c.text, true);
        const std::string dict = w.dictText();
        EXPECT_NE(dict.find(c.encoding), std::string::npos) << dict;
        const int32_t toUnicode = w.doc.refOf(w.dict, "ToUnicode");
        if (c.toUnicodeEntry.empty()) {
            EXPECT_EQ(toUnicode, 0) << dict;
            continue;
        }
        ASSERT_NE(toUnicode, 0) << dict;
        const std::string cmap = w.doc.streamData(toUnicode);
        EXPECT_NE(cmap.find("1 begincodespacerange\n<00><FF>\nendcodespacerange\n"),
                  std::string::npos)
            << cmap;
        EXPECT_NE(cmap.find(c.toUnicodeEntry), std::string::npos) << cmap;
    }
    // The widths stay those of the cmap's glyphs.
    std::vector<int32_t> widths;
    cases[0].font->getWidths(widths);
    EXPECT_EQ(widths[0xFA], cases[0].font->charToGlyph(0x044A).width);
    EXPECT_GT(widths[0xFA], 0);
}
