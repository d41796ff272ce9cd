// The reader of existing files: cross-reference sections (one, updated, the free head under
// number 1, hybrid files), the values read, stream data and lengths, the numbers given out
// afterwards, hostile cross-reference data that must fail with a message text, and the same
// results from a file as from memory.
#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/reader/PdfEngineStream.h"
#include "platform/RegularFile.h"
#include "util/StringUtil.h"

#include "HandMadePdf.h"
#include "TempDir.h"
#include "WriteText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Catalog 1, pages root 2, one page 3 with content 4.
HandMadePdf onePage(const std::string& content = "0 0 m") {
    HandMadePdf p;
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    p.add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    p.add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
    p.add(4, HandMadePdf::stream("", content));
    return p;
}

// The document with an object 5 whose body is given, in one section.
std::string withObject(const std::string& body) {
    HandMadePdf p = onePage();
    p.add(5, body);
    p.section("<< /Size 6 /Root 1 0 R >>");
    return p.file;
}

std::string streamData(PdfEngine& e, int32_t number) {
    auto* stream = dynamic_cast<PdfEngineStream*>(e.getObject(number));
    return stream != nullptr ? e.getStreamData(*stream) : "(no stream)";
}

std::string failureOf(const std::string& file) {
    PdfEngine e(file);
    if (e.readDocument() == 0)
        return "";
    return e.getReadFailure();
}

// A cross-reference stream body with /W [1 4 2] for the entries (number, type, field 2, field
// 3), in number order, each its own /Index pair; extra goes into the dictionary.
std::string xrefStream(const std::vector<std::array<uint32_t, 4>>& entries, int size,
                       const std::string& extra = "") {
    std::string data, index;
    for (const auto& e : entries) {
        data += static_cast<char>(e[1]);
        for (int shift = 24; shift >= 0; shift -= 8)
            data += static_cast<char>((e[2] >> shift) & 0xff);
        data += static_cast<char>((e[3] >> 8) & 0xff);
        data += static_cast<char>(e[3] & 0xff);
        index += " " + std::to_string(e[0]) + " 1";
    }
    return HandMadePdf::stream(" /Type /XRef /Size " + std::to_string(size) +
                                   " /W [1 4 2] /Index [" + index + "]" + extra,
                               data);
}

} // namespace

TEST(PdfEngineReader, OneSectionLoadsEveryObjectInUse) {
    HandMadePdf p = onePage();
    p.add(7, "(seven)");
    p.section("<< /Size 9 /Root 1 0 R /Info 7 0 R >>");
    PdfEngine e(p.file);
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    EXPECT_EQ(e.getReadFailure(), nullptr);
    EXPECT_EQ(e.getVersion(), '4');
    for (int32_t k : {1, 2, 3, 4, 7})
        EXPECT_NE(e.getObject(k), nullptr) << k;
    for (int32_t k : {0, 5, 6, 8})
        EXPECT_EQ(e.getObject(k), nullptr) << k;
    EXPECT_EQ(e.getNextNumber(), 9);
    EXPECT_EQ(writeText(e.getTrailer()->get(PdfNames::Size)), "9");
    EXPECT_EQ(e.getCatalog(), e.getObject(1));
    EXPECT_EQ(e.getPagesRoot(), e.getObject(2));
    EXPECT_EQ(streamData(e, 4), "0 0 m");
    EXPECT_EQ(e.getCompressedObjectCount(), 0);
}

// Numbers given out after the read (the /Encrypt dictionary) must not fall on an object read:
// /Size below the highest number read is raised, and the trailer says so.
TEST(PdfEngineReader, SizeBelowTheObjectsReadIsRaised) {
    HandMadePdf p = onePage();
    p.section("<< /Size 2 /Root 1 0 R >>");
    PdfEngine e(p.file);
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    EXPECT_EQ(e.getNextNumber(), 5);
    EXPECT_EQ(writeText(e.getTrailer()->get(PdfNames::Size)), "5");
    EXPECT_EQ(e.addObject(std::make_unique<PdfNumber>(1))->getObjectNumber(), 5);
    EXPECT_EQ(writeText(e.getObject(4)), "<</Length 5>>stream\n0 0 m\nendstream");
}

