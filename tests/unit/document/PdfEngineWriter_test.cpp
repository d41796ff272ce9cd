#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfDate.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"
#include "pdf/objects/PdfStream.h"
#include "util/StringUtil.h"

#include "RunTool.h"
#include "TempDir.h"
#include "WriteText.h"
#include "WriterFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace std::string_literals;

namespace {

std::u16string wide(const std::string& utf8) {
    return utf8ToWide(utf8);
}

const std::string header = "%PDF-1.7\n%\xE0\xE0\xE0\xE0\n";
const std::string calRgb =
    "[/CalRGB<</Gamma[2.20000004768371582031 2.20000004768371582031 2.20000004768371582031]"
    "/Matrix[0.41240000724792480469 0.21259999275207519531 0.01930000074207782745 "
    "0.35760000348091125488 0.71520000696182250977 0.11919999867677688599 "
    "0.1805000007152557373 0.07220000028610229492 0.95050001144409179688]"
    "/WhitePoint[0.95050001144409179688 1. 1.08899998664855957031]>>]";

std::string frame(int n, const std::string& text) {
    return "\n" + std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
}

// The /ID value that ends a trailer: two identifiers of 32 lowercase hexadecimal digits.
std::pair<std::string, std::string> idsOf(const std::string& trailer) {
    const std::string opener = "/ID [<";
    const size_t p = trailer.rfind(opener);
    if (p == std::string::npos)
        return {};
    const std::string rest = trailer.substr(p + opener.size());
    if (rest.size() != 70 || rest.compare(32, 2, "><") != 0 || rest.compare(66, 4, ">]>>") != 0)
        return {};
    const std::string first = rest.substr(0, 32), second = rest.substr(34, 32);
    for (const std::string& id : {first, second}) {
        if (id.find_first_not_of("0123456789abcdef") != std::string::npos)
            return {};
    }
    return {first, second};
}

// A value whose writing fails, as a font or a handler may.
struct Exploding : PdfElem {
    void write(std::string*, PdfWriteContext*) const override { throw "Exploding::write ::: boom"; }

protected:
    std::unique_ptr<PdfElem> doClone() const override { return std::make_unique<Exploding>(); }
};

} // namespace

TEST(PdfEngineWriter, DocumentWithoutPages) {
    TempDir dir;
    std::string path = (dir.path() / "empty.pdf").string();
    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(wide(path)));
    // The header is in the file at once; the file has a name of its own until it ends.
    EXPECT_EQ(readFile(e.getTemporaryPath()), header);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(e.endDocument());
    EXPECT_EQ(e.getTemporaryPath(), "");

    std::string f = readFile(path);
    // The end pass: its own LF, then objects 1, 2 and 3 in number order.
    std::string body = header + "\n" + frame(1, "<</Type/Pages/Count 0/Kids[]>>") +
                       frame(2, "<</Type/Catalog/Pages 1 0 R>>") + frame(3, calRgb);
    ASSERT_EQ(f.substr(0, body.size()), body);
    uint64_t xref = body.size() + 1;
    Layout L = readLayout(f);
    EXPECT_TRUE(L.problems.empty()) << L.problems.front();
    EXPECT_EQ(L.xref, xref);
    EXPECT_EQ(L.count, 4);
    EXPECT_EQ(f.substr(body.size(), 15), "\nxref\n0 4\n00000");
    EXPECT_EQ(L.trailer.substr(0, 24), "<</Size 4/Root 2 0 R/ID ");
    auto [first, second] = idsOf(L.trailer);
    EXPECT_FALSE(first.empty()) << L.trailer;
    EXPECT_NE(first, second);
    EXPECT_EQ(f.substr(f.size() - 7 - std::to_string(xref).size() - 11),
              "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    // The objects written last stay until released.
    EXPECT_NE(e.getObject(3), nullptr);
    e.releaseObjects();
    expectToolsAccept(path, 0);
}

