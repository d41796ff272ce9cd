// Unicode TrueType fonts: what the constructor accepts, glyphs and widths of characters,
// and the Type0 font with its CIDFont, descriptor, font file, ToUnicode CMap and CIDSet, on
// small fonts built byte by byte and on DejaVu Sans.
#include "pdf/font/TTFUni.h"

#include "FontFixtures.h"
#include "SfntBuilder.h"

#include "pdf/font/T1F.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfRef.h"
#include "pdf/objects/PdfStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

using fonts::FontDocument;

namespace {

// The name has to end in .ttf, but the font data comes from the bytes the test font builds, so no
// file of that name needs to exist. Embedding is passed as true because the constructor refuses
// anything else. Later changes to f do not reach a font already made; build another one for them.
std::shared_ptr<TTFUni> unicodeFont(const sfnt::TestFont& f,
                                    const std::string& encoding = "Identity-H",
                                    const std::string& name = "/f/Test.ttf") {
    return std::make_shared<TTFUni>(name, encoding, true, sfnt::toVector(f.bytes()));
}

// Writes one text in one font to a document and keeps the object numbers of what came out. A
// number stays 0 where the dictionary has no such entry, which is how the tests check that
// ToUnicode or CIDSet is absent.
struct Written {
    FontDocument doc;
    int32_t type0 = 0, cidFont = 0, descriptor = 0, file = 0, toUnicode = 0, cidSet = 0;

