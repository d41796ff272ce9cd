// The packet inside a hand-framed PDF/A-1b document, judged by the PDFBox preflight
// validator: its Info and XMP texts must agree exactly, whatever the text and the zone.
#include "pdf/metadata/XmpPacketWriter.h"

#include "PdfFramer.h"
#include "PdfaValidator.h"
#include "TempDir.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfDate.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfRectangle.h"
#include "pdf/objects/PdfStr.h"
#include "util/FileUtil.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// The number is taken as given and nothing ties it to an object, so it must match the place of the
// target in the order of the add calls.
std::unique_ptr<PdfEngineRef> ref(int32_t n) {
    return std::make_unique<PdfEngineRef>(nullptr, n, 0);
}

// Unicode encoding, because the texts hold Cyrillic, Japanese and emoji that no single-byte
// encoding covers together.
std::unique_ptr<PdfStr> unicode(const char* utf8) {
    return std::make_unique<PdfStr>(utf8ToWide(utf8), PdfNames::encodingUnicode);
}

// Catalog 1, pages 2, page 3, profile 4, Info 5, metadata 6.
std::string framePdfA(PdfFrame& info, const std::string& packet) {
    // References are written as plain numbers before their targets exist, so the order of the add
    // and addStream calls is fixed: the profile has to be the fourth object because the output
    // intent says ref(4). An object put in between would shift all the later ones.
    PdfFramer f;
    PdfFrame catalog(PdfIdentifier("Catalog", true));
    catalog.set(PdfNames::Pages, ref(2));
    auto intent = std::make_unique<PdfFrame>(PdfNames::OutputIntent);
    intent->set(PdfNames::OutputConditionIdentifier, std::make_unique<PdfStr>("RGB"));
    intent->set(PdfNames::Info, std::make_unique<PdfStr>("RGB"));
    intent->set(PdfNames::S, std::make_unique<PdfIdentifier>(PdfNames::GTS_PDFA1));
    intent->set(PdfNames::DestOutputProfile, ref(4));
    catalog.set(PdfNames::OutputIntents, std::make_unique<PdfArr>(std::move(intent)));
    catalog.set(PdfNames::Metadata, ref(6));
    f.add(catalog);

    PdfFrame pages(PdfNames::Pages);
    pages.set(PdfNames::Kids, std::make_unique<PdfArr>(ref(3)));
    pages.set(PdfNames::Count, std::make_unique<PdfNumber>(int32_t(1)));
    f.add(pages);

    PdfFrame page(PdfNames::Page);
    page.set(PdfNames::Parent, ref(2));
    page.set(PdfNames::MediaBox, std::make_unique<PdfRectangle>(595, 842));
    page.set(PdfNames::Resources, std::make_unique<PdfFrame>());
    f.add(page);

    // Read from the system, so the test needs this profile to be installed at exactly this path.
    const std::string profile = readFileString("/usr/share/color/icc/sRGB.icc");
    PdfFrame icc;
    // The number of colour components in the profile: three for RGB.
    icc.set(PdfNames::N, std::make_unique<PdfNumber>(int32_t(3)));
    icc.set(PdfNames::Length, std::make_unique<PdfNumber>(static_cast<int32_t>(profile.size())));
    f.addStream(icc, profile);

    f.add(info);

    PdfFrame meta(PdfNames::Metadata);
    meta.set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::XML));
    // The packet is UTF-8 by now, so size() counts the bytes that Length must state; the UTF-16
    // length would be too small for any non-ASCII text.
    meta.set(PdfNames::Length, std::make_unique<PdfNumber>(static_cast<int32_t>(packet.size())));
    f.addStream(meta, packet);

    PdfFrame trailer;
    trailer.set(PdfNames::Root, ref(1));
    trailer.set(PdfNames::Info, ref(5));
    auto id = std::make_unique<PdfArr>();
    // PDF/A requires a file identifier in the trailer, which is an array of two byte strings. A
    // fixed value keeps the test repeatable.
    for (int i = 0; i < 2; ++i) {
        auto part = std::make_unique<PdfStr>(std::string(16, '\x5a'));
        part->setHex(true);
        id->add(std::move(part));
    }
    trailer.set(PdfNames::ID, std::move(id));
    f.finish(trailer);
    return f.file;
}

} // namespace

