// A tagged document written by the streamed writer: text in marked content on each page, a
// structure element for each piece of it, and the parent tree as a number tree. The real
// readers must find it tagged and read it without a complaint.
#include "pdf/document/PdfEngine.h"
#include "pdf/metadata/PdfStructElem.h"
#include "pdf/metadata/PdfStructTreeRoot.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStream.h"
#include "util/StringUtil.h"

#include "RunTool.h"
#include "TempDir.h"
#include "ToolVerdicts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int pages = 3;

std::string heading(int page) {
    return "Chapter " + std::to_string(page + 1);
}

std::string paragraph(int page) {
    return "Text of page " + std::to_string(page + 1) + " in a paragraph.";
}

// Page content: the heading and the paragraph as marked content 0 and 1, a rule as an
// artifact.
std::string content(int page) {
    return "/H1 <</MCID 0>> BDC BT /F1 18 Tf 72 720 Td (" + heading(page) +
           ") Tj ET EMC\n"
           "/P <</MCID 1>> BDC BT /F1 12 Tf 72 690 Td (" +
           paragraph(page) +
           ") Tj ET EMC\n"
           "/Artifact BMC 72 680 m 300 680 l S EMC\n";
}

std::unique_ptr<PdfIdentifier> name(const char* text) {
    return std::make_unique<PdfIdentifier>(text, true);
}

// Writes the document; each page reaches the file before the next is made, while the
// structure stays with the root until the end.
void writeTagged(const std::string& path, bool pdfA) {
    PdfEngine e;
    e.newDocument();
    if (pdfA)
        e.setConformanceA();
    ASSERT_TRUE(e.beginDocument(utf8ToWide(path)));

    auto font = std::make_unique<PdfFrame>(PdfNames::Font);
    font->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Type1));
    font->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>(PdfNames::Helvetica));
    font->set(PdfNames::Encoding, std::make_unique<PdfIdentifier>(PdfNames::WinAnsiEncoding));
    std::unique_ptr<PdfEngineRef> fontRef = e.addObject(std::move(font));

    auto root = std::make_unique<PdfStructTreeRoot>(&e);
    root->mapRole(PdfIdentifier("Chapter", true), name("Sect"));
    PdfStructElem* document = PdfStructElem::create(*root, name("Document"));
    for (int i = 0; i < pages; ++i) {
        auto resources = std::make_unique<PdfFrame>();
        auto fonts = std::make_unique<PdfFrame>();
        fonts->set(PdfIdentifier("F1", true), fontRef->clone());
        resources->set(PdfNames::Font, std::move(fonts));
        auto page = std::make_unique<PdfFrame>(PdfNames::Page);
        page->set(PdfNames::MediaBox,
                  std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, 595, 842}));
        page->set(PdfNames::Resources, std::move(resources));
        page->set(PdfNames::Contents, e.addObject(std::make_unique<PdfStream>(content(i))));
        page->set(PdfIdentifier("StructParents", true), std::make_unique<PdfNumber>(int32_t(i)));
        PdfEngineRef* pageRef = e.appendPage(std::move(page));

        PdfStructElem* chapter = PdfStructElem::create(*document, name("Chapter"));
        int32_t mcid = 0;
        for (const char* type : {"H1", "P"}) {
            PdfStructElem* element = PdfStructElem::create(*chapter, name(type));
            element->set(PdfIdentifier("Pg", true), pageRef->clone());
            element->setMarkedContent(i, mcid++);
        }
        ASSERT_TRUE(e.flushObjects());
    }
    e.getCatalog()->set(PdfNames::StructTreeRoot, PdfStructTreeRoot::finish(std::move(root)));
    auto markInfo = std::make_unique<PdfFrame>();
    markInfo->set(PdfNames::Marked, std::make_unique<PdfBool>(true));
    e.getCatalog()->set(PdfNames::MarkInfo, std::move(markInfo));
    ASSERT_TRUE(e.endDocument());
}

// A warning or an error of poppler or mupdf in a tool's output.
bool complains(const std::string& output) {
    for (const char* word : {"Syntax", "rror", "arning"}) {
        if (output.find(word) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(TaggedDocument, RealReadersFindTheStructure) {
    TempDir dir;
    const char* source = std::getenv("QEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string check = std::string(source) + "/tests/support/mupdf_structure.js";
    for (bool pdfA : {false, true}) {
        SCOPED_TRACE(pdfA ? "PDF/A" : "plain");
        const std::string path = (dir.path() / (pdfA ? "tagged-a.pdf" : "tagged.pdf")).string();
        writeTagged(path, pdfA);

        EXPECT_EQ(expectToolsAccept(path, pages)["Tagged"], "yes");

        // poppler's structure tree: every element with the text of its marked content.
        ToolResult structure = runTool("pdfinfo -struct-text " + shellQuote(path));
        EXPECT_EQ(structure.status, 0) << structure.output;
        std::string expected = "Document\n";
        for (int i = 0; i < pages; ++i)
            expected += "  Sect\n    H1 (block)\n      \"" + heading(i) +
                        "\"\n    P (block)\n      \"" + paragraph(i) + "\"\n";
        EXPECT_EQ(structure.output, expected);

        ToolResult text = runTool("pdftotext " + shellQuote(path) + " -");
        EXPECT_EQ(text.status, 0) << text.output;
        EXPECT_NE(text.output.find(paragraph(pages - 1)), std::string::npos) << text.output;
        EXPECT_FALSE(complains(text.output)) << text.output;

        ToolResult m = runTool("mutool run " + shellQuote(check) + " " + shellQuote(path));
        EXPECT_EQ(m.status, 0) << m.output;
        // Three steps of /P up from each element: its chapter, the Document, the root.
        std::string lines;
        for (int i = 1; i <= pages; ++i) {
            const std::string page = std::to_string(i);
            lines +=
                page + " 0 H1 Pg " + page + " depth 3\n" + page + " 1 P Pg " + page + " depth 3\n";
        }
        EXPECT_EQ(m.output, lines);
        ToolResult draw = runTool("mutool draw -N -F txt -o - " + shellQuote(path));
        EXPECT_EQ(draw.status, 0) << draw.output;
        EXPECT_NE(draw.output.find(heading(0)), std::string::npos) << draw.output;
        EXPECT_FALSE(complains(draw.output)) << draw.output;
    }
}
