// The facade's font operations: registration through the factory, the fonts written when the
// document is closed, and the failures when no font can be made or written. The font kinds
// are DejaVu Sans from Debian and, for the writers' failures, stand-ins.
#include "plugin/OrvalisPdfEngine.h"

#include "RunTool.h"
#include "ScanFixtures.h"
#include "StandInFont.h"
#include "TempDir.h"
#include "pdf/font/TTF.h"
#include "pdf/objects/PdfNames.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const std::string sansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::u16string wide(const std::filesystem::path& p) {
    return utf8ToWide(p.string());
}

// Every font made writes a font dictionary of its own under its reference, and remembers it.
struct WrittenFonts {
    std::vector<int32_t> numbers;
    std::vector<StandInFont*> fonts;
    bool fail = false;

    void install() {
        StandInKinds::onMake() = [this](StandInFont& font) {
            fonts.push_back(&font);
            font.codePages = {"1252 Latin 1", "1250 Latin 2: Eastern Europe"};
            font.writer = [this](PdfEngine& doc, PdfEngineRef& ref, PdfFontUse&) -> int32_t {
                if (fail)
                    throw "EOF";
                auto dict = std::make_unique<PdfFrame>(PdfNames::Font);
                dict->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Type1));
                dict->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>(PdfNames::Helvetica));
                doc.setObject(std::move(dict), &ref);
                numbers.push_back(ref.getObjectNumber());
                return ref.getObjectNumber();
            };
        };
    }
};

} // namespace

TEST(OrvalisPdfEngineFonts, WithoutAFontTheOperationsFail) {
    PdfFontKinds::reset();
    TempDir dir;
    OrvalisPdfEngine facade;
    std::string name = "unchanged";
    // No document open.
    EXPECT_EQ(facade.addFont(sansPath, true, name), 1);
    ASSERT_EQ(facade.openDocument(wide(dir.path() / "none.pdf")), 1);
    // A failure, never a record without a font.
    const std::string missing = (dir.path() / "missing.ttf").string();
    EXPECT_EQ(facade.addFont(missing, true, name), 1);
    EXPECT_EQ(facade.addFont("no such kind", true, name), 1);
    EXPECT_EQ(name, "unchanged");
    std::string pages = "unchanged";
    EXPECT_EQ(facade.getFontCodePages(missing, pages), 2);
    EXPECT_EQ(pages, "unchanged");
    // Text in a font that was never registered adds nothing.
    EXPECT_EQ(facade.addText(u"lost", "F1", 100, 700, 12, 1), 0);
    EXPECT_EQ(facade.closeDocument(), 1);
    const ToolResult check =
        runTool("qpdf --show-npages " + shellQuote((dir.path() / "none.pdf").string()));
    EXPECT_EQ(check.output, "0\n");
}

TEST(OrvalisPdfEngineFonts, TextPagesInARegisteredFont) {
    PdfFontKinds::reset();
    TempDir dir;
    const auto pdf = dir.path() / "text.pdf";
    OrvalisPdfEngine facade;
    ASSERT_EQ(facade.openDocument(wide(pdf)), 1);
    std::string name;
    ASSERT_EQ(facade.addFont(sansPath, true, name), 0);
    EXPECT_EQ(name, "F1");
    // Ten pages, the text on the third; the next call puts it on the first of ten more; a
    // page beyond the tenth makes as many pages as it says.
    EXPECT_EQ(facade.addText(u"Gr\u00FC\u00DFe (3)", name, 72, 700, 14, 3), 0);
    EXPECT_EQ(facade.addText(u"first", name, 72, 700, 12, 0), 0);
    EXPECT_EQ(facade.addText(u"twelfth", name, 72, 700, 12, 12), 0);
    EXPECT_EQ(facade.closeDocument(), 1);
    const std::string path = shellQuote(pdf.string());
    EXPECT_EQ(runTool("qpdf --check " + path).status, 0);
    EXPECT_EQ(runTool("qpdf --show-npages " + path).output, "32\n");
    auto pageText = [&](int page) {
        const std::string n = std::to_string(page);
        return runTool("pdftotext -f " + n + " -l " + n + " " + path + " -").output;
    };
    EXPECT_EQ(pageText(3), "Gr\u00FC\u00DFe (3)\n\n\f");
    EXPECT_EQ(pageText(11), "first\n\n\f");
    EXPECT_EQ(pageText(32), "twelfth\n\n\f");
    for (int page : {1, 2, 10, 12, 20, 21, 31})
        EXPECT_EQ(pageText(page), "\f") << page;
    const ToolResult fonts = runTool("pdffonts " + path);
    EXPECT_NE(fonts.output.find("CID TrueType      Identity-H       yes yes yes"),
              std::string::npos)
        << fonts.output;
}