// A /Size far past every number that the cross-reference data lists is not taken: the new
// file's table would give each number 20 bytes (168 MB for a file of 500 bytes). A hybrid
// file's stream does not make room for its /Size either.
TEST(PdfEngineReader, SizeFarPastTheListedNumbersIsNotTaken) {
    for (bool hybrid : {false, true}) {
        HandMadePdf p = onePage();
        std::string trailer = "<< /Size 8388608 /Root 1 0 R >>";
        if (hybrid) {
            const size_t streamAt = p.file.size();
            p.add(9, xrefStream({{9, 1, static_cast<uint32_t>(streamAt), 0}}, 8388608));
            p.pending.pop_back();
            trailer = "<< /Size 8388608 /Root 1 0 R /XRefStm " + std::to_string(streamAt) + " >>";
        }
        p.section(trailer);
        PdfEngine e(p.file);
        ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
        EXPECT_LE(e.getNextNumber(), 1024) << hybrid;
        EXPECT_EQ(writeText(e.getTrailer()->get(PdfNames::Size)),
                  std::to_string(e.getNextNumber()));
        TempDir dir;
        const std::string path = (dir.path() / "new.pdf").string();
        ASSERT_EQ(e.writeDocument(utf8ToWide(path)), "");
        EXPECT_LT(std::filesystem::file_size(path), 32 * 1024u) << hybrid;
    }
}

TEST(PdfEngineReader, UpdatedFileKeepsTheNewestObjectsAndTrailer) {
    HandMadePdf p = onePage("old content");
    p.section("<< /Size 5 /Root 1 0 R >>");
    p.add(4, HandMadePdf::stream("", "new content"));
    p.add(5, "<< /Title (updated) >>");
    p.section("<< /Size 6 /Root 1 0 R /Info 5 0 R >>");
    PdfEngine e(p.file);
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    EXPECT_EQ(streamData(e, 4), "new content");
    EXPECT_EQ(writeText(e.getTrailer()->get(PdfNames::Info)), "5 0 R");
    EXPECT_NE(e.getTrailer()->get(PdfNames::Prev), nullptr); // the newest trailer, as read
    EXPECT_EQ(e.getNextNumber(), 6);
}

// Some writers put the free head of object 0 under number 1: the subsection covers 0 on.
TEST(PdfEngineReader, FreeHeadUnderNumberOneStartsAtZero) {
    HandMadePdf p = onePage();
    std::string table = "xref\n1 5\n0000000000 65535 f \n";
    for (int k = 1; k <= 4; ++k) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", p.offsets[k]);
        table += line;
    }
    const std::string file = p.file + table + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" +
                             std::to_string(p.file.size()) + "\n%%EOF\n";
    PdfEngine e(file);
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    EXPECT_EQ(writeText(e.getObject(1)), "<</Type/Catalog/Pages 2 0 R>>");
    EXPECT_EQ(streamData(e, 4), "0 0 m");
}

TEST(PdfEngineReader, ValuesReadAreWrittenAgainAsTheyWere) {
    struct Row {
        const char* body;
        const char* written;
    } rows[] = {
        {"[1 2 3]", "[1 2 3]"},
        {"<< /A [1 (x) /N] /B << /C true >> >>", "<</A[1(x)/N]/B<</C true>>>>"},
        {"[/A<</B 1>>(c)[2] false null]", "[/A<</B 1>>(c)[2] false null]"},
        {"", "null"}, // an empty object
        {"null", "null"},
        {"5 1 R", "5 0 R"}, // every object is written under generation 0
        {"<4142>", "<4142>"},
        {"(a\\)b)", "(a\\)b)"},
        {"/A#20B", "/A#20B"},
        {"-.5", "-.5"},
        {"foo", "foo"}, // a keyword it does not know, kept as written
    };
    for (const Row& r : rows) {
        PdfEngine e(withObject(r.body));
        ASSERT_EQ(e.readDocument(), 0) << r.body << ": " << e.getReadFailure();
        EXPECT_EQ(writeText(e.getObject(5)), r.written) << r.body;
    }
}

