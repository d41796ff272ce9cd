// Font streams and the end of the document: a stand-in font writes real font files from
// Debian's packages (DejaVu Sans as a TrueType FontFile2, Nimbus Sans as a Type 1 FontFile
// in its three parts) through StreamFont, the document's font records have them written when
// it ends, and qpdf, poppler and Ghostscript read the result.
#include "pdf/font/StreamFont.h"

#include "pdf/font/PdfDocFontInfo.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "util/StringUtil.h"

#include "RunTool.h"
#include "StandInFont.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Absolute paths of the Debian packages. A test that embeds or compares these files needs both
// packages installed, because readBytes reports a missing file only as an empty string.
const char* const dejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const nimbusPath = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// Binary mode keeps the bytes unchanged, which the byte-for-byte comparisons below depend on. A
// file that cannot be opened gives an empty string, not an exception.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Serialises one element into memory with a null second argument, so dictionaries can be checked
// without creating a document.
std::string written(const PdfElem& e) {
    std::string out;
    e.write(&out, nullptr);
    return out;
}

// The three parts of a Type 1 font file: the clear text up to "eexec" and its line end, the
// encrypted part, and the trailer of zeros and "cleartomark".
std::vector<int32_t> type1Lengths(const std::string& file) {
    // The first "eexec" ends the clear text. A file without this marker, or without "cleartomark"
    // further down, yields an empty list, and a StreamFont given an empty list writes no /Length
    // keys.
    size_t clear = file.find("eexec");
    if (clear == std::string::npos)
        return {};
    // Five is the length of "eexec". The line end after it still counts as clear text, so the loop
    // moves the boundary past each CR and LF.
    clear += 5;
    while (clear < file.size() && (file[clear] == '\r' || file[clear] == '\n'))
        ++clear;
    // Searching from the end finds the closing marker even if the same letters occur earlier in
    // the file.
    size_t trailer = file.rfind("cleartomark");
    if (trailer == std::string::npos)
        return {};
    // Moves back over the zeros and line ends in front of "cleartomark". Stopping at clear keeps
    // the middle length from becoming negative.
    while (trailer > clear &&
           (file[trailer - 1] == '0' || file[trailer - 1] == '\r' || file[trailer - 1] == '\n'))
        --trailer;
    // The three lengths add up to the file size. With clear at 1000, trailer at 31000 and a file
    // of 31532 bytes, the result is 1000, 30000 and 532.
    return {static_cast<int32_t>(clear), static_cast<int32_t>(trailer - clear),
            static_cast<int32_t>(file.size() - trailer)};
}