TEST(XmpPacketPreflight, InfoAndXmpAgreeForAnyTextAndZone) {
    struct Row {
        const char* tz;
        const char* author;
        const char* subject;
        const char* keywords;
    };
    // POSIX zones count westwards, so IST-5:30 is UTC+05:30 and XYZ+11:15 is UTC-11:15. The rows
    // cover a zero offset, offsets with odd minutes on both sides, a zone with daylight saving,
    // and texts from empty to a character outside the BMP.
    const Row rows[] = {
        {"UTC0", "Jürgen Größe", "Überweisung & Rechnung", "Steuer, 2024"},
        {"IST-5:30", "Анна Каренина", "Счёт <№ 5>", "ключ 'один'"},
        {"NPT-5:45", "山田 太郎", "請求書 \"一月\"", "鍵; 東京"},
        {"AST4ADT,M3.2.0,M11.1.0", "Zoë Ø'Brien", "€ 100 — paid", "emoji \xF0\x9F\x98\x80"},
        {"XYZ+11:15", "", "", ""},
    };
    const TempDir dir;
    for (const Row& r : rows) {
        // Must come before the dates are made below, since they take the current time in the zone
        // of the process; tzset makes the C library read TZ again.
        setenv("TZ", r.tz, 1);
        tzset();
        PdfFrame info;
        info.set(PdfNames::Title, unicode(""));
        info.set(PdfNames::Author, unicode(r.author));
        info.set(PdfNames::Subject, unicode(r.subject));
        info.set(PdfNames::Keywords, unicode(r.keywords));
        info.set(PdfNames::Creator, std::make_unique<PdfStr>("Orvalis"));
        info.set(PdfNames::CreationDate, std::make_unique<PdfDate>());
        info.set(PdfNames::ModDate, std::make_unique<PdfDate>());
        info.set(PdfNames::Producer, std::make_unique<PdfStr>("qel_PDF"));

        // The packet is built from the same dictionary that is framed afterwards, so both carry
        // the same instant even if the clock ticks in between. Level 4 adds the PDF/A
        // identification with conformance B.
        const std::string packet = wideToUtf8(XmpPacketWriter(&info, 4).finish());
        ASSERT_FALSE(packet.empty());
        // The zones start with different letters (U, I, N, A, X), which gives each row its own
        // file name; a new row needs a new letter.
        const std::string path =
            dir.write(std::string("a1b_") + r.tz[0] + ".pdf", framePdfA(info, packet));
        const ToolResult v = validatePdfA1b(path);
        EXPECT_TRUE(isValidPdfA1b(v)) << r.tz << "\n" << v.output;

        // poppler finds the packet as it was stored.
        const ToolResult meta = runTool("pdfinfo -meta " + shellQuote(path));
        EXPECT_EQ(meta.status, 0) << meta.output;
        EXPECT_NE(meta.output.find(packet), std::string::npos) << meta.output;
    }
    // TZ belongs to the whole process, so it is removed before other tests run in it.
    unsetenv("TZ");
    tzset();
}

// The validator must be able to say no: an Info author that the packet does not carry.
TEST(XmpPacketPreflight, DisagreementIsCaught) {
    PdfFrame info;
    info.set(PdfNames::Author, unicode("A"));
    const std::string packet = wideToUtf8(XmpPacketWriter(&info, 4).finish());
    // Replaces the author after the packet was taken, so Info says B while the XMP still says A.
    info.set(PdfNames::Author, unicode("B"));
    const TempDir dir;
    const std::string path = dir.write("mismatch.pdf", framePdfA(info, packet));
    const ToolResult v = validatePdfA1b(path);
    EXPECT_FALSE(isValidPdfA1b(v)) << v.output;
    // A badly framed document would be refused as well, so the output must also mention 7.2.
    EXPECT_NE(v.output.find("7.2"), std::string::npos) << v.output;
}