TEST(PdfEngineReader, StreamDataStartsAfterTheKeywordsLineEnd) {
    for (const char* keyword : {"stream\n", "stream\r\n", "stream\r"}) {
        HandMadePdf p = onePage();
        p.add(5, std::string("<< /Length 4 >>") + keyword + "DATA\nendstream");
        p.section("<< /Size 6 /Root 1 0 R >>");
        PdfEngine e(p.file);
        ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
        EXPECT_EQ(streamData(e, 5), "DATA") << keyword;
    }
}

TEST(PdfEngineReader, IndirectLengthFramedAfterTheStream) {
    HandMadePdf p = onePage();
    p.add(5, HandMadePdf::stream(" /Filter /AHx", "414243>", "6 0 R"));
    p.add(6, "7");
    p.section("<< /Size 7 /Root 1 0 R >>");
    PdfEngine e(p.file);
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    EXPECT_EQ(streamData(e, 5), "414243>");
    EXPECT_EQ(writeText(e.getObject(5)), "<</Filter/AHx/Length 7>>stream\n414243>\nendstream");
}

TEST(PdfEngineReader, NestingIsCapped) {
    auto nested = [](int depth, const char* open, const char* close) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += open;
        for (int i = 0; i < depth; ++i)
            s += close;
        return s;
    };
    EXPECT_EQ(failureOf(withObject(nested(PdfEngine::maxNesting, "[", "]"))), "");
    EXPECT_EQ(failureOf(withObject(nested(PdfEngine::maxNesting + 1, "[", "]"))),
              "PdfEngine::readArray ::: arrays and dictionaries are nested too deeply");
    EXPECT_EQ(failureOf(withObject(nested(PdfEngine::maxNesting + 1, "<</K ", ">>"))),
              "PdfEngine::readDictionary ::: arrays and dictionaries are nested too deeply");
}

// One object that cannot be read is null in the engine, and the read as a whole fails.
TEST(PdfEngineReader, ObjectThatCannotBeReadFailsTheRead) {
    PdfEngine e(withObject("<< /A ] >>"));
    EXPECT_EQ(e.readDocument(), 1);
    EXPECT_STREQ(e.getReadFailure(), "PdfEngine::readDictionary ::: unexpected char ']'");
    ASSERT_NE(e.getObject(5), nullptr);
    EXPECT_TRUE(e.getObject(5)->isNull());
    EXPECT_NE(e.getPageSet(), nullptr); // the rest was read
}

