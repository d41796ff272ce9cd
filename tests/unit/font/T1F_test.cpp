// Type 1 fonts from AFM metrics: the standard fonts from the standard-font folder (URW's AFM
// files under the standard names), AFM files written by the tests, what the parser reads and
// refuses, and the dictionaries the font writes.
#include "pdf/font/T1F.h"

#include "FontFixtures.h"
#include "pdf/font/PdfFontNames.h"

#include <gtest/gtest.h>

#include <set>

using fonts::FontDocument;
using fonts::StandardFonts;

namespace {

// An AFM file from its header lines, character lines and the rest.
std::string afm(const std::string& header, const std::string& chars,
                const std::string& rest = "EndFontMetrics\n") {
    return "StartFontMetrics 4.1\n" + header + "StartCharMetrics 4\n" + chars + "EndCharMetrics\n" +
           rest;
}

const std::string plainChars = "C 32 ; WX 278 ; N space ; B 0 0 0 0 ;\n"
                               "C 65 ; WX 667 ; N A ; B 10 0 650 718 ;\n"
                               "C 86 ; WX 640 ; N V ; B 5 0 630 718 ;\n"
                               "C -1 ; WX 500 ; N Euro ; B 0 -20 500 700 ;\n";

const std::string kerning = "StartKernData\nStartKernPairs 2\nKPX A V -80\nKPX V A -70\n"
                            "EndKernPairs\nEndKernData\nEndFontMetrics\n";

std::shared_ptr<T1F> make(const std::string& path, const std::string& encoding = "1252") {
    return std::make_shared<T1F>(path, encoding, false, nullptr, nullptr);
}

// The font dictionary and the descriptor (0 when there is none) the font writes for the
// codes used.
struct Written {
    std::string dict;
    std::string descriptor;
};

Written write(const std::shared_ptr<PdfBaseFont>& font, const std::u16string& text,
              bool subset = true) {
    FontDocument doc;
    auto record = doc.record(font);
    std::vector<unsigned char> codes;
    record->charsToBytes(text, codes);
    record->setSubset(subset);
    record->embedToPdfDoc(doc.engine);
    const int32_t number = record->getRef()->getObjectNumber();
    const int32_t descriptor = doc.refOf(number, "FontDescriptor");
    return {doc.text(number), descriptor != 0 ? doc.text(descriptor) : std::string()};
}

int32_t flagsOf(const std::string& descriptor) {
    const size_t at = descriptor.find("/Flags ");
    return at == std::string::npos ? -1 : std::stoi(descriptor.substr(at + 7));
}

} // namespace

TEST(T1F, StandardFontsComeFromTheFolderAndNeedNoWidths) {
    StandardFonts standard;
    for (const auto& [name, urw] : fonts::standardStandIns()) {
        SCOPED_TRACE(name);
        std::shared_ptr<PdfBaseFont> font =
            PdfBaseFont::createFont(name, "1252", true, false, nullptr, nullptr);
        ASSERT_NE(font, nullptr);
        auto* t1 = dynamic_cast<T1F*>(font.get());
        ASSERT_NE(t1, nullptr);
        EXPECT_TRUE(t1->isStandardFont());
        EXPECT_FALSE(font->isEmbedded());
        EXPECT_EQ(t1->getFontName(), urw);
        const Written w = write(font, u"AV");
        const bool specific = name == "Symbol" || name == "ZapfDingbats";
        // The reader knows the font by its standard name: no descriptor, and for WinAnsi or
        // a font-specific font no widths either.
        EXPECT_NE(w.dict.find("/BaseFont/" + name + (specific ? ">>" : "/Encoding")),
                  std::string::npos)
            << w.dict;
        EXPECT_EQ(w.descriptor, "");
        EXPECT_EQ(w.dict.find("/FontDescriptor"), std::string::npos) << w.dict;
        EXPECT_EQ(w.dict.find("/Widths"), std::string::npos) << w.dict;
        EXPECT_EQ(w.dict.find("/FirstChar"), std::string::npos) << w.dict;
        EXPECT_EQ(font->isFontSpecific(), specific);
        EXPECT_EQ(w.dict.find("/Encoding") != std::string::npos, !specific) << w.dict;
    }
    // Helvetica's widths and kerning, as its AFM file gives them.
    // Uncached: the process-wide cache may hold another test's font under the name.
    std::shared_ptr<PdfBaseFont> helvetica =
        PdfBaseFont::createFont("Helvetica", "1252", false, false, nullptr, nullptr);
    EXPECT_EQ(helvetica->getTextWidth(u"AV"), 667 + 667);
    EXPECT_EQ(helvetica->getKerning('A', 'V'), -71);
    EXPECT_EQ(helvetica->getCharWidth(0xE9), 556);
    EXPECT_EQ(helvetica->getCharWidth(0x20AC), 0) << "fastWinAnsi has no reverse lookup";
    EXPECT_EQ(helvetica->getTextWidth(u"\u20AC"), 556);
}

