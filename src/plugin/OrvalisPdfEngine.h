// The conversion facade that the script functions drive: one PdfEngine for the document
// being written, the steps of a conversion as methods, and every exception of the library
// turned into a small number. Plain C++: it never sees the script state.
//
// Results: the document operations (open, add a page, close, discard) succeed with 1, the
// set-up operations (document information, permissions, encryption, output intent) with 0;
// every other value is a failure (0 from a document operation: the output file is bad).
//
// Fonts registered by addFont are written when the document is closed; a font that cannot be
// written fails the close. addFont and getFontCodePages fail when no font can be made of the
// name. addText puts a line of text in a registered font on new pages.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class PdfDocFontInfo;
class PdfEngine;
struct PreparedPage;

class OrvalisPdfEngine {
public:
    OrvalisPdfEngine();
    virtual ~OrvalisPdfEngine();
    OrvalisPdfEngine(const OrvalisPdfEngine&) = delete;
    OrvalisPdfEngine& operator=(const OrvalisPdfEngine&) = delete;

    // A new document whose file is created, header written, at once: 1, or 0 when the file
    // cannot be written.
    int32_t openDocument(const std::u16string& path);
    int32_t setPdfA();
    int32_t setOutputIntentProfile(const std::u16string& iccPath);
    // print 1 or 2 (high quality), changes 1 to 4, copy, accessibility; other levels set
    // nothing. Call before setEncryption, which takes the value.
    int32_t setPermissions(int32_t print, int32_t changes, bool copy, bool accessibility);
    // method: "AESV2 (AES128 RC4 MD5)", "AESV3 (AES256 SHA256)", anything else RC4 128-bit.
    int32_t setEncryption(const std::string& method, const std::string& userPassword,
                          const std::string& ownerPassword);
    int32_t setEncryptionW(const std::string& method, const std::u16string& userPassword,
                           const std::u16string& ownerPassword);
    // One image on a new A4 page, or on a page of width by height points, written at once.
    // When it fails, getLastFailure() says why.
    int32_t addImagePage(const std::u16string& path, int32_t mx, int32_t my);
    int32_t addImagePageSized(const std::u16string& path, int32_t mx, int32_t my, int32_t width,
                              int32_t height);
    // The same with the page made beforehand (PageWorkers): its image, or the failure that
    // reading or making it threw, which the page fails with as the forms above would.
    int32_t addImagePage(PreparedPage&& page, int32_t mx, int32_t my);
    int32_t addImagePageSized(PreparedPage&& page, int32_t mx, int32_t my, int32_t width,
                              int32_t height);
    // The image pages of the open document asked for, and those written.
    int32_t getPagesAsked() const { return pagesAsked; }
    int32_t getPagesWritten() const { return pagesWritten; }
    // A page that the caller refused before asking (its file is no image) counts as asked.
    void countRefusedPage() { ++pagesAsked; }
    int32_t setDocumentInfo(const std::u16string& title, const std::u16string& author,
                            const std::u16string& subject, const std::u16string& keywords,
                            const std::u16string& creator);
    // Writes the registered fonts, ends and closes the file and drops the engine. When a font
    // cannot be written the document is not ended (its pages would refer to a missing font):
    // the file is closed without its cross-reference table and the result is a failure.
    int32_t closeDocument();
    // Removes the document's file: 1 when it was removed, 3 when not. An open document's file
    // is dropped before it replaces the destination, so what stood there stays; a closed one's
    // is removed from the destination.
    int32_t discardDocument();

    // Registers the font of the name (a TrueType path, written as a Unicode font) under the next
    // resource name "F1", "F2", ...: 0, or 1 when no font can be made.
    int32_t addFont(const std::string& fontName, bool subset, std::string& resourceName);
    // Ten new A4 pages, the text at x, y in the font (a resource name from addFont) at size
    // points on the page-th of them (the first for a page below 1; max(10, page) pages when it
    // is beyond the tenth); the pages wait in the object table for the next write. 0, also
    // when the font is not registered (nothing is added then); 2 or 1 on failure.
    int32_t addText(const std::u16string& text, const std::string& fontName, int32_t x, int32_t y,
                    int32_t size, int32_t page);
    // The code-page names of the font, joined by "%": 0, or 2 when no font can be made.
    int32_t getFontCodePages(const std::string& fontName, std::string& out);
    // out: the available method texts, each followed by "%"; 1 when there are none.
    int32_t getEncryptionMethods(std::string& out);
    // Reads the PDF file and writes it again, encrypted with the method and the passwords
    // (no permissions), as encryptedPathOf(path): 0 done, 2 or 1 failed (getLastFailure says
    // why). A file that is encrypted already, keeps objects in object streams, or cannot be
    // read whole is refused. The new file is written beside its name and renamed into place,
    // so a failure leaves no file behind and an existing file of that name as it was. Any open
    // document is dropped, and the facade is left without one.
    int32_t encryptExistingFile(const std::u16string& path, const std::string& method,
                                const std::u16string& ownerPassword,
                                const std::u16string& userPassword);
    // The new file's path: the path without its last four characters (".pdf"), followed by
    // "Encrypted.pdf"; "" when the file name is shorter than four characters.
    static std::u16string encryptedPathOf(const std::u16string& path);
    // Why the last image page or encryptExistingFile failed: the message text of the library
    // (or the text of a standard exception, or, for a page, that it could not be written to
    // the file); "" after one that did not.
    const std::string& getLastFailure() const { return lastFailure; }

    int32_t emptyOperation1(int32_t, const std::u16string&) { return 0; }
    int32_t emptyOperation2(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
    int32_t emptyOperation3(int32_t) { return 0; }

    // The engine of the open document, or null.
    PdfEngine* getEngine() const { return engine.get(); }
    const std::u16string& getOutputPath() const { return outputPath; }

private:
    // The engine of the open document; throws a message text when none is open.
    PdfEngine& openEngine(const char* failure) const;
    // Attaches the security handler for the method; throws its message text when it cannot,
    // and the refusal when a password of RC4 or AES-128 has a character that the ANSI code
    // page lacks.
    static void applyEncryption(PdfEngine& e, const std::string& method,
                                const std::u16string& userPassword,
                                const std::u16string& ownerPassword, const char* refusal);
    // The steps of encryptExistingFile.
    void rewriteEncrypted(const std::u16string& path, const std::string& method,
                          const std::u16string& ownerPassword, const std::u16string& userPassword);

    // The texts of an image page's failures that no message text of the library tells.
    struct PageTexts {
        const char* noDocument;
        const char* failed;
        const char* unwritten;
    };
    // Runs the page builder on the open engine, counting the page and keeping its failure.
    template <class Build> int32_t imagePage(const PageTexts& texts, Build&& build);

    std::unique_ptr<PdfEngine> engine;
    // Registered fonts by resource name, written in name order when the document is closed.
    std::map<std::string, std::unique_ptr<PdfDocFontInfo>> fonts;
    std::u16string outputPath;
    std::string lastFailure;
    int32_t pagesAsked = 0;
    int32_t pagesWritten = 0;
};