TEST(PdfEngineReader, HostileCrossReferenceDataFailsWithAMessage) {
    HandMadePdf made = onePage();
    made.section("<< /Size 5 /Root 1 0 R >>");
    const std::string good = made.file;
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.rfind(from);
        return at == std::string::npos ? std::string("(not found)")
                                       : s.replace(at, from.size(), to);
    };
    auto entry = [](size_t offset) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n", offset);
        return std::string(line);
    };
    const std::string first = entry(made.offsets[1]);
    const size_t xref = good.rfind("\nxref\n") + 1;
    struct Row {
        const char* what;
        std::string file;
        const char* failure;
    } rows[] = {
        {"a count beyond the bytes left", replaced("xref\n0 1\n", "xref\n0 100000\n"),
         "PdfEngine::readXrefSection ::: the xref subsection is longer than the file"},
        {"a negative first number", replaced("xref\n0 1\n", "xref\n-1 1\n"),
         "PdfEngine::readXrefSection ::: object number of the first object in this xref "
         "subsection is not found"},
        {"a number past the format's limit", replaced("xref\n0 1\n", "xref\n8388608 1\n"),
         "PdfEngine::readXrefSection ::: object number out of range"},
        {"an entry without its keyword", replaced(" 00000 n \ntrailer", " 00000 \ntrailer"),
         "PdfEngine::readXrefSection :: wrong cross-reference entry at this xref subsection"},
        {"a negative offset", replaced(first, "-" + first.substr(1)),
         "PdfEngine::readXrefSection :: wrong cross-reference entry at this xref subsection"},
        {"an offset past the end", replaced(first, entry(99999999)),
         "PdfEngine::readDocObj ::: object offset outside the file"},
        {"no trailer dictionary", replaced("trailer\n<<", "trailer\n/N<<"),
         "PdfEngine::readXrefSection ::: trailer is not a dictionary"},
        {"/Size past the format's limit", replaced("/Size 5", "/Size 8388609"),
         "PdfEngine::readXref ::: the trailer has no valid /Size"},
        {"/Size negative", replaced("/Size 5", "/Size -5"),
         "PdfEngine::readXref ::: the trailer has no valid /Size"},
        {"/Prev not a number", replaced("/Size 5", "/Size 5 /Prev /Here"),
         "PdfEngine::readXref ::: /Prev is not an offset"},
        {"/Prev past the end", replaced("/Size 5", "/Size 5 /Prev 99999999"),
         "PdfEngine::readXref ::: cross-reference offset outside the file"},
        {"startxref past the end",
         replaced("startxref\n" + std::to_string(xref), "startxref\n99999999"),
         "PdfEngine::readXref ::: cross-reference offset outside the file"},
        {"startxref not an integer",
         replaced("startxref\n" + std::to_string(xref), "startxref\n1.5"),
         "PdfEngine::readXref ::: cross-reference offset outside the file"},
        {"no startxref", replaced("startxref", "startxreg"),
         "PdfEngine::readDocument ::: no cross-reference pointer (startxref) found"},
        {"/XRefStm past the end", replaced("/Size 5", "/Size 5 /XRefStm 99999999"),
         "PdfEngine::readXrefSection ::: error while reading XrefStream"},
        {"/XRefStm at an object that is none", replaced("/Size 5", "/Size 5 /XRefStm 9"),
         "PdfEngine::readXrefSection ::: error while reading XrefStream"},
        {"/Root not a reference", replaced("/Root 1 0 R", "/Root 1"),
         "PdfEngine::readCatalog ::: the trailer's /Root is not a reference to a dictionary"},
        {"/Pages not a reference", replaced("/Pages 2 0 R >>", "/Pages 2     >>"),
         "PdfEngine::readCatalog ::: the catalog's /Pages is not a reference to a dictionary"},
        {"a stream inside a dictionary", withObject("<< /S << /Length 0 >> stream\n\nendstream >>"),
         "PdfEngine::readObject ::: a stream inside an array or dictionary"},
        {"an offset at another object", replaced(first, entry(made.offsets[2])),
         "PdfEngine::readDocObj ::: object number differs from the cross-reference table"},
    };
    for (const Row& r : rows) {
        PdfEngine e(r.file);
        EXPECT_EQ(e.readDocument(), 1) << r.what;
        EXPECT_STREQ(e.getReadFailure() != nullptr ? e.getReadFailure() : "", r.failure) << r.what;
    }
}

// A chain of /Prev that comes back to a section read already ends there: every section on it
// was read.
TEST(PdfEngineReader, PrevChainThatLoopsEnds) {
    HandMadePdf p = onePage("older");
    const size_t older = p.file.size();
    p.section("<< /Size 5 /Root 1 0 R /Prev " + std::to_string(older) + " >>");
    p.add(4, HandMadePdf::stream("", "newer"));
    p.section("<< /Size 5 /Root 1 0 R >>"); // /Prev: the older section
    PdfEngine e(p.file);
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    EXPECT_EQ(streamData(e, 4), "newer");
    EXPECT_NE(e.getObject(1), nullptr);
}

// In a hybrid file the classic entries come first; the stream fills the numbers they leave
// empty, is not itself a document object, and its object-stream entries are counted.
TEST(PdfEngineReader, HybridFileStreamFillsWhatTheTableLeaves) {
    HandMadePdf p = onePage();
    p.add(6, "(listed in the stream only)");
    const size_t six = p.offsets[6];
    p.pending.pop_back();
    const size_t streamAt = p.file.size();
    p.add(9, xrefStream({{4, 1, 3, 0},
                         {6, 1, static_cast<uint32_t>(six), 0},
                         {7, 2, 12, 0},
                         {8, 2, 12, 1},
                         {9, 1, static_cast<uint32_t>(streamAt), 0}},
                        10));
    p.pending.pop_back();
    p.section("<< /Size 10 /Root 1 0 R /XRefStm " + std::to_string(streamAt) + " >>");
    PdfEngine e(p.file);
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    EXPECT_EQ(streamData(e, 4), "0 0 m"); // the table's offset, not the stream's
    EXPECT_EQ(writeText(e.getObject(6)), "(listed in the stream only)");
    EXPECT_EQ(e.getObject(9), nullptr);
    EXPECT_EQ(e.getCompressedObjectCount(), 2);
}

