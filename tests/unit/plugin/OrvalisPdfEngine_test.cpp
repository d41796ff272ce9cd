/*
 * Drives the facade through whole document lives on real files: open, add pages, set information,
 * then close or discard, and separately encrypt a finished file. Each test checks the numeric
 * result of a step, the last failure text, and what is left on disk, often with qpdf as an
 * independent reader. Success is not one number: opening, adding a page, closing and discarding
 * give 1, while the setters and the encryption of an existing file give 0. Failures also differ by
 * cause, so the exact codes matter. Steps run in order on one facade, which keeps the engine, the
 * page counts and the last failure between calls.
 */
#include "plugin/OrvalisPdfEngine.h"

#include "RunTool.h"
#include "ScanFixtures.h"
#include "TempDir.h"
#include "pdf/document/PdfEngine.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

namespace {

// The facade takes paths as UTF-16, so the path's bytes are read as UTF-8 and widened.
std::u16string wide(const std::filesystem::path& p) {
    return utf8ToWide(p.string());
}

// The page image for tests where the image itself must not be the cause of a failure: with it, any
// other result comes from the state of the document or its destination.
std::filesystem::path jpegScan() {
    return fixtures::render("jpeg", 50, 413, 584);
}

} // namespace

// Print and change levels are separate scales, 0 to 2 and 0 to 4. The change levels are not
// cumulative: 1 gives only assemble, 2 only fill in and 3 only annotate, while 4 adds modify to
// these three.
TEST(OrvalisPdfEngine, PermissionLevelsBecomeFlags) {
    // Flags of the engine's permission value: print 0x4, modify 0x8, copy 0x10, annotate 0x20,
    // fill in 0x100, extract 0x200, assemble 0x400, print in high quality 0x800.
    struct Row {
        int32_t print, changes;
        bool copy, accessibility;
        // For the first row print 2 gives 0x804, changes 4 gives 0x528 and copy gives 0x210,
        // together 0xD3C with no bit shared. Extract comes from either copy or accessibility, as
        // the two rows with one of them show.
        int32_t expected;
    } rows[] = {
        {2, 4, true, false, 0x4 | 0x800 | 0x8 | 0x400 | 0x10 | 0x200 | 0x20 | 0x100},
        {0, 0, false, false, 0},
        {1, 0, false, false, 0x4},
        {2, 0, false, false, 0x4 | 0x800},
        {0, 1, false, false, 0x400},
        {0, 2, false, false, 0x100},
        {0, 3, false, false, 0x20},
        {0, 0, false, true, 0x200},
        {0, 0, true, false, 0x10 | 0x200},
        {3, 5, false, false, 0}, // levels out of range set nothing
        {-1, -1, false, false, 0},
    };
    for (const Row& r : rows) {
        // A new facade for each row, so no flag carries over from the row before. It has an engine
        // before any document is opened, which is why the call below gives 0 and getEngine can be
        // dereferenced.
        OrvalisPdfEngine facade;
        EXPECT_EQ(facade.setPermissions(r.print, r.changes, r.copy, r.accessibility), 0);
        EXPECT_EQ(facade.getEngine()->getPermissions(), r.expected)
            << r.print << " " << r.changes << " " << r.copy << " " << r.accessibility;
    }
}