TEST(PdfEngineWriter, StreamDataGoesWhereTheWriterSendsIt) {
    // Handed the document, a stream puts its data into the text it writes, even while a
    // streamed file is open; handed a frame by the writer, into the file behind the frame's
    // text: the same bytes either way.
    TempDir dir;
    std::string path = (dir.path() / "where.pdf").string();
    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(wide(path)));
    const std::string data(3000, 'd');
    auto stream = std::make_unique<PdfStream>(data);
    std::string text = "head ";
    stream->write(&text, &e);
    EXPECT_EQ(text, "head <</Length 3000>>stream\n" + data + "\nendstream");
    EXPECT_EQ(readFile(e.getTemporaryPath()), header);
    const int32_t number = e.addObject(std::move(stream))->getObjectNumber();
    ASSERT_TRUE(e.flushObjects());
    EXPECT_NE(readFile(e.getTemporaryPath()).find(frame(number, text.substr(5))),
              std::string::npos);
    ASSERT_TRUE(e.endDocument());
    e.releaseObjects();
}

TEST(PdfEngineWriter, OnePageDocument) {
    TempDir dir;
    std::string path = (dir.path() / "one.pdf").string();
    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(wide(path)));
    addGrayPage(e, 8, 0x80);
    EXPECT_NE(e.getCurrentPageResources(), nullptr);
    ASSERT_TRUE(e.flushObjects());
    EXPECT_EQ(e.getCurrentPageResources(), nullptr); // discarded with the page
    for (int32_t n = 3; n <= 7; ++n)
        EXPECT_EQ(e.getObject(n), nullptr) << n; // written and freed
    EXPECT_NE(e.getObject(1), nullptr);
    EXPECT_NE(e.getObject(2), nullptr);

    auto info = std::make_unique<PdfFrame>();
    info->set(PdfNames::Title,
              std::make_unique<PdfStr>(u"Caf\u00e9 (1)", PdfNames::encodingUnicode));
    info->set(PdfNames::Creator, std::make_unique<PdfStr>("Orvalis"));
    info->set(PdfNames::CreationDate, std::make_unique<PdfDate>());
    e.getTrailer()->set(PdfNames::Info, e.addObject(std::move(info)));
    ASSERT_TRUE(e.endDocument());

    std::string f = readFile(path);
    // Header, the flush's LF, then object 3's frame.
    EXPECT_EQ(f.substr(0, header.size() + 10), header + "\n\n3 0 obj\n");
    Layout L = readLayout(f);
    EXPECT_TRUE(L.problems.empty()) << L.problems.front();
    EXPECT_EQ(L.count, 9);
    // Frames in the order written: the page's objects, then 1, 2 and the information.
    std::vector<std::pair<uint64_t, int>> order;
    for (int k = 1; k < L.count; ++k)
        order.push_back({L.offsets[static_cast<size_t>(k)], k});
    std::sort(order.begin(), order.end());
    std::vector<int> numbers;
    for (auto& o : order)
        numbers.push_back(o.second);
    EXPECT_EQ(numbers, (std::vector<int>{3, 4, 5, 6, 7, 1, 2, 8}));
    EXPECT_NE(f.find("\n1 0 obj\n<</Type/Pages/Count 1/Kids[7 0 R]>>\nendobj\n"),
              std::string::npos);
    // The end pass writes its own LF before the frame of object 1.
    EXPECT_NE(f.find("\nendobj\n\n\n1 0 obj\n"), std::string::npos);
    EXPECT_EQ(L.trailer.substr(0, 35), "<</Size 9/Root 2 0 R/Info 8 0 R/ID ");
    e.releaseObjects();

    std::map<std::string, std::string> fields = expectToolsAccept(path, 1);
    EXPECT_EQ(fields["Title"], "Caf\xC3\xA9 (1)");
    EXPECT_EQ(fields["Creator"], "Orvalis");
    EXPECT_EQ(fields["Page size"], "200 x 200 pts");
}