// A hybrid file's table marks free the numbers it hides in its stream, as hybrid writers do:
// the stream's entries for them are taken (other readers take them too), or the objects would
// be missing from the new file without a word, and those in object streams not counted. A
// number the table frees and the stream leaves alone stays free over an older section.
TEST(PdfEngineReader, HybridStreamEntriesTakeWhatTheTableMarksFree) {
    HandMadePdf p = onePage();
    p.add(6, "(six, older)");
    p.section("<< /Size 9 /Root 1 0 R >>");
    p.add(5, "(five, in the stream)");
    const size_t five = p.offsets[5];
    p.pending.pop_back();
    const size_t streamAt = p.file.size();
    p.add(9, xrefStream({{5, 1, static_cast<uint32_t>(five), 0},
                         {7, 2, 12, 0},
                         {9, 1, static_cast<uint32_t>(streamAt), 0}},
                        10));
    p.pending.pop_back();
    p.section("<< /Size 10 /Root 1 0 R /XRefStm " + std::to_string(streamAt) + " >>", {5, 6, 7});
    PdfEngine e(p.file);
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    EXPECT_EQ(writeText(e.getObject(5)), "(five, in the stream)");
    EXPECT_EQ(e.getObject(6), nullptr);
    EXPECT_EQ(e.getCompressedObjectCount(), 1);
}

TEST(PdfEngineReader, CrossReferenceStreamsThatCannotBeRead) {
    struct Row {
        const char* what;
        std::string extra;
        const char* failure;
    } rows[] = {
        {"compressed", " /Filter /FlateDecode",
         "PdfEngine::readXrefStream ::: compressed cross-reference streams are not supported"},
        {"compressed, in an array", " /Filter [/FlateDecode]",
         "PdfEngine::readXrefStream ::: compressed cross-reference streams are not supported"},
        {"a width past eight bytes", " /W [1 9 2]",
         "PdfEngine::readXrefSection ::: error while reading XrefStream"},
        {"/Index of odd length", " /Index [0 1 2]",
         "PdfEngine::readXrefSection ::: error while reading XrefStream"},
        {"/Index past the limit", " /Index [8388608 1]",
         "PdfEngine::readXrefSection ::: error while reading XrefStream"},
        {"/Prev outside the file", " /Prev 99999999",
         "PdfEngine::readXrefSection ::: error while reading XrefStream"},
        // The object of the number left out would be missing from the new file.
        {"/Index naming more entries than the data holds", " /Index [5 2]",
         "PdfEngine::readXrefSection ::: error while reading XrefStream"},
    };
    for (const Row& r : rows) {
        HandMadePdf p = onePage();
        const size_t streamAt = p.file.size();
        // A later /W or /Index replaces the first: the dictionary keeps the last of a key.
        p.add(9, xrefStream({{5, 1, 9, 0}}, 10, r.extra));
        p.pending.pop_back();
        p.section("<< /Size 10 /Root 1 0 R /XRefStm " + std::to_string(streamAt) + " >>");
        EXPECT_EQ(failureOf(p.file), r.failure) << r.what;
    }
    // A /Length that does not end at endstream: short, the last entries would be lost; long,
    // the bytes after the data would be read as entries.
    for (const char* length : {"/Length 3>>", "/Length 9>>"}) {
        HandMadePdf p = onePage();
        const size_t streamAt = p.file.size();
        std::string body = xrefStream({{5, 1, 9, 0}}, 10);
        body.replace(body.find("/Length 7>>"), 11, length);
        p.add(9, body);
        p.pending.pop_back();
        p.section("<< /Size 10 /Root 1 0 R /XRefStm " + std::to_string(streamAt) + " >>");
        EXPECT_EQ(failureOf(p.file),
                  "PdfEngine::readXrefSection ::: error while reading XrefStream")
            << length;
    }
}

