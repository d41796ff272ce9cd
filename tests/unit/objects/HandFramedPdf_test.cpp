// Frames a small document from the PDF values by hand (header, objects, cross-reference
// table, trailer) and has real PDF tools read it.
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfDate.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfRectangle.h"
#include "pdf/objects/PdfStr.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include "PdfFramer.h"
#include "RunTool.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>

namespace {

// Only the number is set, with generation 0. It must equal the position of the target among the
// objects added to the framer.
std::unique_ptr<PdfEngineRef> ref(int32_t n) {
    return std::make_unique<PdfEngineRef>(nullptr, n, 0);
}

// Copies the shared constant, because the array takes ownership of its elements.
std::unique_ptr<PdfIdentifier> name(const PdfIdentifier& constant) {
    return std::make_unique<PdfIdentifier>(constant);
}

// "Key:   value" lines of pdfinfo.
std::map<std::string, std::string> pdfinfoFields(const std::string& output) {
    std::map<std::string, std::string> fields;
    std::vector<std::string> lines;
    strSplit(output, "\n", lines);
    for (const std::string& line : lines) {
        // The first colon ends the key, so a value with colons of its own, such as a time of day,
        // stays whole. Lines without a colon are skipped, and a repeated key keeps its last value.
        size_t colon = line.find(':');
        if (colon != std::string::npos)
            fields[line.substr(0, colon)] = strTrim(line.substr(colon + 1), " ");
    }
    return fields;
}

} // namespace

TEST(HandFramedPdf, RealToolsAcceptIt) {
    // The add calls below number the objects: catalog 1, pages 2, page 3, content stream 4, Info
    // 5. The references, the trailer and the qpdf query for object 5 all depend on this order.
    PdfFramer f;

    PdfFrame catalog(PdfIdentifier("Catalog", true));
    catalog.set(PdfNames::Pages, ref(2));
    f.add(catalog);

    PdfFrame pages(PdfNames::Pages);
    pages.set(PdfNames::Kids, std::make_unique<PdfArr>(ref(3)));
    pages.set(PdfNames::Count, std::make_unique<PdfNumber>(int32_t(1)));
    f.add(pages);

    PdfFrame page(PdfNames::Page);
    page.set(PdfNames::Parent, ref(2));
    page.set(PdfNames::MediaBox, std::make_unique<PdfRectangle>(612, 792));
    auto resources = std::make_unique<PdfFrame>();
    resources->set(PdfNames::ProcSet2, std::make_unique<PdfArr>(name(PdfNames::PDF)));
    page.set(PdfNames::Resources, std::move(resources));
    page.set(PdfNames::Contents, ref(4));
    page.set(PdfNames::Rotate, std::make_unique<PdfNumber>(int32_t(0)));
    f.add(page);

    // A content stream, framed by hand: dictionary, keyword lines, data.
    std::string content = "0 0 1 rg " + doubleToString(72.5) + " " + doubleToString(100) + " " +
                          doubleToString(1e-30) + " 300 re f";
    PdfFrame streamDict;
    // Counts the bytes of the content only, not the keyword lines around it; a wrong value would
    // make qpdf complain.
    streamDict.set(PdfNames::Length,
                   std::make_unique<PdfNumber>(static_cast<uint32_t>(content.size())));
    // The framer writes this element like any other object, so its text has to be the complete
    // stream: dictionary, keyword lines and data.
    PdfElem stream(PdfElem::kindStream);
    std::string streamText;
    streamDict.write(&streamText, nullptr);
    stream.setText(streamText + PdfNames::streamLine + content + PdfNames::endstreamLine);
    f.add(stream);

    PdfFrame info;
    // The euro sign is not in Latin-1, so this title needs the Unicode encoding. The parentheses
    // are there because they delimit literal strings in PDF.
    info.set(PdfNames::Title, std::make_unique<PdfStr>(utf8ToWide("Caf\xC3\xA9 \xE2\x82\xAC (1)"),
                                                       PdfNames::encodingUnicode));
    // Each of these characters needs care in a literal string: parentheses and the backslash are
    // syntax, and an unescaped CR LF would be read back as a single LF.
    info.set(PdfNames::Author, std::make_unique<PdfStr>("a(b)\\c\r\nd"));
    auto keywords = std::make_unique<PdfStr>("hex words");
    // Changes only the notation in the file; pdfinfo must still report the same words.
    keywords->setHex(true);
    info.set(PdfNames::Keywords, std::move(keywords));
    info.set(PdfNames::CreationDate, std::make_unique<PdfDate>());
    // A space would end the name, so it has to be written as #20.
    info.set(PdfIdentifier("My Key#1", true), std::make_unique<PdfStr>("custom"));
    info.set(PdfNames::Creator, std::make_unique<PdfStr>("Orvalis"));
    f.add(info);

    PdfFrame trailer;
    trailer.set(PdfNames::Root, ref(1));
    trailer.set(PdfNames::Info, ref(5));
    // Has to follow the last add, since the trailer closes the file and f.file is used right
    // after.
    f.finish(trailer);

    TempDir dir;
    std::string path = dir.write("hand.pdf", f.file);

    ToolResult check = runTool("qpdf --check " + shellQuote(path));
    // qpdf returns a non-zero status for mere warnings too, for instance when it had to rebuild a
    // damaged cross-reference table, so 0 also vouches for the offsets.
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.output;

    // UTF-8 output is asked for, so that the title can be compared byte by byte below.
    ToolResult info_ = runTool("pdfinfo -enc UTF-8 " + shellQuote(path));
    // Stops here on failure, because without output each field below would be reported as empty.
    ASSERT_EQ(info_.status, 0) << info_.output;
    std::map<std::string, std::string> fields = pdfinfoFields(info_.output);
    EXPECT_EQ(fields["Title"], "Caf\xC3\xA9 \xE2\x82\xAC (1)");
    EXPECT_EQ(fields["Keywords"], "hex words");
    EXPECT_EQ(fields["Creator"], "Orvalis");
    EXPECT_EQ(fields["Pages"], "1");
    // Only the start is compared, since pdfinfo may add the name of the paper size.
    EXPECT_TRUE(strStartsWith(fields["Page size"], "612 x 792 pts")) << fields["Page size"];
    // The date is the current time, so only its presence can be checked.
    EXPECT_FALSE(fields["CreationDate"].empty()) << info_.output;

    // The escaped name and the literal string come back as they were meant.
    ToolResult obj = runTool("qpdf --show-object=5 " + shellQuote(path));
    ASSERT_EQ(obj.status, 0) << obj.output;
    EXPECT_NE(obj.output.find("/My#20Key#1 (custom)"), std::string::npos) << obj.output;
    EXPECT_NE(obj.output.find("/Author (a\\(b\\)\\\\c\\r\\nd)"), std::string::npos) << obj.output;
}