TEST(PdfEngineWriter, HundredsOfPagesFlushedOneByOne) {
    TempDir dir;
    std::string path = (dir.path() / "many.pdf").string();
    // Enough objects that the cross-reference table goes out in more than one piece.
    const int pages = 1000;
    static_assert(20 * (4 + 4 * pages) > PdfEngine::xrefPieceBytes);
    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(wide(path)));
    for (int p = 0; p < pages; ++p) {
        addGrayPage(e, 4 + p % 5, static_cast<unsigned char>(p), p % 2 == 0);
        ASSERT_TRUE(e.flushObjects()) << p;
        ASSERT_EQ(e.getObject(e.getNextNumber() - 1), nullptr) << p;
    }
    // Two flushes with nothing new: one LF each, no frame.
    std::string before = readFile(e.getTemporaryPath());
    ASSERT_TRUE(e.flushObjects());
    ASSERT_TRUE(e.flushObjects());
    EXPECT_EQ(readFile(e.getTemporaryPath()), before + "\n\n");
    ASSERT_TRUE(e.endDocument());
    e.releaseObjects();

    std::string f = readFile(path);
    Layout L = readLayout(f);
    EXPECT_TRUE(L.problems.empty()) << L.problems.front();
    EXPECT_EQ(L.count, 4 + 4 * pages);
    // Each flush opens with its own LF: after a page's last frame come two LF bytes.
    EXPECT_NE(f.find("\nendobj\n\n\n8 0 obj\n"), std::string::npos);
    expectToolsAccept(path, pages);
    // Every page is there and renders: Ghostscript reads the whole file without a word.
    ToolResult gs =
        runTool("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage " + shellQuote(path));
    EXPECT_EQ(gs.status, 0) << gs.output;
    EXPECT_TRUE(gs.output.empty()) << gs.output;
}

TEST(PdfEngineWriter, FlateStreamsDecodeToTheirRawData) {
    TempDir dir;
    std::string path = (dir.path() / "streams.pdf").string();
    std::mt19937 rng(3);
    std::string megabytes(5u << 20, '\0');
    for (size_t i = 0; i < megabytes.size(); ++i)
        megabytes[i] = static_cast<char>(i % 251 == 0 ? rng() : i / 4096);
    const std::string raws[] = {"", "BT /F1 12 Tf (hi) Tj ET", "\0\r\n\xFF"s, megabytes};

    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(wide(path)));
    auto keep = std::make_unique<PdfArr>();
    std::vector<int32_t> numbers;
    for (const std::string& raw : raws) {
        auto s = std::make_unique<PdfStream>(raw);
        s->zip();
        std::unique_ptr<PdfEngineRef> ref = e.addObject(std::move(s));
        numbers.push_back(ref->getObjectNumber());
        keep->add(std::move(ref));
    }
    // An existing filter stays behind /FlateDecode and still decodes.
    auto hex = std::make_unique<PdfStream>("48656c6c6f>");
    hex->set(PdfNames::Filter, std::make_unique<PdfIdentifier>("ASCIIHexDecode", true));
    hex->zip();
    std::unique_ptr<PdfEngineRef> hexRef = e.addObject(std::move(hex));
    int32_t hexNumber = hexRef->getObjectNumber();
    keep->add(std::move(hexRef));
    // Referenced from the catalog, so that every reader reaches them.
    e.getCatalog()->set(PdfIdentifier("Streams", true), std::move(keep));
    ASSERT_TRUE(e.flushObjects());
    ASSERT_TRUE(e.endDocument());
    e.releaseObjects();
    expectToolsAccept(path, 0);

    for (size_t i = 0; i < numbers.size(); ++i) {
        ToolResult r = runTool("qpdf --show-object=" + std::to_string(numbers[i]) +
                               " --filtered-stream-data " + shellQuote(path));
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.output == raws[i]) << "stream " << i << ": " << r.output.size() << " bytes";
    }
    ToolResult r = runTool("qpdf --show-object=" + std::to_string(hexNumber) +
                           " --filtered-stream-data " + shellQuote(path));
    EXPECT_EQ(r.output, "Hello");
    ToolResult dict =
        runTool("qpdf --show-object=" + std::to_string(hexNumber) + " " + shellQuote(path));
    EXPECT_NE(dict.output.find("/Filter [ /FlateDecode /ASCIIHexDecode ]"), std::string::npos)
        << dict.output;
}

