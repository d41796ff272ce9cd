#include "pdf/document/PdfEngine.h"

#include "ImageTestKit.h"
#include "TempDir.h"

#include "pdf/image/PdfImage.h"
#include "pdf/objects/PdfRef.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace imagekit;

namespace {

// The text of object n as the writer framed it in the file, "" when it is not there.
std::string objectText(const std::string& file, int n) {
    const std::string open = "\n" + std::to_string(n) + " 0 obj\n";
    const size_t start = file.find(open);
    if (start == std::string::npos)
        return "";
    const size_t from = start + open.size();
    const size_t end = file.find("\nendobj\n", from);
    return end == std::string::npos ? "" : file.substr(from, end - from);
}

// The dictionary of a stream object (its text before "stream").
std::string streamDict(const std::string& file, int n) {
    const std::string t = objectText(file, n);
    return t.substr(0, t.find("stream\n"));
}

std::string streamData(const std::string& file, int n) {
    const std::string t = objectText(file, n);
    const size_t from = t.find("stream\n");
    const size_t to = t.rfind("\nendstream");
    if (from == std::string::npos || to == std::string::npos || to < from + 7)
        return "";
    return t.substr(from + 7, to - from - 7);
}

void expectValid(const std::string& path) {
    const ToolResult check = runTool("qpdf --check " + shellQuote(path));
    EXPECT_EQ(check.status, 0) << check.output;
    const ToolResult info = runTool("pdfinfo " + shellQuote(path));
    EXPECT_EQ(info.status, 0) << info.output;
}

// The page sizes pdfinfo reports, one "w x h" text per page.
std::vector<std::string> pageSizes(const std::string& path, int pages) {
    const ToolResult r =
        runTool("pdfinfo -f 1 -l " + std::to_string(pages) + " " + shellQuote(path));
    std::vector<std::string> sizes;
    // Lines like "Page    1 size: 595 x 842 pts (A4)".
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" size:"), end = line.find(" pts");
        if (line.rfind("Page ", 0) != 0 || at == std::string::npos || end == std::string::npos)
            continue;
        const size_t from = line.find_first_not_of(' ', at + 6);
        sizes.push_back(line.substr(from, end - from));
    }
    return sizes;
}

struct Document {
    TempDir dir;
    std::string path = (dir.path() / "out.pdf").string();
    PdfEngine engine;
    Document() {
        engine.newDocument();
        EXPECT_TRUE(engine.beginDocument(wide(path)));
    }
    std::string finish() {
        EXPECT_TRUE(engine.endDocument());
        return fixtures::readFile(path);
    }
};

} // namespace

// Each image page is four consecutive objects (content, XObject, resources, page), written at
// once, that refer to their own group; every page names its image Img1.
TEST(ImagePages, TwoPagesInANewDocument) {
    Document d;
    const std::string tiff = fixtures::render("tiffg4", 300, 2480, 3508).string();
    const std::string jpeg = fixtures::render("jpeggray", 200, 1654, 2339).string();
    EXPECT_EQ(d.engine.addImagePage(wide(tiff), 0, 0), 1);
    // Written by the page's flush: nothing of it waits in the table.
    for (int n = 4; n <= 7; ++n)
        EXPECT_EQ(d.engine.getObject(n), nullptr) << n;
    EXPECT_NE(objectText(fixtures::readFile(d.engine.getTemporaryPath()), 7), "");
    EXPECT_EQ(d.engine.addImagePage(wide(jpeg), 0, 0), 1);
    const std::string file = d.finish();
    expectValid(d.path);

    for (int first : {4, 8}) {
        SCOPED_TRACE(first);
        const std::string n = std::to_string(first);
        EXPECT_EQ(objectText(file, first + 3),
                  "<</Type/Page/Contents " + n + " 0 R/MediaBox[0 0 595 842]/Resources " +
                      std::to_string(first + 2) + " 0 R/Parent 1 0 R>>");
        EXPECT_EQ(objectText(file, first + 2),
                  "<</ProcSet[/PDF/Text/ImageB/ImageC/ImageI]/XObject<</Img1 " +
                      std::to_string(first + 1) + " 0 R>>>>");
        EXPECT_NE(streamDict(file, first + 1).find("/Subtype/Image"), std::string::npos);
    }
    EXPECT_EQ(objectText(file, 1), "<</Type/Pages/Count 2/Kids[7 0 R 11 0 R]>>");
    // The content stream is the placement text, uncompressed.
    // The A4 scan is 595.2 x 841.92 points: its width fills the page, its height keeps the
    // fraction of a point that the scale gives.
    const std::string content =
        "q\n595\n0\n0\n841.63709677419342369831\n0\n0.18145161290328815085\ncm\n/Img1 Do\nQ\n";
    EXPECT_EQ(streamDict(file, 4), "<</Length " + std::to_string(content.size()) + ">>");
    EXPECT_EQ(streamData(file, 4), content);
    EXPECT_EQ(pageSizes(d.path, 2), (std::vector<std::string>{"595 x 842", "595 x 842"}));
}