TEST(OrvalisPdfEngine, DocumentInformationHasAllKeysInOrder) {
    TempDir dir;
    const auto pdf = dir.path() / "info.pdf";
    OrvalisPdfEngine facade;
    ASSERT_EQ(facade.openDocument(wide(pdf)), 1);
    ASSERT_EQ(facade.addImagePage(wide(jpegScan()), 0, 0), 1);
    // Set after the page and before the close, the last moment at which the document still takes
    // its information.
    EXPECT_EQ(facade.setDocumentInfo(u"", u"", u"", u"", u"Orvalis"), 0);
    EXPECT_EQ(facade.closeDocument(), 1);
    // Closing releases the engine, so a pointer taken from getEngine earlier must not be used
    // after this point.
    EXPECT_EQ(facade.getEngine(), nullptr);

    const std::string data = fixtures::readFile(pdf);
    // A text without characters is still written, as the two bytes of the UTF-16 byte order mark
    // between brackets; the key is not left out.
    const std::string empty = "(\xFE\xFF)";
    // The search resumes behind the previous hit, so a key that is present but stands earlier than
    // its predecessor is not found and the test fails.
    size_t at = 0;
    // Texts with letters need an explicit length, because UTF-16 puts a zero byte before each
    // Latin letter and a plain literal would end there. For the creator, 9 bytes of key and
    // bracket, 2 of the mark and 14 for seven letters make 25.
    for (const std::string& key :
         {"/Title" + empty, "/Author" + empty, "/Subject" + empty, "/Keywords" + empty,
          std::string("/Creator(\xFE\xFF\0O\0r\0v\0a\0l\0i\0s)", 25), std::string("/CreationDate"),
          std::string("/ModDate"), std::string("/Producer(\xFE\xFF\0l\0u\0m", 17)}) {
        const size_t found = data.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found + key.size();
    }
    const ToolResult check = runTool("qpdf --check " + shellQuote(pdf.string()));
    EXPECT_EQ(check.status, 0) << check.output;
}

// A failed open is not the same state as no document: pages and the close then give 0, where a
// closed facade gives 4.
TEST(OrvalisPdfEngine, UnwritableDestinationMakesEveryDocumentStepFail) {
    TempDir dir;
    OrvalisPdfEngine facade;
    // The parent folder does not exist, and opening does not create it.
    EXPECT_EQ(facade.openDocument(wide(dir.path() / "missing" / "x.pdf")), 0);
    EXPECT_EQ(facade.addImagePage(wide(jpegScan()), 0, 0), 0);
    EXPECT_EQ(facade.getLastFailure(),
              "OrvalisPdfEngine::addImagePage ::: the page cannot be written to the file");
    EXPECT_EQ(facade.addImagePageSized(wide(jpegScan()), 0, 0, 300, 400), 0);
    EXPECT_EQ(facade.getLastFailure(),
              "OrvalisPdfEngine::addImagePageSized ::: the page cannot be written to the file");
    EXPECT_EQ(facade.getPagesWritten(), 0);
    EXPECT_EQ(facade.closeDocument(), 0);
    // Nothing was written: nothing to remove.
    EXPECT_EQ(facade.discardDocument(), 3);
}

// Opening a FIFO for writing normally blocks until a reader comes. Nobody reads here, so a
// blocking open would show as a test that hangs, not as a failed expectation.
TEST(OrvalisPdfEngine, FifoDestinationFailsWithoutWaitingForAReader) {
    TempDir dir;
    const auto fifo = dir.path() / "pipe.pdf";
    ASSERT_EQ(runTool("mkfifo " + shellQuote(fifo.string())).status, 0);
    OrvalisPdfEngine facade;
    EXPECT_EQ(facade.openDocument(wide(fifo)), 0);
    EXPECT_EQ(facade.closeDocument(), 0);
    EXPECT_EQ(facade.discardDocument(), 3);
    // Discarding must leave the pipe in place, since the facade did not make it.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(OrvalisPdfEngine, ImageThatCannotBeReadLeavesTheDocumentUsable) {
    TempDir dir;
    const auto pdf = dir.path() / "gap.pdf";
    // The length is given because the bytes contain zeros, at which a plain literal would be cut.
    // The file can be opened, so the failure comes from its format and not from its path.
    const std::string gif = dir.write("x.gif", std::string("GIF89a\1\0\1\0\0\0\0;", 13));
    OrvalisPdfEngine facade;
    ASSERT_EQ(facade.openDocument(wide(pdf)), 1);
    // Message texts of the image come back as 4, and the page failure keeps them.
    EXPECT_EQ(facade.addImagePage(utf8ToWide(gif), 0, 0), 4);
    EXPECT_EQ(facade.getLastFailure(), "PdfImage::PdfImage ::: image format is unknown");
    // The other way an image can fail: the file is not there at all. The code is again 4, and only
    // the text tells the two apart.
    EXPECT_EQ(facade.addImagePageSized(wide(dir.path() / "none.jpg"), 0, 0, 300, 400), 4);
    EXPECT_EQ(facade.getLastFailure(), "PdfImage::PdfImage ::: Can't open image file");
    EXPECT_EQ(facade.addImagePage(wide(jpegScan()), 0, 0), 1);
    // A page that succeeds clears the text of the failure before it.
    EXPECT_EQ(facade.getLastFailure(), "");
    facade.countRefusedPage();
    // Three add calls and one refused page make 4 asked; only the JPEG was written.
    EXPECT_EQ(facade.getPagesAsked(), 4);
    EXPECT_EQ(facade.getPagesWritten(), 1);
    EXPECT_EQ(facade.setDocumentInfo(u"", u"a", u"s", u"k", u"Orvalis"), 0);
    EXPECT_EQ(facade.closeDocument(), 1);
    // One page in the file shows that the failed images left no blank pages behind.
    const ToolResult pages = runTool("qpdf --show-npages " + shellQuote(pdf.string()));
    EXPECT_EQ(pages.output, "1\n");
}