TEST(T1F, StandardFontWithAnotherEncodingOrForcedWidths) {
    StandardFonts standard;
    auto times = make("Times-Roman", "1250");
    Written w = write(times, u"A\u0141");
    EXPECT_NE(w.dict.find("/Encoding<</Type/Encoding/Differences[65/A 163/Lslash]>>"),
              std::string::npos)
        << w.dict;
    EXPECT_NE(w.dict.find("/FirstChar 65/LastChar 163/Widths[722 "), std::string::npos) << w.dict;
    auto helvetica = make("Helvetica");
    helvetica->setForceWidths(true);
    w = write(helvetica, u"AB");
    EXPECT_NE(w.dict.find("/Encoding/WinAnsiEncoding/FirstChar 65/LastChar 66/Widths[667 667]"),
              std::string::npos)
        << w.dict;
}

TEST(T1F, CharacterLinesByCodeAndByName) {
    TempDir dir;
    GlyphList::loadText(fonts::adobeGlyphList());
    auto font = make(dir.write("m.afm", afm("FontName Test\nEncodingScheme AdobeStandardEncoding\n",
                                            plainChars, kerning)));
    const auto& byCode = font->getMetricsByCode();
    const auto& byName = font->getMetricsByName();
    ASSERT_EQ(byCode.count(32), 1u);
    EXPECT_EQ(byCode.at(32).width, 278);
    EXPECT_EQ(byCode.at(32).box, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(byName.at("space").width, 278);
    // C -1: by name only.
    EXPECT_EQ(byCode.count(-1), 0u);
    EXPECT_EQ(byName.at("Euro").width, 500);
    // No nonbreakingspace of its own: the space's.
    EXPECT_EQ(font->getRawWidth(0xA0, "nonbreakingspace"), 278);
    EXPECT_EQ(font->getRawWidth(32, ""), 278);
    EXPECT_EQ(font->getRawWidth(65, ".notdef"), 0);
    EXPECT_EQ(font->getRawWidth(0x42, "B"), 0);
    EXPECT_EQ(font->getKerning('A', 'V'), -80);
    EXPECT_EQ(font->getKerning('V', 'A'), -70);
    EXPECT_EQ(font->getKerning('A', 'A'), 0);
    EXPECT_FALSE(font->isFontSpecific());
    GlyphList::loadText(std::string());
}

TEST(T1F, KerningPairsReachKernedWidths) {
    // Kerned text and aligned kerned text ask the font whether it kerns before they look up a
    // pair: an AFM file's pairs must say so, a file without pairs must not.
    StandardFonts standard;
    GlyphList::loadText(fonts::adobeGlyphList());
    TempDir dir;
    auto kerned = make(dir.write("k.afm", afm("FontName Kerned\n", plainChars, kerning)));
    auto plain = make(dir.write("p.afm", afm("FontName Plain\n", plainChars)));
    EXPECT_TRUE(kerned->hasKerning());
    EXPECT_FALSE(plain->hasKerning());
    // A 667 and V 640, less the pair's 80, at 10 points.
    EXPECT_FLOAT_EQ(kerned->getWidthPointKerned(u"AV", 10), 12.27f);
    EXPECT_FLOAT_EQ(kerned->getWidthPointKerned(u"VA", 10), 12.37f);
    EXPECT_FLOAT_EQ(plain->getWidthPointKerned(u"AV", 10), 13.07f);
    std::shared_ptr<PdfBaseFont> helvetica =
        PdfBaseFont::createFont("Helvetica", "1252", false, false, nullptr, nullptr);
    EXPECT_TRUE(helvetica->hasKerning());
    EXPECT_FLOAT_EQ(helvetica->getWidthPointKerned(u"AV", 10), (667 + 667 - 71) * 0.01f);
    GlyphList::loadText(std::string());
}

TEST(T1F, GlyphListNamesTheFontDoesNotUseGiveWayToItsOwn) {
    // The glyph list maps U+0020 back to "spacehackarabic" and U+20AC to "euro", the last of
    // their names: the font's own names and widths are used.
    TempDir dir;
    GlyphList::loadText(fonts::adobeGlyphList());
    ASSERT_EQ(GlyphList::unicodeToName(0x20), "spacehackarabic");
    auto font = make(dir.write("m.afm", afm("FontName Test\nEncodingScheme AdobeStandardEncoding\n",
                                            plainChars)),
                     "1250");
    const Written w = write(font, u"A \u20AC");
    EXPECT_NE(w.dict.find("/Differences[32/space 65/A 128/Euro]"), std::string::npos) << w.dict;
    EXPECT_NE(w.dict.find("/FirstChar 32/LastChar 128/Widths[278 "), std::string::npos) << w.dict;
    EXPECT_EQ(font->getTextWidth(u"A \u20AC"), 667 + 278 + 500);
    GlyphList::loadText(std::string());
}

TEST(T1F, DescriptorFlagsAndValues) {
    struct Case {
        const char* header;
        int32_t flags;
    };
    const Case cases[] = {
        {"FontName Plain\n", 4},
        {"FontName Plain\nEncodingScheme AdobeStandardEncoding\n", 32},
        {"FontName Plain\nEncodingScheme  StandardEncoding\n", 32},
        {"FontName Fixed\nIsFixedPitch true\n", 4 + 1},
        {"FontName Slanted\nItalicAngle -12\n", 4 + 64},
        {"FontName Upright\nItalicAngle 0\n", 4},
        {"FontName TestSC\n", 4 + 131072},
        {"FontName SmallCapsTest\n", 4 + 131072},
        {"FontName Scaled\n", 4},
        {"FontName B\nWeight Bold\n", 4 + 262144},
        // The value is the first word.
        {"FontName B\nWeight Bold Italic\n", 4 + 262144},
        {"FontName B\nWeight Demibold\n", 4},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        auto font = make(dir.write("f.afm", afm(c.header, plainChars)));
        const Written w = write(font, u"A");
        EXPECT_EQ(flagsOf(w.descriptor), c.flags) << w.descriptor;
    }
    auto font = make(dir.write("v.afm", afm("FontName Values\nFontBBox -10 -220 990 910\n"
                                            "CapHeight 690\nAscender 720\nDescender -210\n"
                                            "StdVW 88\nItalicAngle -9.5\n",
                                            plainChars)));
    const Written w = write(font, u"A");
    EXPECT_EQ(w.descriptor, "<</Type/FontDescriptor/Ascent 720/CapHeight 690/Descent -210"
                            "/FontBBox[-10. -220. 990. 910.]/FontName/Values"
                            "/ItalicAngle -9.5/StemV 88/Flags 68>>");
    // A font-specific font without a custom map gets no /Encoding, and keeps its first code.
    EXPECT_EQ(w.dict.rfind("<</Type/Font/Subtype/Type1/BaseFont/Values/FirstChar 65/LastChar 65"
                           "/Widths[667]/FontDescriptor ",
                           0),
              0u)
        << w.dict;
}

TEST(T1F, DefaultsAndMissingValues) {
    TempDir dir;
    // Without Ascender: the top of the font box; the defaults otherwise.
    auto font = make(dir.write("d.afm", afm("FontName D\nFontBBox 0 -100 800 950\n", plainChars)));
    EXPECT_EQ(font->getAscender(), 950);
    EXPECT_EQ(font->getDescender(), -200);
    EXPECT_EQ(font->getCapHeight(), 700);
    EXPECT_EQ(font->getStemV(), 80);
    // Lines with too few values say nothing; a character field with too few does not count.
    font = make(dir.write("s.afm", afm("FontName S\nFontBBox 1 2 3\nCapHeight\nWeight\n",
                                       "C 65 ; WX ; N A ; B 1 2 3 ;\nC 66 ; WX 600 ; N B ;\n",
                                       "StartKernPairs 1\nKPX A\nKPX A B\nEndKernPairs\n")));
    EXPECT_EQ(font->getFontBBox(), (std::array<int32_t, 4>{-50, -200, 1000, 900}));
    EXPECT_EQ(font->getCapHeight(), 700);
    EXPECT_EQ(font->getMetricsByCode().at(65).width, 250);
    EXPECT_TRUE(font->getMetricsByCode().at(65).box.empty());
    EXPECT_EQ(font->getMetricsByCode().at(66).width, 600);
    // A name of no AFM file and no standard font: the defaults, no metrics.
    font = make("Unknown-Font");
    EXPECT_TRUE(font->getMetricsByName().empty());
    std::vector<int32_t> widths;
    font->getWidths(widths);
    EXPECT_EQ(std::set<int32_t>(widths.begin(), widths.end()), std::set<int32_t>{0});
}

TEST(T1F, BrokenFilesFailTheConstruction) {
    TempDir dir;
    const std::string longLine(T1F::maxLineLength + 1, 'x');
    std::string manyChars;
    for (size_t i = 0; i <= T1F::maxCharMetrics; ++i)
        manyChars += "C 1 ;\n";
    std::string manyPairs = "StartKernPairs\n";
    for (size_t i = 0; i <= T1F::maxKernPairs; ++i)
        manyPairs += "KPX A V 1\n";
    const std::pair<const char*, std::string> cases[] = {
        {"no StartCharMetrics", "StartFontMetrics 4.1\nFontName X\nEndFontMetrics\n"},
        {"no EndCharMetrics", "StartFontMetrics 4.1\nStartCharMetrics 1\nC 32 ; WX 1 ; N a ;\n"},
        {"no EndFontMetrics", afm("", plainChars, "Comment nothing\n")},
        {"no EndKernPairs", afm("", plainChars, "StartKernPairs 1\nKPX A V -80\n")},
        // A line beyond the bound ends the text before the section does.
        {"a long line", afm(longLine + "\n", plainChars)},
        {"too many characters", afm("", manyChars)},
        {"too many pairs", afm("", plainChars, manyPairs + "EndKernPairs\n")},
        {"empty file", ""},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        const std::string path = dir.write("bad.afm", text);
        try {
            make(path);
            ADD_FAILURE() << "constructed";
        } catch (const char* message) {
            EXPECT_STREQ(message, "T1F::T1F ::: error while creating std T1F");
        }
        EXPECT_EQ(PdfBaseFont::createFont(path, "1252", false, false, nullptr, nullptr), nullptr);
    }
    // A line just within the bound is read.
    EXPECT_NO_THROW(
        make(dir.write("ok.afm", afm("Comment " + longLine.substr(9) + "\n", plainChars))));
    // Missing, unreadable and oversized files.
    EXPECT_THROW(make((dir.path() / "none.afm").string()), const char*);
    EXPECT_THROW(make(dir.path().string() + "/.afm"), const char*);
    std::filesystem::create_directory(dir.path() / "folder.afm");
    EXPECT_THROW(make((dir.path() / "folder.afm").string()), const char*);
    std::string big = afm("", plainChars);
    big.resize(T1F::maxFileSize + 1, '\n');
    EXPECT_THROW(make(dir.write("big.afm", big)), const char*);
}

TEST(T1F, EmbeddingAskedWithOneByteArrayFails) {
    TempDir dir;
    const std::string path = dir.write("e.afm", afm("FontName E\n", plainChars));
    const std::vector<unsigned char> afmBytes = {'x'};
    try {
        T1F font(path, "1252", true, &afmBytes, nullptr);
        ADD_FAILURE() << "constructed";
    } catch (const char* message) {
        EXPECT_STREQ(message, "T1F::T1F ::: 2 byte arrays should be specified in T1F");
    }
    // With both, or without embedding, the metrics still come from the file.
    T1F both(path, "1252", true, &afmBytes, &afmBytes);
    EXPECT_EQ(both.getMetricsByName().at("A").width, 667);
    EXPECT_TRUE(both.isEmbedded());
    T1F plain(path, "1252", false, &afmBytes, nullptr);
    EXPECT_EQ(plain.getFontName(), "E");
}

TEST(T1F, WholeCodeRangeWhenNotSubset) {
    TempDir dir;
    GlyphList::loadText(fonts::adobeGlyphList());
    auto font = make(
        dir.write("w.afm", afm("FontName W\nEncodingScheme AdobeStandardEncoding\n", plainChars)));
    const Written w = write(font, u"A", false);
    // Every code, from the first with a glyph name (U+0000 has none, U+0001 is controlSTX).
    EXPECT_NE(w.dict.find("/Encoding/WinAnsiEncoding/FirstChar 1/LastChar 255/Widths[0 "),
              std::string::npos)
        << w.dict;
    GlyphList::loadText(std::string());
}

TEST(T1F, NoPdfADocumentTakesAFontItCannotEmbed) {
    StandardFonts standard;
    TempDir dir;
    const std::shared_ptr<PdfBaseFont> fonts[] = {
        PdfBaseFont::createFont("Helvetica", "1252", true, false, nullptr, nullptr),
        make(dir.write("p.afm", afm("FontName P\n", plainChars)))};
    for (const std::shared_ptr<PdfBaseFont>& font : fonts) {
        ASSERT_NE(font, nullptr);
        FontDocument doc;
        doc.engine.setConformanceA();
        auto record = doc.record(font);
        std::vector<unsigned char> codes;
        record->charsToBytes(u"AV", codes);
        try {
            record->embedToPdfDoc(doc.engine);
            ADD_FAILURE() << "written";
        } catch (const char* message) {
            EXPECT_STREQ(message, "PdfDocFontInfo::embedToPdfDoc :::Error while embedding font "
                                  "into doc");
        }
        EXPECT_EQ(doc.object(record->getRef()->getObjectNumber()), nullptr);
        // Outside PDF/A the same font is written.
        FontDocument plain;
        auto other = plain.record(font);
        other->charsToBytes(u"AV", codes);
        other->embedToPdfDoc(plain.engine);
        EXPECT_NE(plain.text(other->getRef()->getObjectNumber()).find("/Subtype/Type1"),
                  std::string::npos);
    }
}
