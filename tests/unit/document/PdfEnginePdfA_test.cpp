// PDF/A-1b documents written by the engine (conformance, ICC output intent, pages,
// document information, XMP at the end), judged by the PDFBox preflight validator, qpdf,
// poppler and xmllint.
#include "pdf/document/PdfEngine.h"

#include "PdfaDocument.h"
#include "PdfaValidator.h"
#include "ScanFixtures.h"
#include "TempDir.h"
#include "WriteText.h"
#include "WriterFixtures.h"
#include "pdf/metadata/Xmp.h"
#include "util/FileUtil.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const char* const srgb = "/usr/share/color/icc/sRGB.icc";
const char* const gray = "/usr/share/color/icc/Gray.icc";
const char* const cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        unsetenv("TZ");
        tzset();
    }
};

} // namespace

TEST(PdfEnginePdfA, OutputIntentHoldsTheProfileStream) {
    PdfEngine e;
    e.newDocument();
    EXPECT_EQ(e.setOutputIntent(utf8ToWide(srgb)), 0);
    EXPECT_EQ(e.getNextNumber(), 5);
    EXPECT_EQ(writeText(*e.getCatalog()),
              "<</Type/Catalog/Pages 1 0 R/OutputIntents[<</Type/OutputIntent"
              "/OutputConditionIdentifier(RGB)/Info(RGB)/S/GTS_PDFA1/DestOutputProfile 4 0 R>>]>>");
    // The device space that stood in for the profile is gone.
    const std::string profile = writeText(*e.getObject(4));
    EXPECT_EQ(profile.rfind("<</N 3/Length ", 0), 0u) << profile.substr(0, 60);
    EXPECT_NE(profile.find("/Filter/FlateDecode>>stream\n"), std::string::npos);
    EXPECT_EQ(profile.find("ALTERNATE"), std::string::npos);
    e.releaseObjects();
}

TEST(PdfEnginePdfA, OutputIntentFailures) {
    const TempDir dir;
    std::string signed100(100, '\0');
    std::memcpy(&signed100[36], "acsp", 4);
    std::string twoColours = readFileString(gray);
    std::memcpy(&twoColours[16], "2CLR", 4);
    std::string version4 = readFileString(gray);
    version4[8] = 4;
    const std::string whole = readFileString(srgb);
    struct Row {
        std::string path;
        int32_t result;
        const char* what;
    };
    const Row rows[] = {
        {dir.write("ten.icc", "0123456789"), 2, "ten bytes"},
        {dir.write("short.icc", signed100), 2, "signed, shorter than a header"},
        {dir.write("truncated.icc", whole.substr(0, whole.size() - 1)), 2, "truncated profile"},
        {dir.write("2clr.icc", twoColours), 2, "two-colour profile"},
        {dir.write("v4.icc", version4), 2, "version 4 profile"},
        {(dir.path() / "missing.icc").string(), 1, "missing file"},
        {dir.path().string(), 1, "a directory"},
    };
    for (const Row& r : rows) {
        PdfEngine e;
        e.newDocument();
        e.setConformanceA();
        const std::string catalog = writeText(*e.getCatalog());
        EXPECT_EQ(e.setOutputIntent(utf8ToWide(r.path)), r.result) << r.what;
        EXPECT_EQ(writeText(*e.getCatalog()), catalog) << r.what;
        EXPECT_EQ(e.getNextNumber(), 4) << r.what;
        e.releaseObjects();
    }
}