// The same bytes read from a file, through the tokenizer's window, and from memory give the
// same objects; a stream larger than the window comes back whole.
TEST(PdfEngineReader, FileReadsAsMemory) {
    std::string large;
    for (int i = 0; large.size() < 300 * 1024; ++i)
        large += std::to_string(i) + " 0 m\n";
    HandMadePdf p = onePage(large);
    for (int k = 5; k < 60; ++k)
        p.add(k, "<< /N " + std::to_string(k) + " /A [1 2 (x)] >>");
    p.section("<< /Size 60 /Root 1 0 R >>");
    TempDir dir;
    const std::string path = dir.write("large.pdf", p.file);
    RegularFile::Stage stage;
    int error = 0;
    PdfEngine fromFile(RegularFileReader::open(path, stage, error));
    PdfEngine fromMemory(p.file);
    ASSERT_EQ(fromFile.readDocument(), 0) << fromFile.getReadFailure();
    ASSERT_EQ(fromMemory.readDocument(), 0);
    for (int32_t k = 1; k < 60; ++k)
        EXPECT_EQ(writeText(fromFile.getObject(k)), writeText(fromMemory.getObject(k))) << k;
    EXPECT_EQ(streamData(fromFile, 4), large);
}

// A source cut short after it was read fails the rewrite when a stream's data is gone: the
// new file, half written, is not left at its name, and a file that stood there stays.
TEST(PdfEngineReader, RewriteOfASourceCutShortLeavesNoFile) {
    std::string large;
    while (large.size() < 200 * 1024)
        large += "0 0 m 10 10 l S\n";
    HandMadePdf p = onePage(large);
    p.section("<< /Size 5 /Root 1 0 R >>");
    for (bool existing : {false, true}) {
        TempDir dir;
        const std::string source = dir.write("in.pdf", p.file);
        const std::string target = (dir.path() / "new.pdf").string();
        if (existing)
            dir.write("new.pdf", "an earlier file");
        RegularFile::Stage stage;
        int error = 0;
        PdfEngine e(RegularFileReader::open(source, stage, error));
        ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
        std::filesystem::resize_file(source, 1000);
        EXPECT_NE(e.writeDocument(utf8ToWide(target)), "");
        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.insert(entry.path().filename().string());
        const std::set<std::string> expected =
            existing ? std::set<std::string>{"in.pdf", "new.pdf"} : std::set<std::string>{"in.pdf"};
        EXPECT_EQ(left, expected);
        if (existing) {
            std::ifstream f(target, std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            EXPECT_EQ(ss.str(), "an earlier file");
        }
    }
}

TEST(PdfEngineReader, ObjectHeaders) {
    auto header = PdfEngine::parseObjectHeader("12 0 obj");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->first, 12);
    EXPECT_EQ(header->second, 0);
    for (const char* text : {"12 obj", "12 0 R", "", "obj", "12 0 (obj"})
        EXPECT_EQ(PdfEngine::parseObjectHeader(text), nullptr) << text;
}

TEST(PdfEngineReader, WriteStringToFile) {
    TempDir dir;
    const std::string path = (dir.path() / "out.bin").string();
    EXPECT_EQ(PdfEngine::writeStringToFile(std::string("a\0b", 3), utf8ToWide(path)), 0);
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), std::string("a\0b", 3));
    EXPECT_EQ(PdfEngine::writeStringToFile("x", utf8ToWide((dir.path() / "no/dir").string())), 1);
}

// The fuzz target's seeds: the documents read whole, the others fail with a message text, and
// a file reads as its bytes in memory.
TEST(PdfEngineReader, FuzzSeedCorpusReplays) {
    const char* source = std::getenv("QEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::set<std::string> whole = {
        "single.pdf",           "two_level_tree.pdf",     "incremental_update.pdf",
        "hybrid.pdf",           "img2pdf_linearized.pdf", "encrypted_rc4.pdf",
        "shared_resources.pdf", "hybrid_hidden_free.pdf"};
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(source) / "fuzz" / "corpus" / "pdf_reader")) {
        const std::string name = entry.path().filename().string();
        std::ifstream f(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        PdfEngine memory(ss.str());
        const int32_t result = memory.readDocument();
        EXPECT_EQ(result == 0, whole.count(name) == 1) << name;
        EXPECT_EQ(result == 0, memory.getReadFailure() == nullptr) << name;
        RegularFile::Stage stage;
        int error = 0;
        PdfEngine fromFile(RegularFileReader::open(entry.path().string(), stage, error));
        EXPECT_EQ(fromFile.readDocument(), result) << name;
        ++files;
    }
    EXPECT_GT(files, whole.size());
}