// Long stream data bypasses the text buffer and is encrypted piece by piece on its way to the
// file; what readers decrypt must be the data whole, for every method, at and around the piece
// boundaries, with a /Length that tells the bytes written.
TEST(PdfEngineWriter, LongStreamsReachTheFileWhole) {
    std::mt19937 rng(11);
    std::vector<std::string> raws;
    for (size_t size : {size_t{0}, size_t{15}, size_t{65536}, size_t{65537}, size_t{200003}}) {
        std::string raw(size, '\0');
        for (char& c : raw)
            c = static_cast<char>(rng());
        raws.push_back(raw);
    }
    for (int32_t flags : {0, 3, 4, 5}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        TempDir dir;
        std::string path = (dir.path() / "long.pdf").string();
        PdfEngine e;
        e.newDocument();
        ASSERT_TRUE(e.beginDocument(wide(path)));
        if (flags != 0)
            e.setEncryption(flags,
                            flags == 5 ? std::vector<unsigned char>{}
                                       : std::vector<unsigned char>{'u', 's', 'e', 'r'},
                            {}, std::string("user"), std::string("owner"));
        auto keep = std::make_unique<PdfArr>();
        std::vector<int32_t> numbers;
        for (const std::string& raw : raws) {
            std::unique_ptr<PdfEngineRef> ref = e.addObject(std::make_unique<PdfStream>(raw));
            numbers.push_back(ref->getObjectNumber());
            keep->add(std::move(ref));
            // One flush per stream, as the page builders flush one page at a time.
            ASSERT_TRUE(e.flushObjects());
        }
        e.getCatalog()->set(PdfIdentifier("Streams", true), std::move(keep));
        ASSERT_TRUE(e.endDocument());
        e.releaseObjects();
        const std::string password = flags != 0 ? " --password=user" : "";
        ToolResult check = runTool("qpdf --check" + password + " " + shellQuote(path));
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        const std::string file = readFile(path);
        for (size_t i = 0; i < numbers.size(); ++i) {
            ToolResult r =
                runTool("qpdf" + password + " --show-object=" + std::to_string(numbers[i]) +
                        " --raw-stream-data " + shellQuote(path));
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.output == raws[i])
                << "stream of " << raws[i].size() << " bytes: " << r.output.size() << " bytes back";
            // AES adds its vector and pads to the next multiple of 16; RC4 adds nothing.
            const size_t written =
                flags == 4 || flags == 5 ? (raws[i].size() & ~size_t{15}) + 32 : raws[i].size();
            const std::string head = "\n" + std::to_string(numbers[i]) + " 0 obj\n<</Length " +
                                     std::to_string(written) + ">>stream\n";
            const size_t at = file.find(head);
            ASSERT_NE(at, std::string::npos) << head;
            EXPECT_EQ(file.compare(at + head.size() + written, 10, "\nendstream"), 0);
            if (flags == 0) {
                EXPECT_EQ(file.compare(at + head.size(), written, raws[i]), 0);
            }
        }
    }
}

TEST(PdfEngineWriter, IdentifiersDifferBetweenDocuments) {
    TempDir dir;
    std::set<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        std::string path = (dir.path() / ("id" + std::to_string(i) + ".pdf")).string();
        PdfEngine e;
        e.newDocument();
        ASSERT_TRUE(e.beginDocument(wide(path)));
        ASSERT_TRUE(e.endDocument());
        e.releaseObjects();
        auto [first, second] = idsOf(readLayout(readFile(path)).trailer);
        ASSERT_FALSE(first.empty());
        // Written within the same second, each identifier is new all the same.
        EXPECT_TRUE(seen.insert(first).second);
        EXPECT_TRUE(seen.insert(second).second);
    }
}