TEST(OrvalisPdfEngineFonts, CodePagesOfDejaVuSans) {
    PdfFontKinds::reset();
    OrvalisPdfEngine facade;
    std::string pages;
    ASSERT_EQ(facade.getFontCodePages(sansPath, pages), 0);
    // The code pages of the font's OS/2 table, as fontTools reads it, by bit.
    const ToolResult bits = runTool(
        "/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; o = TTFont('" + sansPath +
        "')['OS/2']; v = o.ulCodePageRange2 << 32 | o.ulCodePageRange1; "
        "print(' '.join(str(b) for b in range(64) if v >> b & 1))\"");
    ASSERT_EQ(bits.status, 0) << bits.output;
    std::vector<std::string> expected;
    std::istringstream in(bits.output);
    for (int bit; in >> bit;)
        if (!TTF::codePageNames()[bit].empty())
            expected.push_back(TTF::codePageNames()[bit]);
    std::string joined;
    for (const std::string& page : expected)
        joined += (joined.empty() ? "" : "%") + page;
    EXPECT_EQ(pages, joined);
    EXPECT_NE(pages.find("1252 Latin 1%"), std::string::npos) << pages;
}

TEST(OrvalisPdfEngineFonts, RegisteredFontsAreWrittenWhenTheDocumentCloses) {
    StandInKinds kinds;
    WrittenFonts written;
    written.install();
    TempDir dir;
    const auto pdf = dir.path() / "fonts.pdf";
    OrvalisPdfEngine facade;
    ASSERT_EQ(facade.openDocument(wide(pdf)), 1);
    std::string first, second;
    ASSERT_EQ(facade.addFont(sansPath, false, first), 0);
    // A page written between the registration and the close: the font's number stays free
    // for the font.
    ASSERT_EQ(facade.addImagePage(wide(fixtures::render("jpeg", 50, 413, 584)), 0, 0), 1);
    ASSERT_EQ(facade.addFont(sansPath + ",Bold", true, second), 0);
    EXPECT_EQ(first, "F1");
    EXPECT_EQ(second, "F2");
    // Unicode fonts from the file, always embedded; each record with its own subsetting.
    const auto& made = StandInKinds::requests();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].kind, "TTFUni");
    EXPECT_EQ(made[0].encoding, "Identity-H");
    EXPECT_TRUE(made[0].embedded);
    ASSERT_EQ(written.fonts.size(), 2u);
    EXPECT_FALSE(written.fonts[0]->isSubset());
    EXPECT_TRUE(written.fonts[1]->isSubset());

    EXPECT_EQ(facade.closeDocument(), 1);
    ASSERT_EQ(written.numbers.size(), 2u);
    EXPECT_LT(written.numbers[0], written.numbers[1]);
    const ToolResult check = runTool("qpdf --check " + shellQuote(pdf.string()));
    EXPECT_EQ(check.status, 0) << check.output;
    for (int32_t number : written.numbers) {
        const ToolResult font = runTool("qpdf --show-object=" + std::to_string(number) + " " +
                                        shellQuote(pdf.string()));
        EXPECT_NE(font.output.find("/BaseFont /Helvetica"), std::string::npos) << font.output;
    }
}

TEST(OrvalisPdfEngineFonts, FontThatCannotBeWrittenFailsTheClose) {
    StandInKinds kinds;
    WrittenFonts written;
    written.install();
    written.fail = true;
    TempDir dir;
    const auto pdf = dir.path() / "failed.pdf";
    OrvalisPdfEngine facade;
    ASSERT_EQ(facade.openDocument(wide(pdf)), 1);
    std::string name;
    ASSERT_EQ(facade.addFont(sansPath, true, name), 0);
    ASSERT_EQ(facade.addImagePage(wide(fixtures::render("jpeg", 50, 413, 584)), 0, 0), 1);
    EXPECT_EQ(facade.closeDocument(), 4);
    // Not ended: the file keeps its pages but no cross-reference table.
    const std::string data = fixtures::readFile(pdf);
    EXPECT_NE(data.find("/DCTDecode"), std::string::npos);
    EXPECT_EQ(data.find("xref"), std::string::npos);
    // The document is gone; the facade opens the next one.
    EXPECT_EQ(facade.closeDocument(), 4);
    written.fail = false;
    ASSERT_EQ(facade.openDocument(wide(dir.path() / "next.pdf")), 1);
    ASSERT_EQ(facade.addFont(sansPath, true, name), 0);
    EXPECT_EQ(name, "F1");
    EXPECT_EQ(facade.closeDocument(), 1);
}

TEST(OrvalisPdfEngineFonts, CodePagesOfAFont) {
    StandInKinds kinds;
    WrittenFonts written;
    written.install();
    OrvalisPdfEngine facade;
    std::string pages;
    EXPECT_EQ(facade.getFontCodePages(sansPath, pages), 0);
    EXPECT_EQ(pages, "1252 Latin 1%1250 Latin 2: Eastern Europe");
    ASSERT_EQ(StandInKinds::requests().size(), 1u);
    EXPECT_EQ(StandInKinds::requests()[0].kind, "TTF");
    EXPECT_EQ(StandInKinds::requests()[0].encoding, "1252");
    EXPECT_FALSE(StandInKinds::requests()[0].embedded);
}