// Real scans through the whole road: each page's image is the source, pixel for pixel (TIFF)
// or byte for byte (JPEG), with the encoding, size and resolution pdfimages expects.
TEST(ImagePages, RealScansOnA4AndOnAFixedSize) {
    struct Source {
        const char* device;
        int dpi, width, height;
        const char* enc;
        const char* color;
    };
    const Source sources[] = {
        {"tiffg4", 300, 2480, 3508, "ccitt", "gray"},
        {"tifflzw", 300, 2480, 3508, "ccitt", "gray"},
        {"tiffcrle", 200, 1654, 2339, "ccitt", "gray"},
        {"jpeggray", 300, 2480, 3508, "jpeg", "gray"},
        {"jpeg", 200, 1654, 2339, "jpeg", "rgb"},
    };
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed size 420 x 600" : "A4");
        Document d;
        const int pw = fixed ? 420 : 595, ph = fixed ? 600 : 842;
        for (const Source& s : sources) {
            const std::string path = fixtures::render(s.device, s.dpi, s.width, s.height).string();
            EXPECT_EQ(fixed ? d.engine.addImagePage2(wide(path), 0, 0, pw, ph)
                            : d.engine.addImagePage(wide(path), 0, 0),
                      1);
        }
        const std::string file = d.finish();
        expectValid(d.path);
        const std::string size = std::to_string(pw) + " x " + std::to_string(ph);
        EXPECT_EQ(pageSizes(d.path, 5), std::vector<std::string>(5, size));

        const auto list = imageList(d.path);
        ASSERT_EQ(list.size(), std::size(sources));
        for (size_t i = 0; i < std::size(sources); ++i) {
            const Source& s = sources[i];
            SCOPED_TRACE(s.device);
            EXPECT_EQ(list[i][colPage], std::to_string(i + 1));
            EXPECT_EQ(list[i][colEnc], s.enc);
            EXPECT_EQ(list[i][colColor], s.color);
            EXPECT_EQ(list[i][colWidth], std::to_string(s.width));
            EXPECT_EQ(list[i][colHeight], std::to_string(s.height));
            if (!fixed) { // A4 scans fill A4 at their own resolution
                EXPECT_EQ(list[i][colXppi], std::to_string(s.dpi));
                EXPECT_EQ(list[i][colYppi], std::to_string(s.dpi));
            }
            // The placement is the image's own, for this page size.
            const PdfImage image(
                wide(fixtures::render(s.device, s.dpi, s.width, s.height).string()));
            EXPECT_EQ(streamData(file, int(4 + 4 * i)), image.getPageContent(0, 0, pw, ph));
        }

        const std::string prefix = (d.dir.path() / "x").string();
        const ToolResult r =
            runTool("pdfimages -j " + shellQuote(d.path) + " " + shellQuote(prefix));
        ASSERT_EQ(r.status, 0) << r.output;
        for (size_t i = 0; i < std::size(sources); ++i) {
            const Source& s = sources[i];
            SCOPED_TRACE(s.device);
            const std::string source =
                fixtures::readFile(fixtures::render(s.device, s.dpi, s.width, s.height));
            char name[16];
            std::snprintf(name, sizeof name, "-%03zu", i);
            if (std::string(s.enc) == "jpeg") {
                EXPECT_TRUE(fixtures::readFile(prefix + name + ".jpg") == source);
            } else {
                EXPECT_EQ(
                    differingRows(bitmapOf(readPnm(prefix + name + ".pbm")), firstPage(source)),
                    0u);
            }
        }
    }
}