// Bilevel and gray pages go with any profile, colour pages with a matching one; Info and
// XMP agree for non-ASCII texts in any time zone.
TEST(PdfEnginePdfA, DocumentsPassPreflight) {
    struct Row {
        const char* profile;
        int components;
        const char* tz;
        const char* author;
        const char* subject;
        const char* keywords;
        bool valid;
    };
    const Row rows[] = {
        {srgb, 1, "UTC0", "Jürgen Größe", "Überweisung & <Rechnung>", "Steuer, 'März'", true},
        {gray, 1, "IST-5:30", "Анна Каренина", "Счёт \"№ 5\"", "ключ; один", true},
        {srgb, 3, "NPT-5:45", "山田 太郎", "請求書 一月", "鍵, 東京", true},
        {cmyk, 4, "AST4ADT,M3.2.0,M11.1.0", "Zoë Ø'Brien", "€ 100 \xF0\x9F\x98\x80", "", true},
        {cmyk, 1, "XYZ+11:15", "", "", "", true},
        // The combinations that the README warns of: the validator must reject them.
        {gray, 3, "UTC0", "a", "b", "c", false},
        {srgb, 4, "UTC0", "a", "b", "c", false},
    };
    const TempDir dir;
    int n = 0;
    for (const Row& r : rows) {
        const TimeZone zone(r.tz);
        const std::string path = (dir.path() / ("a" + std::to_string(n++) + ".pdf")).string();
        ASSERT_EQ(pdfa::write(path, {r.profile, r.components, 2, r.author, r.subject, r.keywords}),
                  "");
        const ToolResult v = validatePdfA1b(path);
        EXPECT_EQ(isValidPdfA1b(v), r.valid) << r.tz << " " << r.profile << "\n" << v.output;
        if (!r.valid)
            continue;
        expectToolsAccept(path, 2);

        // The output intent's profile stream (object 4) decompresses to the file's bytes.
        const ToolResult data =
            runTool("qpdf --show-object=4 --filtered-stream-data " + shellQuote(path));
        EXPECT_TRUE(data.output == readFileString(r.profile)) << r.profile;

        // poppler shows the packet, and xmllint finds it well-formed.
        const ToolResult meta = runTool("pdfinfo -meta " + shellQuote(path));
        EXPECT_EQ(meta.output.rfind("<?xpacket begin=\"\xEF\xBB\xBF\"", 0), 0u)
            << meta.output.substr(0, 80);
        EXPECT_NE(meta.output.find(wideToUtf8(Xmp::escape(utf8ToWide(r.author)))),
                  std::string::npos)
            << r.author;
        const std::string xml = dir.write("meta.xml", meta.output);
        const ToolResult lint = runTool("xmllint --noout " + shellQuote(xml));
        EXPECT_EQ(lint.status, 0) << lint.output;
    }
}

// Real scans as a conversion embeds them: a bilevel TIFF page re-encoded as Group 4 goes with
// an RGB or a gray profile, a colour JPEG with an RGB one, a gray JPEG with any.
TEST(PdfEnginePdfA, ScannedPagesPassPreflight) {
    const std::string bilevel = fixtures::render("tiffg4", 100, 827, 1169, 2).string();
    const std::string colour = fixtures::render("jpeg", 100, 827, 1169).string();
    const std::string grayJpeg = fixtures::render("jpeggray", 100, 827, 1169).string();
    struct Row {
        const char* profile;
        std::vector<std::string> images;
        bool valid;
    };
    const Row rows[] = {
        {srgb, {bilevel, bilevel}, true},          {gray, {bilevel}, true},
        {srgb, {colour, bilevel, grayJpeg}, true}, {cmyk, {grayJpeg, bilevel}, true},
        {gray, {bilevel, colour}, false}, // a colour JPEG needs an RGB profile
    };
    const TempDir dir;
    int n = 0;
    for (const Row& r : rows) {
        const std::string path = (dir.path() / ("s" + std::to_string(n++) + ".pdf")).string();
        pdfa::Document d{r.profile, 1, 0, "Jürgen", "Scan ü", "k", r.images};
        ASSERT_EQ(pdfa::write(path, d), "");
        const ToolResult v = validatePdfA1b(path);
        EXPECT_EQ(isValidPdfA1b(v), r.valid) << n << " " << r.profile << "\n" << v.output;
        if (r.valid)
            expectToolsAccept(path, static_cast<int>(r.images.size()));
    }
}