    Written(const std::shared_ptr<PdfBaseFont>& font, const std::u16string& text, bool subset,
            bool pdfa = false) {
        // Conformance is set before the font is written, since it decides whether a CIDSet is
        // made.
        if (pdfa)
            doc.engine.setConformanceA();
        auto record = doc.record(font);
        std::vector<unsigned char> codes;
        // Converting the text is what records the glyphs used, so it has to come before
        // embedToPdfDoc. The codes themselves are not looked at here.
        record->charsToBytes(text, codes);
        record->setSubset(subset);
        record->embedToPdfDoc(doc.engine);
        type0 = record->getRef()->getObjectNumber();
        const auto* dict = dynamic_cast<const PdfFrame*>(doc.object(type0));
        // A Type0 font reaches its descriptor through its CIDFont, a simple font directly. With no
        // DescendantFonts array cidFont falls back to the font's own number, so the lookups below
        // serve both kinds.
        const auto* fonts = dict != nullptr
                                ? dynamic_cast<const PdfArr*>(dict->get(PdfNames::DescendantFonts))
                                : nullptr;
        // A simple font has its descriptor itself.
        cidFont =
            fonts != nullptr ? dynamic_cast<const PdfRef*>(fonts->at(0))->getObjectNumber() : type0;
        descriptor = doc.refOf(cidFont, "FontDescriptor");
        file = doc.refOf(descriptor, "FontFile2");
        toUnicode = doc.refOf(type0, "ToUnicode");
        cidSet = doc.refOf(descriptor, "CIDSet");
    }
};

std::string hex(const std::string& bytes) {
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up give digit indexes 0 to 15. As a
    // negative char, 0x80 >> 4 would index before the table.
    for (unsigned char b : bytes) {
        static const char digits[] = "0123456789abcdef";
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A row is glyph id, width and Unicode value, in that order; {3, 500, 0} is glyph 3 of width 500
// with no Unicode value.
TTFUni::Rows rows(std::initializer_list<std::vector<int32_t>> list) {
    return TTFUni::Rows(list);
}

} // namespace

TEST(TTFUni, AcceptsIdentityEncodingsOfEmbeddedFontFilesOnly) {
    const sfnt::TestFont f;
    const auto bytes = sfnt::toVector(f.bytes());
    // The first three rows break one condition each: the encoding, the embedding flag and the
    // extension. The last shows that the extension is compared with its case, as Identity-V with
    // .ttf is accepted further down.
    const struct {
        const char* name;
        const char* encoding;
        bool embedded;
    } refused[] = {
        {"/f/Test.ttf", "1252", true},
        {"/f/Test.ttf", "Identity-H", false},
        {"/f/Test.pfb", "Identity-H", true},
        {"/f/Test.TTF", "Identity-V", true},
    };
    for (const auto& r : refused) {
        // Failures are thrown as plain C strings, so the handler takes const char*. A constructor
        // that returns runs into ADD_FAILURE instead.
        try {
            TTFUni font(r.name, r.encoding, r.embedded, bytes);
            ADD_FAILURE() << r.name << " " << r.encoding;
        } catch (const char* message) {
            EXPECT_STREQ(message, "TTFUni::TTFUni ::: wrong TTFU");
        }
    }
    // The factory asks for embedding with these encodings: an unembedded request still gives
    // an embedded Unicode font; "1252" gives a simple font.
    auto font =
        PdfBaseFont::createFont(fonts::dejaVuSans, "Identity-H", false, false, nullptr, nullptr);
    ASSERT_NE(dynamic_cast<TTFUni*>(font.get()), nullptr);
    EXPECT_TRUE(font->isEmbedded());
    EXPECT_EQ(font->getFontType(), PdfBaseFont::kindUnicodeTrueType);
    font = PdfBaseFont::createFont(fonts::dejaVuSans, "1252", false, false, nullptr, nullptr);
    EXPECT_EQ(dynamic_cast<TTFUni*>(font.get()), nullptr);
    EXPECT_NE(font, nullptr);
    // A file that is not a font.
    EXPECT_THROW(TTFUni("/f/Bad.ttf", "Identity-H", true, {'x', 'y'}), const char*);
}

// The default test font has five glyphs: 0 of width 500, 1 for the space with 250, and 2, 3 and 4
// for A, B and C with 600, 620 and 640. Most numbers below come from these.
TEST(TTFUni, GlyphsAndWidthsOfCharacters) {
    sfnt::TestFont f;
    auto font = unicodeFont(f);
    EXPECT_EQ(font->getMetrics('A').glyph, 2);
    EXPECT_EQ(font->getMetrics('A').width, 600);
    // Outside the cmap: glyph 0 with its width, so the character exists.
    EXPECT_EQ(font->getMetrics('Z').glyph, 0);
    EXPECT_EQ(font->getMetrics('Z').width, 500);
    EXPECT_TRUE(font->charExists('Z'));
    EXPECT_EQ(font->getTextWidth(u"AB C"), 600 + 620 + 250 + 640);
    EXPECT_EQ(font->getCharWidth('C'), 640);
    // Counted by glyph id.
    EXPECT_EQ(font->getTextWidthStrict(std::u16string{2, 3}), 600 + 620);
    int32_t character = -1;
    EXPECT_EQ(font->getMetricsForGlyph(3, character).width, 620);
    EXPECT_EQ(character, 'B');
    // Reset so that the B of the call before cannot pass for a result. Glyph 0 has a width but no
    // character maps to it, and the argument is then left as it was.
    character = -1;
    EXPECT_EQ(font->getMetricsForGlyph(0, character).width, 500);
    EXPECT_EQ(character, -1);
    // Glyph 99 lies past the last of the five glyphs, so there are no metrics at all, unlike glyph
    // 0 above.
    EXPECT_TRUE(font->getMetricsForGlyph(99, character).empty());
    std::vector<int32_t> box;
    font->getCharBBox('A', box);
    EXPECT_EQ(box, (std::vector<int32_t>{0, 0, 600, 700}));
    EXPECT_TRUE(font->setCharAdvance('A', 555));
    EXPECT_EQ(font->getMetrics('A').width, 555);
    // Q is not in the cmap and resolves to glyph 0, so the width set here is that of glyph 0. A
    // character standing on glyph 0 exists as long as that width is not zero.
    EXPECT_TRUE(font->setCharAdvance('Q', 0));
    EXPECT_FALSE(font->charExists('Q')) << "glyph 0 has no width now";

    // A glyph 0 without width: a character outside the cmap does not exist.
    f.metrics[0].first = 0;
    auto zero = unicodeFont(f);
    EXPECT_FALSE(zero->charExists('Z'));
    EXPECT_TRUE(zero->getMetrics('Z').empty());
    // Vertical writing: every unit 1000.
    auto vertical = unicodeFont(sfnt::TestFont(), "Identity-V");
    EXPECT_TRUE(vertical->isVertical());
    EXPECT_EQ(vertical->getTextWidth(u"AB"), 2000);
    EXPECT_EQ(vertical->getCharWidth('A'), 1000);
    // Strict counting would read A as glyph 65, which this font does not have. The result is still
    // 1000, because vertical widths do not depend on the glyph.
    EXPECT_EQ(vertical->getTextWidthStrict(u"A"), 1000);
}

// A (3,0) cmap holds its codes at 0xF000 and up. Plain codes below 0x100 and the 0xF0xx codes find
// the same glyphs; 0x141 and 0x1243, with other high bytes, find nothing rather than glyph 0.
TEST(TTFUni, FontSpecificFontsMapTheirCodes) {
    sfnt::TestFont f;
    // The segment's delta is added modulo 65536: 0xF041 + 2 - 0xF041 gives glyph 2, 0xF042 gives 3
    // and 0xF043 gives 4. The 0xFFFF segment is the end mark format 4 requires.
    f.cmaps = {
        {3, 0, sfnt::cmapFormat4({{0xF041, 0xF043, 2 - 0xF041, 0}, {0xFFFF, 0xFFFF, 1, 0}})}};
    // The glyph list is shared by the whole process and not part of the font. The name B expected
    // for code 0x42 below comes from this text.
    GlyphList::loadText("A;0041\nB;0042\n");
    auto font = unicodeFont(f);
    ASSERT_TRUE(font->isFontSpecific());
    EXPECT_EQ(font->getMetrics(0x41).glyph, 2);
    EXPECT_EQ(font->getMetrics(0xF042).glyph, 3);
    EXPECT_TRUE(font->getMetrics(0x141).empty());
    EXPECT_EQ(font->getCharWidth(0xF043), 640);
    EXPECT_EQ(font->getCharWidth(0x1243), 0);
    // The codes got Unicode values and names through the empty encoding.
    EXPECT_EQ(font->getUnicodeDifference(0x41), 0x41);
    std::vector<std::string> names;
    font->getGlyphNames(names);
    EXPECT_EQ(names[0x42], "B");
    EXPECT_EQ(font->getEncoding(), "Identity-H");
    int32_t character = 0;
    EXPECT_EQ(font->getMetricsForGlyph(2, character).glyph, 2);
    // The way back from a glyph gives the low code 0x41, not the 0xF041 stored in the cmap.
    EXPECT_EQ(character, 0x41);
    // Written through the symbol codes, with their Unicode values.
    Written w(font, u"AB\uF041", true);
    EXPECT_NE(w.doc.streamData(w.toUnicode).find("<0002><0002><0041>\n<0003><0003><0042>\n"),
              std::string::npos);
    GlyphList::loadText(std::string());
}

// Consecutive glyph ids share one bracket and a gap starts a new one, so 3 and 4 go together and
// 10 stands alone. Width 1000 equals the /DW written beside the array, so such a glyph is left
// out, which also ends the run: 3 and 5 get separate brackets.
TEST(TTFUni, WidthArrays) {
    EXPECT_EQ(TTFUni::widthArray(rows({{3, 500, 0}, {4, 600, 0}, {10, 700, 0}})),
              "[3[500 600]10[700]]");
    EXPECT_EQ(TTFUni::widthArray(rows({{3, 500, 0}, {4, 1000, 0}, {5, 600, 0}})), "[3[500]5[600]]");
    EXPECT_EQ(TTFUni::widthArray(rows({{3, 1000, 0}})), "");
    EXPECT_EQ(TTFUni::widthArray(rows({})), "");
}

TEST(TTFUni, UnicodeHexAndCidSets) {
    EXPECT_EQ(TTFUni::toHex4(0x24), "0024");
    // Four digits hold 16 bits, so the higher digit of 0xABCDE is dropped.
    EXPECT_EQ(TTFUni::toHex4(0xABCDE), "bcde");
    EXPECT_EQ(TTFUni::toUnicodeHex(0xE9), "<00e9>");
    // Beyond the BMP the value becomes a surrogate pair: 0x1F600 - 0x10000 is 0xF600, its upper
    // ten bits 0x3D give d83d and its lower ten bits 0x200 give de00.
    EXPECT_EQ(TTFUni::toUnicodeHex(0x1F600), "[<d83dde00>]");
    EXPECT_EQ(TTFUni::toUnicodeHex(0x10FFFF), "[<dbffdfff>]");
    // Bits count from the high end of each byte: glyph 0 is 0x80 in byte 0, glyph 9 is 0x40 in
    // byte 1 and glyph 17 is 0x40 in byte 2. The empty set still names glyph 0, while {7, 8} does
    // not have it added.
    EXPECT_EQ(hex(TTFUni::cidSetBits({0, 9, 17})), "804040");
    EXPECT_EQ(hex(TTFUni::cidSetBits({7, 8})), "0180");
    EXPECT_EQ(hex(TTFUni::cidSetBits({})), "80");
}

TEST(TTFUni, ToUnicodeBlocksAndRows) {
    TTFUni::Rows many;
    // A bfrange block holds at most 100 entries, so 250 rows need blocks of 100, 100 and 50. The
    // third starts at glyph 201, which is 0xC9, with the value 0x4E00 + 201 = 0x4EC9.
    for (int32_t g = 1; g <= 250; ++g)
        many.push_back({g, 500, 0x4E00 + g});
    auto cmap = TTFUni::getToUnicode(many);
    ASSERT_NE(cmap, nullptr);
    std::string data;
    cmap->appendData(data);
    const std::string text = fonts::inflate(data);
    EXPECT_EQ(text.rfind("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n", 0),
              0u);
    std::vector<std::string> blocks;
    const std::regex block("(\\d+) beginbfrange\n");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), block);
         it != std::sregex_iterator(); ++it)
        blocks.push_back((*it)[1]);
    EXPECT_EQ(blocks, (std::vector<std::string>{"100", "100", "50"}));
    EXPECT_NE(text.find("50 beginbfrange\n<00c9><00c9><4ec9>\n"), std::string::npos);
    // The expected ending is 72 characters long; change the count together with the text.
    EXPECT_EQ(text.substr(text.size() - 72),
              "endbfrange\nendcmap\nCMapName currentdict/CMap defineresource pop\nend end\n");

    // Rows without a Unicode value to give are left out; surrogate pairs beyond the BMP.
    cmap = TTFUni::getToUnicode(
        rows({{0x0F, 500, 0xE9}, {0x10, 500, 0}, {0x11, 500, 0xD800}, {0x12, 900, 0x1F600}}));
    data.clear();
    cmap->appendData(data);
    EXPECT_NE(fonts::inflate(data).find("2 beginbfrange\n<000f><000f><00e9>\n"
                                        "<0012><0012>[<d83dde00>]\nendbfrange\n"),
              std::string::npos);
    EXPECT_EQ(TTFUni::getToUnicode(rows({{0x10, 500, 0}})), nullptr);
    EXPECT_EQ(TTFUni::getToUnicode(rows({})), nullptr);
}