// A source that fails to open adds nothing; one whose kind has no XObject leaves only its
// content stream, written as an object nothing refers to; the document goes on and stays
// valid.
TEST(ImagePages, FailedSourcesAddNoPage) {
    Document d;
    const int32_t next = d.engine.getNextNumber();
    EXPECT_EQ(thrownText([&] {
                  d.engine.addImagePage(wide((d.dir.path() / "missing.jpg").string()), 0, 0);
              }),
              "PdfImage::PdfImage ::: Can't open image file");
    EXPECT_EQ(d.engine.getNextNumber(), next);

    const std::string gif =
        d.dir.write("a.gif", std::string("GIF89a\x10\x00\x08\x00\x00\x00\x00;", 14));
    EXPECT_EQ(thrownText([&] { d.engine.addImagePage(wide(gif), 0, 0); }),
              "PdfImage::PdfImage ::: image format is unknown");
    EXPECT_EQ(d.engine.getNextNumber(), next + 1);

    const std::string jpeg = fixtures::render("jpeggray", 30, 248, 350).string();
    EXPECT_EQ(d.engine.addImagePage(wide(jpeg), 0, 0), 1);
    const std::string file = d.finish();
    expectValid(d.path);
    EXPECT_EQ(objectText(file, 1), "<</Type/Pages/Count 1/Kids[8 0 R]>>");
    EXPECT_NE(streamData(file, 4).find("/Img1 Do"), std::string::npos);
}

// Without a good output file the page is still built and handed over; the result says so.
TEST(ImagePages, BadOutputGivesZero) {
    TempDir dir;
    PdfEngine e;
    e.newDocument();
    EXPECT_FALSE(e.beginDocument(wide((dir.path() / "no" / "such" / "dir.pdf").string())));
    const std::string jpeg = fixtures::render("jpeggray", 30, 248, 350).string();
    EXPECT_EQ(e.addImagePage(wide(jpeg), 0, 0), 0);
    EXPECT_EQ(e.getNextNumber(), 8);
}

TEST(TextPages, ContentAndResources) {
    Document d;
    // Objects 4 to 6 and 7 to 9: content, resources, page.
    EXPECT_EQ(d.engine.addTextPage(""), 0);
    EXPECT_EQ(d.engine.addTextPage("Hello (world)"), 0);
    auto helvetica = std::make_unique<PdfFrame>(PdfNames::Font);
    helvetica->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Type1));
    helvetica->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>(PdfNames::Helvetica));
    std::unique_ptr<PdfElem> font = d.engine.addObject(std::move(helvetica)); // object 10
    EXPECT_EQ(d.engine.addTextPage2("a(b)", std::move(font), "F2", 100, 700, 12), 0);
    // Nothing is written until the document ends.
    EXPECT_NE(d.engine.getObject(4), nullptr);
    const std::string file = d.finish();
    expectValid(d.path);

    EXPECT_EQ(streamData(file, 4), "BT\nET");
    EXPECT_EQ(objectText(file, 5), "<</ProcSet[/PDF]>>");
    EXPECT_EQ(objectText(file, 6), "<</Type/Page/Contents 4 0 R/MediaBox[0 0 595 842]"
                                   "/Resources 5 0 R/Parent 1 0 R>>");
    EXPECT_EQ(streamData(file, 7), "BT\n200 600 Td\n/F1 12 Tf\n(Hello \\(world\\)) Tj\nET");
    EXPECT_EQ(objectText(file, 12), "<</ProcSet[/PDF]/Font<</F2 10 0 R>>>>");
    const std::string dict = streamDict(file, 11);
    EXPECT_NE(dict.find("/Filter/FlateDecode"), std::string::npos) << dict;
    const ToolResult r =
        runTool("qpdf --show-object=11 --filtered-stream-data " + shellQuote(d.path));
    EXPECT_EQ(r.output, "BT\n100 700 Td\n/F2 12 Tf\n(a\\(b\\)) Tj\nET");
    EXPECT_EQ(objectText(file, 1), "<</Type/Pages/Count 3/Kids[6 0 R 9 0 R 13 0 R]>>");
}