TEST(PdfEngineWriter, ReservedNumberWithoutObjectIsFree) {
    TempDir dir;
    std::string path = (dir.path() / "reserved.pdf").string();
    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(wide(path)));
    std::unique_ptr<PdfEngineRef> never = e.newReference(); // 4
    std::unique_ptr<PdfEngineRef> later = e.newReference(); // 5, set after a flush
    addGrayPage(e, 2, 0);
    ASSERT_TRUE(e.flushObjects());
    // Numbers written already cannot be given another object.
    PdfEngineRef written(&e, 6, 0);
    EXPECT_THROW(e.setObject(std::make_unique<PdfNumber>(int32_t(1)), &written), const char*);
    e.setObject(std::make_unique<PdfNumber>(int32_t(55)), later.get());
    ASSERT_TRUE(e.flushObjects());
    ASSERT_TRUE(e.endDocument());
    e.releaseObjects();

    std::string f = readFile(path);
    Layout L = readLayout(f);
    EXPECT_TRUE(L.problems.empty()) << L.problems.front();
    EXPECT_EQ(L.offsets[4], 0u);
    EXPECT_NE(f.find("0000000000 00001 f \n"), std::string::npos);
    EXPECT_NE(f.find("\n5 0 obj\n55\nendobj\n"), std::string::npos);
    expectToolsAccept(path, 1);
}

TEST(PdfEngineWriter, FailuresAreReported) {
    TempDir dir;
    {
        // No file: every step says so.
        PdfEngine e;
        e.newDocument();
        EXPECT_FALSE(e.flushObjects()); // before beginDocument
        EXPECT_FALSE(e.beginDocument(wide((dir.path() / "no/such/dir/x.pdf").string())));
        addGrayPage(e, 2, 0);
        EXPECT_FALSE(e.flushObjects());
        EXPECT_EQ(e.getObject(4), nullptr); // the table is handled as usual
        EXPECT_FALSE(e.endDocument());
        e.releaseObjects();
    }
    {
        // Paths that cannot name a file.
        PdfEngine e;
        e.newDocument();
        EXPECT_FALSE(e.beginDocument(u""));
        EXPECT_FALSE(e.beginDocument(u"\xD800.pdf")); // lone surrogate
        std::u16string withNul = wide((dir.path() / "a.pdf").string());
        withNul.push_back(u'\0');
        withNul += u"b";
        EXPECT_FALSE(e.beginDocument(withNul));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.pdf"));
        e.releaseObjects();
    }
    {
        // Something fails inside: false although the file is fine, and what was written
        // before stays in the file.
        std::string path = (dir.path() / "partial.pdf").string();
        PdfEngine e;
        e.newDocument();
        ASSERT_TRUE(e.beginDocument(wide(path)));
        addGrayPage(e, 2, 0);
        ASSERT_TRUE(e.flushObjects());
        std::string afterPage = readFile(e.getTemporaryPath());
        e.addObject(std::make_unique<Exploding>());
        EXPECT_FALSE(e.flushObjects());
        // The flush's LF and the frame's LF; nothing of the failed object.
        EXPECT_EQ(readFile(e.getTemporaryPath()), afterPage + "\n\n");
        // The end fails too (the object is still there), but the file is closed.
        EXPECT_FALSE(e.endDocument());
        std::string f = readFile(path);
        EXPECT_EQ(f.find("xref"), std::string::npos);
        e.releaseObjects();
    }
}

TEST(PdfEngineWriter, StoppedConversionKeepsWhatWasFlushed) {
    // A conversion that stops early: the engine goes without an end. The file keeps the
    // header and the frames of the flushed page, and nothing else.
    TempDir dir;
    std::string path = (dir.path() / "stopped.pdf").string();
    std::string flushed;
    {
        PdfEngine e;
        e.newDocument();
        ASSERT_TRUE(e.beginDocument(wide(path)));
        addGrayPage(e, 2, 0);
        ASSERT_TRUE(e.flushObjects());
        flushed = readFile(e.getTemporaryPath());
        addGrayPage(e, 2, 0); // never flushed
    }
    EXPECT_EQ(readFile(path), flushed);
    EXPECT_EQ(flushed.substr(flushed.size() - 8), "\nendobj\n");
}

TEST(PdfEngineWriter, OffsetsBeyondTenDigitsFail) {
    std::string out;
    PdfEngine::appendXrefEntry(out, 0);
    PdfEngine::appendXrefEntry(out, 9999999999ULL);
    EXPECT_EQ(out, "0000000000 00000 n \n9999999999 00000 n \n");
    EXPECT_THROW(PdfEngine::appendXrefEntry(out, 10000000000ULL), const char*);
    EXPECT_EQ(out.size(), 40u);
}