// A writer that embeds the font file whole as a simple font: font dictionary under the
// record's reference, descriptor, and the file as FontFile2 (TrueType) or FontFile (Type 1).
std::function<int32_t(PdfEngine&, PdfEngineRef&, PdfFontUse&)>
simpleFontWriter(const std::string& baseFont, bool trueType, const std::string& file) {
    // The capture is by value because the lambda runs when the document ends, long after the
    // caller's temporary strings are gone. Each writer therefore carries its own copy of the font
    // file.
    return [=](PdfEngine& doc, PdfEngineRef& ref, PdfFontUse& use) {
        // A TrueType file has a single length, that of the whole file, while a Type 1 file needs
        // all three parts.
        std::unique_ptr<StreamFont> stream =
            trueType ? std::make_unique<StreamFont>(
                           file, std::vector<int32_t>{static_cast<int32_t>(file.size())})
                     : std::make_unique<StreamFont>(file, type1Lengths(file));
        // Objects are built from the inside out: the descriptor needs the stream's reference, and
        // the font dictionary needs the descriptor's.
        std::unique_ptr<PdfEngineRef> fileRef = doc.addObject(std::move(stream));

        auto descriptor = std::make_unique<PdfFrame>(PdfIdentifier("FontDescriptor", true));
        descriptor->set(PdfIdentifier("FontName", true),
                        std::make_unique<PdfIdentifier>(baseFont, true));
        // In PDF, flag value 32 marks a nonsymbolic font, which fits the WinAnsiEncoding set
        // below. The flags and metrics here are fixed and shared by both fonts, so they are not
        // exact for either.
        descriptor->set(PdfIdentifier("Flags", true), std::make_unique<PdfNumber>(int32_t(32)));
        descriptor->set(PdfIdentifier("FontBBox", true),
                        std::make_unique<PdfArr>(std::vector<int32_t>{-1021, -463, 1794, 1232}));
        descriptor->set(PdfIdentifier("ItalicAngle", true),
                        std::make_unique<PdfNumber>(int32_t(0)));
        descriptor->set(PdfIdentifier("Ascent", true), std::make_unique<PdfNumber>(int32_t(928)));
        descriptor->set(PdfIdentifier("Descent", true), std::make_unique<PdfNumber>(int32_t(-236)));
        descriptor->set(PdfIdentifier("CapHeight", true),
                        std::make_unique<PdfNumber>(int32_t(729)));
        descriptor->set(PdfIdentifier("StemV", true), std::make_unique<PdfNumber>(int32_t(80)));
        // The key has to match the kind of font program, and fontFileOf later looks the stream up
        // by this same key. The move leaves fileRef null.
        descriptor->set(trueType ? PdfNames::FontFile2 : PdfNames::FontFile, std::move(fileRef));

        auto font = std::make_unique<PdfFrame>(PdfNames::Font);
        font->set(PdfNames::Subtype,
                  std::make_unique<PdfIdentifier>(trueType ? PdfNames::TrueType : PdfNames::Type1));
        font->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>(baseFont, true));
        font->set(PdfIdentifier("FirstChar", true), std::make_unique<PdfNumber>(use.firstCode));
        font->set(PdfIdentifier("LastChar", true), std::make_unique<PdfNumber>(use.lastCode));
        // PDF expects one width per code from FirstChar to LastChar, both included. Codes 32 to
        // 117 give 117 - 32 + 1 = 86 entries, each 600.
        font->set(PdfIdentifier("Widths", true),
                  std::make_unique<PdfArr>(std::vector<int32_t>(
                      static_cast<size_t>(use.lastCode - use.firstCode + 1), 600)));
        font->set(PdfIdentifier("Encoding", true),
                  std::make_unique<PdfIdentifier>("WinAnsiEncoding", true));
        font->set(PdfIdentifier("FontDescriptor", true), doc.addObject(std::move(descriptor)));
        // The dictionary goes under the reference reserved when the record was made, not under a
        // new number, because page content written earlier already points to it.
        doc.setObject(std::move(font), &ref);
        return ref.getObjectNumber();
    };
}

// A document font record of a stand-in simple font that writes itself with the writer.
PdfDocFontInfo* addFont(PdfEngine& e, const std::string& resourceName,
                        std::shared_ptr<StandInFont> font) {
    // The reference must come from the same engine that takes the record. The engine owns the
    // record afterwards, so the returned pointer is borrowed. The cast holds because the object
    // was created as a PdfDocFontInfo just above.
    auto record = std::make_unique<PdfDocFontInfo>(
        std::make_unique<PdfIdentifier>(resourceName, true), e.newReference(), std::move(font));
    return static_cast<PdfDocFontInfo*>(e.addFontRecord(std::move(record)));
}

// The font is returned in a shared pointer because its record keeps a share of it, while the test
// keeps another to read writeCalls after the engine is gone.
std::shared_ptr<StandInFont> winAnsiFont(int32_t kind) {
    auto font = std::make_shared<StandInFont>(kind, "1252");
    font->setFontSpecific(false);
    font->build();
    return font;
}

// Converting the text also notes its codes as used in the record. Those codes set the range that
// the font's writer receives at the end of the document, so text has to be shown before
// endDocument.
void showLine(PdfEngine& e, PdfDocFontInfo& record, const std::u16string& text, int32_t y) {
    std::vector<unsigned char> codes;
    record.charsToBytes(text, codes);
    // The reference is cloned because the record keeps its own. The name's text starts with a
    // slash, so substr(1) turns "/F1" into "F1".
    e.addTextPage2(std::string(codes.begin(), codes.end()), record.getRef()->clone(),
                   record.getName()->getText().substr(1), 72, y, 24);
}