TEST(OrvalisPdfEngine, StepsWithoutAnOpenDocumentFailWithoutHarm) {
    OrvalisPdfEngine facade;
    TempDir dir;
    ASSERT_EQ(facade.openDocument(wide(dir.path() / "a.pdf")), 1);
    // A document without pages can be closed successfully. From here on the facade has no engine
    // until the next open.
    ASSERT_EQ(facade.closeDocument(), 1);
    EXPECT_EQ(facade.addImagePage(wide(jpegScan()), 0, 0), 4);
    EXPECT_EQ(facade.getLastFailure(), "OrvalisPdfEngine::addImagePage ::: no document is open");
    EXPECT_EQ(facade.addImagePageSized(wide(jpegScan()), 0, 0, 1, 1), 4);
    // The setters report a missing document as 2, the page calls and the close as 4.
    EXPECT_EQ(facade.setDocumentInfo(u"", u"", u"", u"", u""), 2);
    EXPECT_EQ(facade.setPermissions(1, 1, true, true), 2);
    EXPECT_EQ(facade.setEncryption("", "u", "o"), 2);
    EXPECT_EQ(facade.setOutputIntentProfile(u"/nothing.icc"), 2);
    EXPECT_EQ(facade.closeDocument(), 4);
    // Open again: a new document in the same facade, whose pages are counted anew.
    EXPECT_EQ(facade.openDocument(wide(dir.path() / "b.pdf")), 1);
    EXPECT_EQ(facade.getPagesAsked(), 0);
    EXPECT_EQ(facade.getLastFailure(), "");
    EXPECT_EQ(facade.addImagePage(wide(jpegScan()), 0, 0), 1);
    EXPECT_EQ(facade.closeDocument(), 1);
}

TEST(OrvalisPdfEngine, DiscardRemovesOnlyTheFileItWrote) {
    TempDir dir;
    const auto pdf = dir.path() / "gone.pdf";
    OrvalisPdfEngine facade;
    ASSERT_EQ(facade.openDocument(wide(pdf)), 1);
    // Discarding works on a document that is still open; no close is needed first.
    EXPECT_EQ(facade.discardDocument(), 1);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(facade.discardDocument(), 3);

    // A destination that is a folder is never opened, and never removed.
    OrvalisPdfEngine other;
    EXPECT_EQ(other.openDocument(wide(dir.path())), 0);
    EXPECT_EQ(other.discardDocument(), 3);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST(OrvalisPdfEngine, UnfinishedDocumentKeepsWhatWasWritten) {
    TempDir dir;
    const auto pdf = dir.path() / "cut.pdf";
    {
        // The inner block destroys the facade before the file is read, without a close. The
        // destructor lets go of the file but does not finish the document, hence no trailer below.
        OrvalisPdfEngine facade;
        ASSERT_EQ(facade.openDocument(wide(pdf)), 1);
        ASSERT_EQ(facade.addImagePage(wide(jpegScan()), 0, 0), 1);
    }
    const std::string data = fixtures::readFile(pdf);
    // With a start position of 0, rfind can match only at the beginning, so this tests the file's
    // first bytes.
    EXPECT_EQ(data.rfind("%PDF-1.", 0), 0u);
    EXPECT_NE(data.find("/DCTDecode"), std::string::npos);
    EXPECT_EQ(data.find("trailer"), std::string::npos);
}

// The last four characters are cut whatever they are and "Encrypted.pdf" is appended: "/d/abcd"
// keeps only "/d/". An empty result means that no name can be made, as when the part behind the
// last slash has fewer than four characters.
TEST(OrvalisPdfEngine, EncryptedFileNames) {
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"a.pdf", u"aEncrypted.pdf"},
        {u"/d/scan.pdf", u"/d/scanEncrypted.pdf"},
        {u"/d/scan.PDF", u"/d/scanEncrypted.pdf"},
        {u"/d/abcd", u"/d/Encrypted.pdf"},
        {u"/d/abc", u""}, // four characters less would reach into the folder's name
        {u"abc", u""},
        {u"/d/x.pdf/", u""},
        {u"", u""},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(OrvalisPdfEngine::encryptedPathOf(path), expected) << wideToUtf8(path);
}

