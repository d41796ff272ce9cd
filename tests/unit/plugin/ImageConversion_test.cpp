// The conversion routine without a script state: its progress, a cancellation, and what it
// does with a destination, a set-up and a page that fail, judged by qpdf and pdfinfo.
#include "plugin/ImageConversion.h"

#include "RunTool.h"
#include "ScanFixtures.h"
#include "TempDir.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

std::u16string wide(const std::filesystem::path& p) {
    return utf8ToWide(p.string());
}

std::string pdfinfo(const std::filesystem::path& pdf, const std::string& password = "") {
    const std::string pw = password.empty() ? "" : "-upw " + shellQuote(password) + " ";
    return runTool("pdfinfo " + pw + shellQuote(pdf.string())).output;
}

} // namespace

TEST(ImageConversion, ProgressAndWhatFailureLeaves) {
    const std::filesystem::path jpeg = fixtures::render("jpeg", 50, 413, 584);
    const std::filesystem::path tiff = fixtures::render("tiffg4", 50, 413, 584);
    const TempDir dir;
    const std::filesystem::path missing = dir.path() / "missing.jpg";
    struct Row {
        std::vector<std::filesystem::path> sources;
        std::string profile;
        int cancelAt; // the call of the progress callback that answers false; 0 for none
        bool result;
        std::vector<int32_t> progress;
        int pages; // of the file left behind; -1 for no file
        const char* why;
    };
    const Row rows[] = {
        {{jpeg, tiff, jpeg, tiff}, "", 0, true, {30, 50, 70, 90, 100}, 4, "four pages"},
        {{}, "", 0, true, {100}, 0, "no page"},
        {{jpeg, missing, tiff}, "", 0, false, {36, 63, 90, 100}, 2, "a page left out"},
        {{missing, missing}, "", 0, false, {50, 90, 100}, -1, "no page could be written"},
        {{jpeg, tiff, jpeg}, "", 2, false, {36, 63}, -1, "cancelled during the pages"},
        {{jpeg}, "", 2, false, {90, 100}, 1, "cancelled at the end: the file is complete"},
        {{jpeg}, (dir.path() / "none.icc").string(), 0, false, {}, -1, "a failed set-up"},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::filesystem::path out = dir.path() / ("c" + std::to_string(n++) + ".pdf");
        ImageConversion c;
        c.destination = wide(out);
        for (const auto& s : r.sources)
            c.sources.push_back(wide(s));
        c.options.profile = r.profile;
        std::vector<int32_t> seen;
        const bool done = convertImages(c, [&](int32_t percent) {
            seen.push_back(percent);
            return static_cast<int>(seen.size()) != r.cancelAt;
        });
        EXPECT_EQ(done, r.result);
        EXPECT_EQ(seen, r.progress);
        if (r.pages < 0) {
            // A cancelled page loop leaves an unfinished file; a failed set-up none at all,
            // and a document of which no page could be written is removed.
            if (r.profile.empty() && r.cancelAt != 0)
                EXPECT_NE(runTool("qpdf --check " + shellQuote(out.string())).status, 0);
            else
                EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        EXPECT_EQ(runTool("qpdf --check " + shellQuote(out.string())).status, 0);
        EXPECT_EQ(runTool("qpdf --show-npages " + shellQuote(out.string())).output,
                  std::to_string(r.pages) + "\n");
    }
}

// What failed, for the caller to tell: each page left out with its source's index and the
// message of the image code, and apart from them the file.
TEST(ImageConversion, FailuresSayWhichPageAndWhy) {
    const std::filesystem::path jpeg = fixtures::render("jpeg", 50, 413, 584);
    const TempDir dir;
    const std::string gif = dir.write("x.gif", std::string("GIF89a\1\0\1\0\0\0\0;", 13));
    ImageConversion c;
    c.destination = wide(dir.path() / "out.pdf");
    c.sources = {wide(gif), wide(jpeg), wide(dir.path() / "missing.jpg")};
    ConversionFailures failures;
    failures.document = true; // filled anew by the call
    EXPECT_FALSE(convertImages(
        c, [](int32_t) { return true; }, &failures));
    EXPECT_EQ(failures.pages, (std::vector<std::pair<size_t, std::string>>{
                                  {0, "PdfImage::PdfImage ::: image format is unknown"},
                                  {2, "PdfImage::PdfImage ::: Can't open image file"}}));
    EXPECT_FALSE(failures.document);
    EXPECT_EQ(runTool("qpdf --show-npages " + shellQuote((dir.path() / "out.pdf").string())).output,
              "1\n");

    c.destination = wide(dir.path() / "no" / "such" / "folder.pdf");
    EXPECT_FALSE(convertImages(
        c, [](int32_t) { return true; }, &failures));
    EXPECT_TRUE(failures.pages.empty());
    EXPECT_TRUE(failures.document);
}

TEST(ImageConversion, OptionsPageSizeAndAnUnwritableDestination) {
    const std::filesystem::path jpeg = fixtures::render("jpeg", 50, 413, 584);
    const TempDir dir;
    ImageConversion c;
    c.destination = wide(dir.path() / "aes.pdf");
    c.sources = {wide(jpeg)};
    c.options.method = "AESV3 (AES256 SHA256)";
    c.options.userPassword = "user";
    c.options.ownerPassword = "owner";
    c.options.printLevel = 2;
    c.subject = u"Sujet \u00e9";
    c.pageWidth = 300;
    c.pageHeight = 400;
    c.encryptionWorkers = 0;
    ASSERT_TRUE(convertImages(c, [](int32_t) { return true; }));
    const std::string info = pdfinfo(dir.path() / "aes.pdf", "user");
    EXPECT_NE(info.find("Encrypted:       yes (print:yes copy:no change:no addNotes:no "
                        "algorithm:AES-256)"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Page size:       300 x 400 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Subject:         Sujet \u00e9"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Orvalis"), std::string::npos) << info;

    // A destination that cannot be written ends the conversion before its first page.
    c.destination = wide(dir.path() / "no" / "such" / "folder.pdf");
    int calls = 0;
    EXPECT_FALSE(convertImages(c, [&](int32_t) { return ++calls > 0; }));
    EXPECT_EQ(calls, 0);
}