// Builds a complete document in its constructor and keeps what the tests inspect afterwards: the
// file, the shared fonts with their recorded calls, and the object numbers. The temporary
// directory is a member so that the file outlasts the constructor while external tools read it.
struct TwoFontDocument {
    TempDir dir;
    std::string path;
    std::shared_ptr<StandInFont> sans, nimbus;
    int32_t sansRef = 0, nimbusRef = 0;
    bool ended = false;

    explicit TwoFontDocument(bool encrypted) {
        path = (dir.path() / "fonts.pdf").string();
        PdfEngine e;
        e.newDocument();
        // Encryption is set before the document begins, because output is streamed from that point
        // on.
        if (encrypted)
            e.setEncryption(5, {}, {}, std::string("user"), std::string("owner"));
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow. Tests therefore check ended themselves.
        EXPECT_TRUE(e.beginDocument(utf8ToWide(path)));
        sans = winAnsiFont(PdfBaseFont::kindTrueType);
        sans->writer = simpleFontWriter("DejaVuSans", true, readBytes(dejaVuPath));
        nimbus = winAnsiFont(PdfBaseFont::kindType1);
        nimbus->writer = simpleFontWriter("NimbusSans-Regular", false, readBytes(nimbusPath));
        PdfDocFontInfo* a = addFont(e, "F1", sans);
        PdfDocFontInfo* b = addFont(e, "F0", nimbus);
        // The numbers are copied out because the records belong to the engine, which is destroyed
        // when the constructor ends.
        sansRef = a->getRef()->getObjectNumber();
        nimbusRef = b->getRef()->getObjectNumber();
        // The text is flushed while the fonts have nothing but reserved numbers. The pages thus
        // refer forward to objects that endDocument writes.
        showLine(e, *a, u"Fonts of DejaVu", 700);
        EXPECT_TRUE(e.flushObjects());
        showLine(e, *b, u"and Nimbus \u00e9t\u00e9", 700);
        EXPECT_TRUE(e.flushObjects());
        ended = e.endDocument();
        e.releaseObjects();
    }
};

// The object number of the FontFile stream under a font, from qpdf's view of the file.
int32_t fontFileOf(const std::string& path, int32_t fontRef, const char* key,
                   const std::string& password = "") {
    // Follows the chain from font to descriptor to stream with one qpdf call per step. It returns
    // 0 if a key is missing, and callers test for a number above 0.
    const std::string pw = password.empty() ? "" : " --password=" + password;
    const ToolResult font =
        runTool("qpdf" + pw + " --show-object=" + std::to_string(fontRef) + " " + shellQuote(path));
    const size_t at = font.output.find("/FontDescriptor ");
    if (at == std::string::npos)
        return 0;
    // Sixteen is the length of "/FontDescriptor " with its slash and blank. For "/FontDescriptor
    // 12 0 R", atoi starts at "12" and stops at the next blank.
    const int32_t descriptor = std::atoi(font.output.c_str() + at + 16);
    const ToolResult desc = runTool("qpdf" + pw + " --show-object=" + std::to_string(descriptor) +
                                    " " + shellQuote(path));
    // The blank after the key matters: without it, a search for FontFile would also match
    // /FontFile2.
    const size_t k = desc.output.find(std::string("/") + key + " ");
    if (k == std::string::npos)
        return 0;
    return std::atoi(desc.output.c_str() + k + std::strlen(key) + 2);
}

} // namespace