namespace {

// The process's peak resident size in kB, from /proc.
long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true; // freed memory is held in quarantine, peaks mean nothing
#else
constexpr bool sanitized = false;
#endif

} // namespace

// However many pages a document has, its peak memory is that of one page.
TEST(ImagePages, PeakMemoryIsOnePage) {
    if (sanitized)
        GTEST_SKIP() << "peak memory is not meaningful under AddressSanitizer";
    const std::string tiff = fixtures::render("tiffg4", 300, 2480, 3508).string();
    const std::string jpeg = fixtures::render("jpeg", 300, 2480, 3508).string();
    Document d;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(d.engine.addImagePage(wide(tiff), 0, 0), 1);
        ASSERT_EQ(d.engine.addImagePage(wide(jpeg), 0, 0), 1);
    }
    const long afterFew = peakResidentKb();
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(d.engine.addImagePage(wide(tiff), 0, 0), 1);
        ASSERT_EQ(d.engine.addImagePage(wide(jpeg), 0, 0), 1);
    }
    const long afterMany = peakResidentKb();
    d.finish();
    ASSERT_GT(afterFew, 0);
    // 80 more pages hold several tens of megabytes of image data; a page's worth of slack.
    EXPECT_LT(afterMany - afterFew, 4096) << afterFew << " kB, then " << afterMany << " kB";
    EXPECT_EQ(pageSizes(d.path, 1).size(), 1u);
}

// In an encrypted document the image data is encrypted like every stream: readers that know
// the password get the very same pixels and bytes back.
TEST(ImagePages, EncryptedDocumentsKeepTheImages) {
    const std::string tiff = fixtures::render("tiffg4", 200, 1654, 2339).string();
    const std::string jpeg = fixtures::render("jpeggray", 200, 1654, 2339).string();
    for (int32_t revision : {3, 4, 5}) {
        SCOPED_TRACE(revision);
        Document d;
        d.engine.setPermissions(true, true, true, true, true, true, true, true, true, true);
        d.engine.setEncryption(revision, {'u', 's', 'e', 'r'}, {'o', 'w', 'n'}, std::string("user"),
                               std::string("own"));
        ASSERT_EQ(d.engine.addImagePage(wide(tiff), 0, 0), 1);
        ASSERT_EQ(d.engine.addImagePage(wide(jpeg), 0, 0), 1);
        const std::string file = d.finish();
        EXPECT_EQ(streamData(file, 5).find(fixtures::readFile(jpeg).substr(0, 64)),
                  std::string::npos); // not in the clear
        const ToolResult check = runTool("qpdf --check --password=user " + shellQuote(d.path));
        EXPECT_EQ(check.status, 0) << check.output;

        const auto list = [&] {
            const ToolResult r = runTool("pdfimages -upw user -list " + shellQuote(d.path));
            EXPECT_EQ(r.status, 0) << r.output;
            return r.output;
        }();
        EXPECT_NE(list.find("ccitt"), std::string::npos) << list;
        EXPECT_NE(list.find("jpeg"), std::string::npos) << list;

        const std::string prefix = (d.dir.path() / "x").string();
        const ToolResult r =
            runTool("pdfimages -upw user -j " + shellQuote(d.path) + " " + shellQuote(prefix));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(differingRows(bitmapOf(readPnm(prefix + "-000.pbm")),
                                firstPage(fixtures::readFile(tiff))),
                  0u);
        EXPECT_TRUE(fixtures::readFile(prefix + "-001.jpg") == fixtures::readFile(jpeg));
    }
}