namespace {

// A small document of the module's own, written in the clear.
std::filesystem::path plainDocument(const std::filesystem::path& pdf) {
    OrvalisPdfEngine facade;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns a path.
    EXPECT_EQ(facade.openDocument(wide(pdf)), 1);
    EXPECT_EQ(facade.addImagePage(wide(jpegScan()), 0, 0), 1);
    EXPECT_EQ(facade.setDocumentInfo(u"", u"Author", u"", u"", u"Orvalis"), 0);
    EXPECT_EQ(facade.closeDocument(), 1);
    return pdf;
}

// Counts the direct entries of a folder, subfolders and links included, so that a leftover
// temporary file shows up as one too many.
size_t filesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++n;
    }
    return n;
}

} // namespace

TEST(OrvalisPdfEngine, EncryptExistingFileWritesTheNewFileBesideIt) {
    TempDir dir;
    const auto source = plainDocument(dir.path() / "scan.pdf");
    const std::string before = fixtures::readFile(source);
    OrvalisPdfEngine facade;
    // A document is open on purpose: encrypting another file replaces the facade's current engine,
    // and the checks below look at what remains of it.
    ASSERT_EQ(facade.openDocument(wide(dir.path() / "open.pdf")), 1);
    ASSERT_EQ(facade.encryptExistingFile(wide(source), "AESV3 (AES256 SHA256)", u"own", u"us"), 0)
        << facade.getLastFailure();
    EXPECT_EQ(facade.getLastFailure(), "");
    // The open document went; the facade has an empty engine again.
    EXPECT_NE(facade.getEngine(), nullptr);
    EXPECT_EQ(facade.getOutputPath(), u"");
    const auto made = dir.path() / "scanEncrypted.pdf";
    EXPECT_EQ(fixtures::readFile(source), before);
    // The owner password is passed before the user password, and either of them must open the new
    // file.
    for (const char* password : {"us", "own"}) {
        const ToolResult check =
            runTool("qpdf --check --password=" + std::string(password) + " " + shellQuote(made));
        EXPECT_EQ(check.status, 0) << check.output;
    }
    // Without this check a file left in the clear might pass the loop above.
    EXPECT_NE(runTool("qpdf --check --password=wrong " + shellQuote(made)).status, 0);
    // Source, new file and the open document's file: nothing else was left.
    EXPECT_EQ(filesIn(dir.path()), 3u);
}