TEST(StreamFont, LengthsOfTheParts) {
    const std::string data(3000, 'x');
    StreamFont font(data, std::vector<int32_t>{1000, 200, 0});
    // Cutting at "stream" leaves the dictionary alone, so compressed data cannot match by
    // accident.
    const std::string dict = written(font).substr(0, written(font).find("stream"));
    // A part of length 0 still gets its key.
    EXPECT_NE(dict.find("/Length1 1000/Length2 200/Length3 0"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/Filter/FlateDecode"), std::string::npos) << dict;
    EXPECT_TRUE(font.isZipped());
    // Subtracting 1 makes a size of 0 a huge value in the unsigned comparison, so the check passes
    // for sizes 1 to 3000 and fails for an empty stream.
    EXPECT_LT(font.getRawSize() - 1, data.size());
    EXPECT_EQ(dict.find("/Subtype"), std::string::npos);

    StreamFont none(data, std::vector<int32_t>{});
    EXPECT_EQ(written(none).find("/Length1"), std::string::npos);
    // A copy is a font stream of its own.
    std::unique_ptr<PdfElem> copy = font.clone();
    // clone returns the base type, so the cast checks that the copy is still a StreamFont and not
    // a plain stream.
    EXPECT_NE(dynamic_cast<StreamFont*>(copy.get()), nullptr);
    EXPECT_EQ(written(*copy), written(font));
}

TEST(StreamFont, Subtype) {
    StreamFont cff("CFF data", "Type1C");
    const std::string text = written(cff);
    EXPECT_NE(text.find("/Subtype/Type1C"), std::string::npos) << text;
    EXPECT_NE(text.find("/Filter/FlateDecode"), std::string::npos);
    StreamFont bare("CFF data", std::string());
    EXPECT_EQ(written(bare).find("/Subtype"), std::string::npos);
    // A subtype that is no PDF name fails with the stream's message.
    try {
        // All 200 characters are plain letters, so it is the length that makes the name
        // unacceptable. Reaching the next line means that nothing was thrown.
        StreamFont bad("x", std::string(200, 'a'));
        ADD_FAILURE() << "no failure";
    } catch (const char* message) {
        EXPECT_STREQ(message, "StreamFont::StreamFont ::: Error while constructing "
                              "StreamFont(string charSeq, string subType)");
    }
}

TEST(FontStreams, DocumentEndWritesEveryRegisteredFont) {
    TwoFontDocument doc(false);
    ASSERT_TRUE(doc.ended);
    const ToolResult check = runTool("qpdf --check " + shellQuote(doc.path));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos)
        << check.output;

    // Both fonts, embedded, of their kinds.
    const ToolResult fonts = runTool("pdffonts " + shellQuote(doc.path));
    EXPECT_EQ(fonts.status, 0) << fonts.output;
    // The match includes pdffonts' column spacing. The last three columns mean embedded, not a
    // subset, and no ToUnicode map.
    EXPECT_NE(fonts.output.find("DejaVuSans                           TrueType          WinAnsi "
                                "         yes no  no "),
              std::string::npos)
        << fonts.output;
    EXPECT_NE(fonts.output.find("NimbusSans-Regular                   Type 1            WinAnsi "
                                "         yes no  no "),
              std::string::npos)
        << fonts.output;
    const ToolResult text = runTool("pdftotext -enc UTF-8 " + shellQuote(doc.path) + " -");
    EXPECT_NE(text.output.find("Fonts of DejaVu"), std::string::npos) << text.output;
    // The bytes C3 A9 are the UTF-8 form of é, which the page holds as the single code E9.
    EXPECT_NE(text.output.find("and Nimbus \xC3\xA9t\xC3\xA9"), std::string::npos) << text.output;

    // The written codes are the used ones of each record.
    ASSERT_EQ(doc.sans->writeCalls.size(), 1u);
    // In "Fonts of DejaVu" the lowest code is the blank and the highest is "u". The é of the other
    // text gives E9, its code in Windows-1252.
    EXPECT_EQ(doc.sans->writeCalls[0].firstCode, ' ');
    EXPECT_EQ(doc.sans->writeCalls[0].lastCode, 'u');
    EXPECT_EQ(doc.nimbus->writeCalls[0].lastCode, 0xE9);

    // The font files come back byte for byte through Flate, with their part lengths.
    const int32_t ttf = fontFileOf(doc.path, doc.sansRef, "FontFile2");
    const int32_t t1 = fontFileOf(doc.path, doc.nimbusRef, "FontFile");
    ASSERT_GT(ttf, 0);
    ASSERT_GT(t1, 0);
    const std::string nimbus = readBytes(nimbusPath);
    const std::vector<int32_t> parts = type1Lengths(nimbus);
    ASSERT_EQ(parts.size(), 3u);
    const ToolResult t1Dict =
        runTool("qpdf --show-object=" + std::to_string(t1) + " " + shellQuote(doc.path));
    // qpdf prints a blank between entries, unlike the library's own output checked in
    // LengthsOfTheParts.
    EXPECT_NE(t1Dict.output.find("/Length1 " + std::to_string(parts[0]) + " /Length2 " +
                                 std::to_string(parts[1]) + " /Length3 " +
                                 std::to_string(parts[2])),
              std::string::npos)
        << t1Dict.output;
    for (const auto& [number, file] : {std::pair{ttf, readBytes(dejaVuPath)}, {t1, nimbus}}) {
        // qpdf undoes the Flate filter here, so the result should equal the file on disk.
        // Comparing inside EXPECT_TRUE keeps a failure from printing a whole binary font.
        const ToolResult data = runTool("qpdf --show-object=" + std::to_string(number) +
                                        " --filtered-stream-data " + shellQuote(doc.path));
        EXPECT_EQ(data.output.size(), file.size());
        EXPECT_TRUE(data.output == file) << number;
    }

    // Ghostscript draws both fonts without a complaint.
    const ToolResult gs =
        runTool("gs -q -dNOPAUSE -dBATCH -sDEVICE=nullpage " + shellQuote(doc.path));
    // The nullpage device interprets the pages without producing an image, and -q drops the
    // banner, so any output left is a message about the file.
    EXPECT_EQ(gs.status, 0) << gs.output;
    EXPECT_EQ(gs.output, "");
}

TEST(FontStreams, EncryptedDocumentReadsBackWithThePassword) {
    TwoFontDocument doc(true);
    ASSERT_TRUE(doc.ended);
    const ToolResult check = runTool("qpdf --check --password=user " + shellQuote(doc.path));
    EXPECT_EQ(check.status, 0) << check.output;
    const ToolResult text =
        runTool("pdftotext -upw user -enc UTF-8 " + shellQuote(doc.path) + " -");
    EXPECT_NE(text.output.find("Fonts of DejaVu"), std::string::npos) << text.output;
    // Reading the keys and then the stream with the password shows that the font data, written
    // last, was encrypted consistently with the rest.
    const int32_t ttf = fontFileOf(doc.path, doc.sansRef, "FontFile2", "user");
    ASSERT_GT(ttf, 0);
    const ToolResult data = runTool("qpdf --password=user --show-object=" + std::to_string(ttf) +
                                    " --filtered-stream-data " + shellQuote(doc.path));
    EXPECT_TRUE(data.output == readBytes(dejaVuPath));
}

TEST(FontStreams, RecordsAreWrittenInTheOrderTheyWereAdded) {
    // Resource names sort the other way round: the order is the document's, so the numbers
    // of the fonts' objects do not change from run to run.
    PdfEngine e;
    e.newDocument();
    TempDir dir;
    ASSERT_TRUE(e.beginDocument(utf8ToWide((dir.path() / "order.pdf").string())));
    std::vector<std::string> order;
    std::vector<std::shared_ptr<StandInFont>> fonts;
    for (const char* name : {"F9", "F10", "F1", "F0"}) {
        auto font = winAnsiFont(PdfBaseFont::kindTrueType);
        // name is captured by value because the loop variable changes, and order by reference
        // because it collects the calls made during endDocument. Storing a bare dictionary gives
        // each reserved number an object.
        font->writer = [&order, name](PdfEngine& doc, PdfEngineRef& ref, PdfFontUse&) {
            order.push_back(name);
            doc.setObject(std::make_unique<PdfFrame>(PdfNames::Font), &ref);
            return 0;
        };
        fonts.push_back(font);
        addFont(e, name, font);
    }
    ASSERT_TRUE(e.endDocument());
    EXPECT_EQ(order, (std::vector<std::string>{"F9", "F10", "F1", "F0"}));
}

TEST(FontStreams, SubsettingAtTheEnd) {
    // The streamed writer subsets every font, unless the document is PDF/A; the whole-document
    // writer keeps each record's own choice outside PDF/A.
    struct Case {
        bool pdfa;
        bool streamed;
        bool recordSubset;
        bool expected;
    };
    // In the first row the streamed writer subsets although the record says no; in the second,
    // PDF/A overrides a record that says yes. The third and fourth rows differ in the record's
    // choice alone, and the result follows it.
    const Case cases[] = {
        {false, true, false, true}, {true, true, true, false},  {false, false, false, false},
        {false, false, true, true}, {true, false, true, false},
    };
    for (const Case& c : cases) {
        // The trace names a failing row by its three inputs: the first one reads "010".
        SCOPED_TRACE(std::to_string(c.pdfa) + std::to_string(c.streamed) +
                     std::to_string(c.recordSubset));
        TempDir dir;
        PdfEngine e;
        e.newDocument();
        if (c.pdfa)
            e.setConformanceA();
        auto font = winAnsiFont(PdfBaseFont::kindTrueType);
        PdfDocFontInfo* record = addFont(e, "F0", font);
        record->setSubset(c.recordSubset);
        const std::u16string path = utf8ToWide((dir.path() / "s.pdf").string());
        if (c.streamed) {
            ASSERT_TRUE(e.beginDocument(path));
            EXPECT_TRUE(e.endDocument());
        } else {
            // An empty string means success; writeDocument returns a message on failure.
            EXPECT_EQ(e.writeDocument(path), "");
            // A second pass does not write the fonts again.
            EXPECT_EQ(e.writeDocument(path), "");
        }
        // For the whole-document cases this count covers both passes, so a second write of the
        // font would make it 2.
        ASSERT_EQ(font->writeCalls.size(), 1u);
        EXPECT_EQ(font->writeCalls[0].subsetArgument, c.expected);
        EXPECT_EQ(font->writeCalls[0].fontSubset, c.expected);
    }
}

TEST(FontStreams, FontThatCannotBeWrittenFailsTheDocument) {
    TempDir dir;
    const std::string path = (dir.path() / "failed.pdf").string();
    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(utf8ToWide(path)));
    auto good = winAnsiFont(PdfBaseFont::kindTrueType);
    good->writer = simpleFontWriter("DejaVuSans", true, readBytes(dejaVuPath));
    auto bad = winAnsiFont(PdfBaseFont::kindTrueType);
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit the writer's signature.
    bad->writer = [](PdfEngine&, PdfEngineRef&, PdfFontUse&) -> int32_t { throw "EOF"; };
    // Records are written in the order they were added, so the good font is written before the bad
    // one throws. The failure then comes with part of the file already out.
    PdfDocFontInfo* shown = addFont(e, "F0", good);
    addFont(e, "F1", bad);
    showLine(e, *shown, u"never finished", 700);
    ASSERT_TRUE(e.flushObjects());
    // The text thrown by the writer does not escape: endDocument turns it into false.
    EXPECT_FALSE(e.endDocument());
    // No cross-reference table: no reader takes the file for a whole document.
    const std::string data = readBytes(path);
    // This search also covers "startxref", which contains the same letters.
    EXPECT_EQ(data.find("xref"), std::string::npos);
    EXPECT_EQ(data.find("%%EOF"), std::string::npos);
    EXPECT_NE(runTool("qpdf --check " + shellQuote(path)).status, 0);

    // The whole-document writer reports it too.
    PdfEngine w;
    // A fresh engine keeps the failed document's state out of this check.
    w.newDocument();
    auto broken = winAnsiFont(PdfBaseFont::kindTrueType);
    broken->writer = bad->writer;
    addFont(w, "F0", broken);
    // Any non-empty result counts as a failure report; the wording is left open.
    EXPECT_NE(w.writeDocument(utf8ToWide((dir.path() / "whole.pdf").string())), "");
}