TEST(TTFUni, Type0FontOfASubset) {
    // The text is B then A, but the width and ToUnicode rows come out in glyph order, 2 before 3.
    Written w(unicodeFont(sfnt::TestFont()), u"BA", true);
    const std::string type0 = w.doc.text(w.type0);
    std::smatch m;
    // Four letters of the subset tag are left open, so the name is taken from the Type0 dictionary
    // and then required to be the same in the CIDFont and the descriptor.
    ASSERT_TRUE(
        std::regex_search(type0, m, std::regex("/BaseFont/(LU[A-Z]{4}\\+TestSans-Regular)/")))
        << type0;
    const std::string name = m[1].str();
    EXPECT_EQ(type0, "<</Type/Font/Subtype/Type0/BaseFont/" + name +
                         "/Encoding/Identity-H"
                         "/DescendantFonts[" +
                         std::to_string(w.cidFont) + " 0 R]/ToUnicode " +
                         std::to_string(w.toUnicode) + " 0 R>>");
    EXPECT_EQ(w.doc.text(w.cidFont),
              "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name + "/FontDescriptor " +
                  std::to_string(w.descriptor) +
                  " 0 R/CIDToGIDMap/Identity"
                  "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                  "/DW 1000/W [2[600 620]]>>");
    EXPECT_NE(w.doc.text(w.descriptor).find("/FontName/" + name + "/"), std::string::npos);
    // Objects in order: font file, descriptor, CIDFont, ToUnicode; no CIDSet outside PDF/A.
    EXPECT_EQ(w.cidSet, 0);
    EXPECT_EQ(w.descriptor, w.file + 1);
    EXPECT_EQ(w.cidFont, w.descriptor + 1);
    EXPECT_EQ(w.toUnicode, w.cidFont + 1);
    const std::string program = w.doc.streamData(w.file);
    // Length1 is the size of the font program after decoding, not that of the stream as stored.
    EXPECT_NE(w.doc.streamDict(w.file).find("/Length1 " + std::to_string(program.size())),
              std::string::npos);
    // The nine glyph and hinting tables only (this font has six of them), and the glyphs shown.
    EXPECT_EQ(fonts::tableTags(program),
              (std::vector<std::string>{"glyf", "head", "hhea", "hmtx", "loca", "maxp"}));
    EXPECT_EQ(fonts::glyphsWithData(program), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_NE(w.doc.streamData(w.toUnicode).find("<0002><0002><0041>\n<0003><0003><0042>\n"),
              std::string::npos);
}

TEST(TTFUni, VerticalAndDefaultWidths) {
    Written v(unicodeFont(sfnt::TestFont(), "Identity-V"), u"AB", true);
    const std::string cid = v.doc.text(v.cidFont);
    EXPECT_EQ(cid.find("/DW"), std::string::npos) << cid;
    EXPECT_EQ(cid.find("/W"), std::string::npos) << cid;
    EXPECT_NE(v.doc.text(v.type0).find("/Encoding/Identity-V/"), std::string::npos);
    // Glyphs of width 1000 only: /DW and no /W.
    sfnt::TestFont f;
    f.metrics = {{1000, 0}, {1000, 0}, {1000, 0}, {1000, 0}, {1000, 0}};
    Written h(unicodeFont(f), u"AB", true);
    // The closing brackets right after /DW 1000 show that no /W follows.
    EXPECT_NE(h.doc.text(h.cidFont).find("/DW 1000>>"), std::string::npos) << h.doc.text(h.cidFont);
}

TEST(TTFUni, FontWithoutTextInPdfA) {
    Written w(unicodeFont(sfnt::TestFont()), u"", true, true);
    EXPECT_EQ(w.toUnicode, 0);
    EXPECT_EQ(w.doc.text(w.type0).find("/ToUnicode"), std::string::npos);
    // The set is looked up by its object number next, so the test stops here if there is none.
    ASSERT_NE(w.cidSet, 0);
    // The dictionary has a length and no filter, so this one byte is stored uncompressed. It is
    // the bit of glyph 0, present although no text was shown.
    EXPECT_EQ(w.doc.streamDict(w.cidSet), "<</Length 1>>");
    EXPECT_EQ(w.doc.streamData(w.cidSet), "\x80");
    // CIDSet first, then the font file.
    EXPECT_EQ(w.file, w.cidSet + 1);
}

TEST(TTFUni, CidSetsNameTheGlyphsOfTheFontFile) {
    // A subset: the glyphs shown, glyph 0 and the components of composites (é is e and
    // acute in DejaVu Sans), the glyphs that hold data in the subset.
    auto dejaVu = std::make_shared<TTFUni>(fonts::dejaVuSans, "Identity-H", true,
                                           std::vector<unsigned char>());
    Written sub(dejaVu, u"A\u00E9", true, true);
    const std::string program = sub.doc.streamData(sub.file);
    const std::vector<int32_t> present = fonts::glyphsWithData(program);
    const std::string bits = sub.doc.streamData(sub.cidSet);
    // Reads the bit as cidSetBits lays it out: glyph 10 is byte 1, mask 0x20. Ids past the last
    // byte count as not in the set.
    auto has = [&bits](int32_t g) {
        return static_cast<size_t>(g / 8) < bits.size() &&
               (static_cast<unsigned char>(bits[static_cast<size_t>(g / 8)]) & (0x80 >> (g % 8))) !=
                   0;
    };
    std::vector<int32_t> set;
    for (int32_t g = 0; g < static_cast<int32_t>(bits.size()) * 8; ++g)
        if (has(g))
            set.push_back(g);
    const int32_t a = dejaVu->getMetrics('A').glyph, eacute = dejaVu->getMetrics(0xE9).glyph;
    const int32_t e = dejaVu->getMetrics('e').glyph, acute = dejaVu->getMetrics(0xB4).glyph;
    for (int32_t g : {0, a, eacute, e})
        EXPECT_TRUE(has(g)) << g;
    for (int32_t g : present)
        EXPECT_TRUE(has(g)) << g;
    // Nothing else: the set is the glyphs with data and those shown.
    std::vector<int32_t> expected = present;
    // The glyphs shown may already be among those with data, so the list is sorted and freed of
    // duplicates. It then compares directly with set, which was collected in ascending order.
    expected.push_back(a);
    expected.push_back(eacute);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(set, expected);
    EXPECT_GE(present.size(), 4u) << "glyph 0, A, eacute and its components";
    (void)acute;

    // Embedded whole: every glyph of the font.
    Written whole(std::make_shared<TTFUni>(fonts::dejaVuSans, "Identity-H", true,
                                           std::vector<unsigned char>()),
                  u"A", false, true);
    EXPECT_EQ(whole.doc.streamData(whole.file), fonts::readFile(fonts::dejaVuSans));
    const std::string all = whole.doc.streamData(whole.cidSet);
    const int32_t glyphs = dejaVu->getNumGlyphs();
    // This rounds the glyph count up to whole bytes: 16 glyphs take 2 bytes, 17 take 3. The loop
    // below leaves out the last byte, which may be only partly filled.
    ASSERT_EQ(all.size(), static_cast<size_t>((glyphs - 1) / 8 + 1));
    for (size_t i = 0; i + 1 < all.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(all[i]), 0xFF) << i;
    EXPECT_NE(whole.doc.text(whole.type0).find("/BaseFont/DejaVuSans/"), std::string::npos);
}

TEST(TTFUni, CollectionFaceIsAlwaysRebuilt) {
    const sfnt::TestFont f;
    const std::string ttc = sfnt::collection({f.tables(), f.tables()});
    auto face = std::make_shared<TTFUni>("/f/Two.ttc,1", "Identity-H", true, sfnt::toVector(ttc));
    // No subset is asked for, but a collection cannot be embedded as a single font, so the face is
    // written as a font file of its own. It therefore starts with the TrueType version 0x00010000
    // instead of the collection tag.
    Written w(face, u"A", false);
    const std::string program = w.doc.streamData(w.file);
    EXPECT_EQ(program.substr(0, 4), std::string("\0\1\0\0", 4));
    // No tag, and every glyph the cmap maps, with its row.
    EXPECT_NE(w.doc.text(w.type0).find("/BaseFont/TestSans-Regular/"), std::string::npos);
    // Glyph 1, the space, has no outline and so no data here, yet its width 250 opens the /W array
    // checked next.
    EXPECT_EQ(fonts::glyphsWithData(program), (std::vector<int32_t>{0, 2, 3, 4}));
    EXPECT_NE(w.doc.text(w.cidFont).find("/W [1[250 600 620 640]]"), std::string::npos)
        << w.doc.text(w.cidFont);
}

TEST(TTFUni, CharactersBeyondTheBmp) {
    sfnt::TestFont f;
    // The new map stands beside the default one and is preferred to it. Its first group gives 0x41
    // to 0x43 the glyphs 2 to 4, and 0x1F600 also gets glyph 4. As the text has no C, the row of
    // glyph 4 carries 0x1F600.
    f.cmaps.push_back({3, 10, sfnt::cmapFormat12({{0x41, 0x43, 2}, {0x1F600, 0x1F600, 4}})});
    auto font = unicodeFont(f);
    FontDocument doc;
    auto record = doc.record(font);
    std::vector<unsigned char> codes;
    record->charsToBytes(u"A\U0001F600", codes);
    // Codes are glyph ids in two bytes, high byte first. The surrogate pair is one character and
    // gives one code.
    EXPECT_EQ(codes, (std::vector<unsigned char>{0, 2, 0, 4}));
    ASSERT_EQ(record->getGlyphMap()->count(4), 1u);
    EXPECT_EQ(record->getGlyphMap()->at(4), (std::vector<int32_t>{4, 640, 0x1F600}));
    // The UCS-4 map knows no space: nothing, not glyph 0.
    EXPECT_TRUE(font->getMetrics(' ').empty());
    record->embedToPdfDoc(doc.engine);
    const int32_t toUnicode = doc.refOf(record->getRef()->getObjectNumber(), "ToUnicode");
    EXPECT_NE(doc.streamData(toUnicode).find("<0004><0004>[<d83dde00>]\n"), std::string::npos);
}

// The seeds of the font kinds' fuzz target (an option byte, then an AFM or font file; see
// fuzz/FontKinds_fuzzer.cpp): each makes its font, which converts text and writes itself.
TEST(TTFUni, FontKindsFuzzSeedsReplay) {
    const char* source = std::getenv("QEL_SOURCE_DIR");
    // Without the variable the path below would be built from a null pointer, so the test stops
    // here.
    ASSERT_NE(source, nullptr);
    TempDir dir;
    // The counter hides the namespace of the same name, but fonts::readFile still compiles,
    // because a name before :: is looked up among namespaces and types only.
    size_t afm = 0, fonts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(source) / "fuzz" / "corpus" / "font_kinds")) {
        SCOPED_TRACE(entry.path().string());
        const std::string input = fonts::readFile(entry.path().string());
        ASSERT_GT(input.size(), 1u);
        // Bit 0 picks an AFM file, bit 1 PDF/A, bit 2 subsetting, bit 4 a collection, and bits 5
        // and 6 its face. An option byte of 0x34 means seed.ttc,1 as a subset outside PDF/A.
        const unsigned options = static_cast<unsigned char>(input[0]);
        std::vector<std::shared_ptr<PdfBaseFont>> made;
        if ((options & 1) != 0) {
            // The AFM seed goes through a real file in the temporary directory, while the TrueType
            // seeds are passed as bytes. The same bytes are tried as a simple and as a Unicode
            // font.
            made.push_back(std::make_shared<T1F>(dir.write("seed.afm", input.substr(1)), "1252",
                                                 false, nullptr, nullptr));
            ++afm;
        } else {
            const std::string name = (options & 16) != 0
                                         ? "seed.ttc," + std::to_string((options >> 5) & 3)
                                         : std::string("seed.ttf");
            const auto bytes = sfnt::toVector(input.substr(1));
            made.push_back(std::make_shared<TTF>(name, "1252", true, bytes));
            made.push_back(std::make_shared<TTFUni>(name, "Identity-H", true, bytes));
            ++fonts;
        }
        for (const auto& font : made) {
            Written w(font, u"AV \u00E9", (options & 4) != 0, (options & 2) != 0);
            EXPECT_NE(w.doc.text(w.type0), "");
        }
    }
    // The minimum counts keep the test from passing on an empty or incomplete corpus directory.
    // They count seeds, not fonts, as a TrueType seed makes two.
    EXPECT_GE(afm, 3u);
    EXPECT_GE(fonts, 5u);
}