TEST(PdfEngineWriter, PdfAEndOfDocument) {
    for (bool withInfo : {true, false}) {
        SCOPED_TRACE(withInfo ? "with information" : "without information");
        TempDir dir;
        std::string path = (dir.path() / "pdfa.pdf").string();
        PdfEngine e;
        e.newDocument();
        ASSERT_TRUE(e.beginDocument(wide(path)));
        e.setConformanceA();
        addGrayPage(e, 2, 0);
        ASSERT_TRUE(e.flushObjects());
        if (withInfo) {
            auto info = std::make_unique<PdfFrame>();
            info->set(PdfNames::Author,
                      std::make_unique<PdfStr>(u"J\u00f6rg", PdfNames::encodingUnicode));
            e.getTrailer()->set(PdfNames::Info, e.addObject(std::move(info)));
        }
        ASSERT_TRUE(e.endDocument());
        std::string catalog = writeText(*e.getCatalog());
        e.releaseObjects();

        // Metadata, mark information, language and structure root, in this order, the
        // objects numbered after the page and the information.
        const int32_t metadata = withInfo ? 9 : 8;
        const std::string markInfo = std::to_string(metadata + 1);
        const std::string structTreeRoot = std::to_string(metadata + 2);
        EXPECT_EQ(catalog, "<</Type/Catalog/Pages 1 0 R/Metadata " + std::to_string(metadata) +
                               " 0 R/MarkInfo " + markInfo +
                               " 0 R/Lang(en-GB-oed)/StructTreeRoot " + structTreeRoot + " 0 R>>");
        std::string f = readFile(path);
        EXPECT_NE(f.find("\n" + markInfo + " 0 obj\n<</Marked true>>\nendobj\n"),
                  std::string::npos);
        EXPECT_NE(f.find("\n" + structTreeRoot + " 0 obj\n<</Type/StructTreeRoot>>\nendobj\n"),
                  std::string::npos);
        expectLayout(f);
        expectToolsAccept(path, 1);

        ToolResult meta = runTool("qpdf --show-object=" + std::to_string(metadata) +
                                  " --filtered-stream-data " + shellQuote(path));
        EXPECT_EQ(meta.output.rfind("<?xpacket begin=", 0), 0u) << meta.output.substr(0, 80);
        // UTF-8, from the information dictionary.
        EXPECT_EQ(meta.output.find("J\xC3\xB6rg") != std::string::npos, withInfo);
        EXPECT_EQ(meta.output.find('\0'), std::string::npos);
        ToolResult dict =
            runTool("qpdf --show-object=" + std::to_string(metadata) + " " + shellQuote(path));
        EXPECT_NE(dict.output.find("/Subtype /XML"), std::string::npos) << dict.output;
        EXPECT_NE(dict.output.find("/Type /Metadata"), std::string::npos) << dict.output;
        EXPECT_EQ(dict.output.find("/Filter"), std::string::npos) << dict.output;
    }
}

TEST(PdfEngineWriter, WholeDocumentInOnePass) {
    TempDir dir;
    std::string path = (dir.path() / "whole.pdf").string();
    PdfEngine e;
    e.newDocument();
    addGrayPage(e, 3, 9);
    addGrayPage(e, 3, 200);
    EXPECT_EQ(e.writeDocument(wide(path)), "");
    EXPECT_NE(e.getObject(4), nullptr); // nothing is freed
    std::string f = readFile(path);
    Layout L = readLayout(f);
    EXPECT_TRUE(L.problems.empty()) << L.problems.front();
    EXPECT_EQ(L.count, 12);
    // One LF between frames, objects in number order.
    EXPECT_EQ(f.substr(0, header.size() + 9), header + "\n1 0 obj\n");
    for (int k = 2; k < L.count; ++k)
        EXPECT_GT(L.offsets[static_cast<size_t>(k)], L.offsets[static_cast<size_t>(k - 1)]);
    expectToolsAccept(path, 2);

    EXPECT_NE(e.writeDocument(wide((dir.path() / "no/dir.pdf").string())), "");
    e.releaseObjects();
}