TEST(OrvalisPdfEngine, EncryptExistingFileFailureLeavesNothing) {
    TempDir dir;
    const auto source = plainDocument(dir.path() / "scan.pdf");
    const auto made = dir.path() / "scanEncrypted.pdf";
    {
        OrvalisPdfEngine facade;
        // Makes the encrypted input of the first row below. It also occupies the new name for the
        // rows that use the source, so a failure there could damage an existing file.
        ASSERT_EQ(facade.encryptExistingFile(wide(source), "", u"o", u"u"), 0);
    }
    const std::string encrypted = fixtures::readFile(made);
    struct Row {
        const char* what;
        std::filesystem::path path;
        std::string method;
        std::u16string user;
        // A null pointer means that the text is not fixed here; only its form, origin and reason
        // around " ::: ", is checked.
        const char* failure;
    } rows[] = {
        {"encrypted already", made, "", u"u",
         "OrvalisPdfEngine::encryptExistingFile ::: the file is encrypted already"},
        {"no such file", dir.path() / "none.pdf", "", u"",
         "OrvalisPdfEngine::encryptExistingFile ::: the file cannot be opened"},
        {"a folder", dir.path(), "", u"",
         "OrvalisPdfEngine::encryptExistingFile ::: the file cannot be opened"},
        {"a name too short", dir.path() / "abc", "", u"",
         "OrvalisPdfEngine::encryptExistingFile ::: the file name is too short for the name of "
         "the new file"},
        {"a password SASLprep refuses", source, "AESV3 (AES256 SHA256)", u"a\u0007b", nullptr},
        // "?" in its place would protect the file with a password nobody gave.
        {"an RC4 password outside the ANSI code page", source, "V2 (RC4 MD5)", u"\u5bc6\u7801",
         "OrvalisPdfEngine::encryptExistingFile ::: a password has a character that the ANSI "
         "code page lacks"},
        {"an AES-128 password outside the ANSI code page", source, "AESV2 (AES128 RC4 MD5)",
         u"pa\u0142ka",
         "OrvalisPdfEngine::encryptExistingFile ::: a password has a character that the ANSI "
         "code page lacks"},
    };
    // The short name belongs to a file that does not exist, yet the failure is about the name: the
    // name is checked before the file is opened.
    for (const Row& r : rows) {
        OrvalisPdfEngine facade;
        EXPECT_EQ(facade.encryptExistingFile(wide(r.path), r.method, u"owner", r.user), 2)
            << r.what;
        if (r.failure != nullptr)
            EXPECT_EQ(facade.getLastFailure(), r.failure) << r.what;
        else
            EXPECT_NE(facade.getLastFailure().find(" ::: "), std::string::npos) << r.what;
    }
    // The earlier new file stands as it was, and nothing else was made.
    EXPECT_EQ(fixtures::readFile(made), encrypted);
    EXPECT_EQ(filesIn(dir.path()), 2u);
}

// A new file's name that leads to the source is refused: the source stays as it was.
TEST(OrvalisPdfEngine, EncryptExistingFileNeverWritesOverItsSource) {
    TempDir dir;
    const auto source = plainDocument(dir.path() / "scan.pdf");
    const std::string before = fixtures::readFile(source);
    const auto made = dir.path() / "scanEncrypted.pdf";
    // The two paths differ as text and meet only through the link, so comparing names would not
    // detect that they are one file.
    std::filesystem::create_symlink(source, made);
    OrvalisPdfEngine facade;
    EXPECT_EQ(facade.encryptExistingFile(wide(source), "", u"", u""), 2);
    EXPECT_EQ(facade.getLastFailure(),
              "OrvalisPdfEngine::encryptExistingFile ::: the new file would be the source");
    EXPECT_EQ(fixtures::readFile(source), before);
    // The link itself also stays, neither replaced nor removed by the refusal.
    EXPECT_TRUE(std::filesystem::is_symlink(made));
}

// A folder under the new name is not replaced, and nothing is left beside it.
TEST(OrvalisPdfEngine, EncryptExistingFileRemovesWhatItCouldNotPutInPlace) {
    TempDir dir;
    const auto source = plainDocument(dir.path() / "scan.pdf");
    const auto made = dir.path() / "scanEncrypted.pdf";
    // The folder takes the new file's name, so the failure comes late, when the result is to be
    // put in place.
    std::filesystem::create_directory(made);
    OrvalisPdfEngine facade;
    EXPECT_EQ(facade.encryptExistingFile(wide(source), "V2 (RC4 MD5)", u"", u""), 2);
    EXPECT_EQ(facade.getLastFailure(),
              "OrvalisPdfEngine::encryptExistingFile ::: the new file cannot be written");
    EXPECT_TRUE(std::filesystem::is_directory(made));
    // The source and the folder make 2; a temporary file left behind would make 3.
    EXPECT_EQ(filesIn(dir.path()), 2u);
}
