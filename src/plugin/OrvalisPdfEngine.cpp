#include "plugin/OrvalisPdfEngine.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/font/PdfBaseFont.h"
#include "pdf/font/PdfDocFontInfo.h"
#include "pdf/font/PdfFontNames.h"
#include "pdf/image/PdfImage.h"
#include "pdf/metadata/Pdf_DefXmlSchema.h"
#include "pdf/metadata/Xmp.h"
#include "pdf/objects/PdfDate.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfStr.h"
#include "platform/CodePage.h"
#include "platform/RegularFile.h"
#include "plugin/PageWorkers.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The image of a page made beforehand; what making it threw is thrown again here, on the
// document's thread, where the page's failure is caught as the serial road catches it.
PdfImage& madeImage(PreparedPage& page) {
    if (page.failure)
        std::rethrow_exception(page.failure);
    if (page.image == nullptr)
        throw "PdfImage::PdfImage ::: Can't open image file";
    return *page.image;
}

// Keeps the text of a failure; out of memory on the way, the text is lost, not the caller.
void keep(std::string* failure, const char* text) noexcept {
    if (failure == nullptr)
        return;
    try {
        *failure = text != nullptr ? text : "";
    } catch (...) {
        failure->clear();
    }
}

// Runs one step and turns what it throws into the step's result; the text of a standard
// exception goes to standard error as it is. With failure given, what the step said is kept
// there: the message text, the standard exception's text, or ownText for anything else.
template <class Step>
int32_t guarded(Step&& step, int32_t onStandard, int32_t onText, int32_t onOther,
                std::string* failure = nullptr, const char* ownText = nullptr) {
    keep(failure, "");
    try {
        return step();
    } catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
        keep(failure, e.what());
        return onStandard;
    } catch (const char* text) {
        keep(failure, text);
        return onText;
    } catch (...) {
        keep(failure, ownText);
        return onOther;
    }
}

// Results of the document operations and of the set-up operations.
template <class Step> int32_t documentStep(Step&& step) {
    return guarded(step, 3, 4, 2);
}

template <class Step> int32_t setupStep(Step&& step) {
    return guarded(step, 2, 2, 1);
}

int32_t revisionOf(const std::string& method) {
    if (method == "AESV2 (AES128 RC4 MD5)")
        return 4;
    if (method == "AESV3 (AES256 SHA256)")
        return 5;
    return 3;
}

std::vector<unsigned char> bytesOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// A wide password in the ANSI code page. The code page puts "?" for a character it lacks,
// which would protect the document with a password nobody gave (and one that other such
// texts share): such a password, like one that would need more bytes than it has characters,
// is refused rather than weakened or dropped.
std::vector<unsigned char> ansiBytesOf(const std::u16string& text, const char* refusal) {
    std::string bytes;
    std::u16string back;
    if (!CodePage::fromWide(CodePage::ansi, text, bytes) || bytes.size() > text.size() ||
        !CodePage::toWide(CodePage::ansi, bytes, back) || back != text)
        throw refusal;
    return bytesOf(bytes);
}

std::unique_ptr<PdfStr> unicodeString(const std::u16string& text) {
    return std::make_unique<PdfStr>(text, PdfNames::encodingUnicode);
}

} // namespace

OrvalisPdfEngine::OrvalisPdfEngine() : engine(std::make_unique<PdfEngine>()) {}

OrvalisPdfEngine::~OrvalisPdfEngine() = default;

PdfEngine& OrvalisPdfEngine::openEngine(const char* failure) const {
    if (!engine)
        throw failure;
    return *engine;
}

int32_t OrvalisPdfEngine::openDocument(const std::u16string& path) {
    return guarded(
        [&] {
            fonts.clear();
            engine.reset();
            engine = std::make_unique<PdfEngine>();
            engine->newDocument();
            outputPath = path;
            pagesAsked = pagesWritten = 0;
            lastFailure.clear();
            return engine->beginDocument(path) ? 1 : 0;
        },
        3, 4, 4);
}

int32_t OrvalisPdfEngine::setPdfA() {
    openEngine("OrvalisPdfEngine::setPdfA ::: no document is open").setConformanceA();
    return 0;
}

int32_t OrvalisPdfEngine::setOutputIntentProfile(const std::u16string& iccPath) {
    return setupStep([&] {
        return openEngine("OrvalisPdfEngine::setOutputIntentProfile ::: no document is open")
            .setOutputIntent(iccPath);
    });
}

int32_t OrvalisPdfEngine::setPermissions(int32_t print, int32_t changes, bool copy,
                                         bool accessibility) {
    return setupStep([&] {
        PdfEngine& e = openEngine("OrvalisPdfEngine::setPermissions ::: no document is open");
        const bool printing = print == 1 || print == 2;
        const bool highQuality = print == 2;
        const bool modify = changes == 4;
        const bool assemble = changes == 1 || changes == 4;
        const bool annotate = changes == 3 || changes == 4;
        const bool fillIn = changes == 2 || changes == 4;
        const bool fillIn2 = changes == 2;
        e.setPermissions(printing, highQuality, modify, assemble, copy, copy || accessibility,
                         false, annotate, fillIn, fillIn2);
        return 0;
    });
}

int32_t OrvalisPdfEngine::setEncryption(const std::string& method, const std::string& userPassword,
                                        const std::string& ownerPassword) {
    return setupStep([&] {
        PdfEngine& e = openEngine("OrvalisPdfEngine::setEncryption ::: no document is open");
        const int32_t revision = revisionOf(method);
        // Revision 5 prepares the texts itself.
        if (revision == 5)
            e.setEncryption(revision, {}, {}, userPassword, ownerPassword);
        else
            e.setEncryption(revision, bytesOf(userPassword), bytesOf(ownerPassword), userPassword,
                            ownerPassword);
        return 0;
    });
}

void OrvalisPdfEngine::applyEncryption(PdfEngine& e, const std::string& method,
                                       const std::u16string& userPassword,
                                       const std::u16string& ownerPassword, const char* refusal) {
    const int32_t revision = revisionOf(method);
    if (revision == 5)
        e.setEncryption(revision, {}, {}, userPassword, ownerPassword);
    else
        e.setEncryption(revision, ansiBytesOf(userPassword, refusal),
                        ansiBytesOf(ownerPassword, refusal), userPassword, ownerPassword);
}

int32_t OrvalisPdfEngine::setEncryptionW(const std::string& method,
                                         const std::u16string& userPassword,
                                         const std::u16string& ownerPassword) {
    return setupStep([&] {
        applyEncryption(openEngine("OrvalisPdfEngine::setEncryptionW ::: no document is open"),
                        method, userPassword, ownerPassword,
                        "OrvalisPdfEngine::setEncryptionW ::: a password has a character that the "
                        "ANSI code page lacks");
        return 0;
    });
}

int32_t OrvalisPdfEngine::addImagePage(const std::u16string& path, int32_t mx, int32_t my) {
    static constexpr PageTexts texts = {
        "OrvalisPdfEngine::addImagePage ::: no document is open",
        "OrvalisPdfEngine::addImagePage ::: the page failed",
        "OrvalisPdfEngine::addImagePage ::: the page cannot be written to the file"};
    return imagePage(texts, [&](PdfEngine& e) { return e.addImagePage(path, mx, my); });
}

int32_t OrvalisPdfEngine::addImagePageSized(const std::u16string& path, int32_t mx, int32_t my,
                                            int32_t width, int32_t height) {
    static constexpr PageTexts texts = {
        "OrvalisPdfEngine::addImagePageSized ::: no document is open",
        "OrvalisPdfEngine::addImagePageSized ::: the page failed",
        "OrvalisPdfEngine::addImagePageSized ::: the page cannot be written to the file"};
    return imagePage(texts,
                     [&](PdfEngine& e) { return e.addImagePage2(path, mx, my, width, height); });
}

int32_t OrvalisPdfEngine::addImagePage(PreparedPage&& page, int32_t mx, int32_t my) {
    static constexpr PageTexts texts = {
        "OrvalisPdfEngine::addImagePage ::: no document is open",
        "OrvalisPdfEngine::addImagePage ::: the page failed",
        "OrvalisPdfEngine::addImagePage ::: the page cannot be written to the file"};
    return imagePage(
        texts, [&](PdfEngine& e) { return e.addImagePage(std::move(madeImage(page)), mx, my); });
}

int32_t OrvalisPdfEngine::addImagePageSized(PreparedPage&& page, int32_t mx, int32_t my,
                                            int32_t width, int32_t height) {
    static constexpr PageTexts texts = {
        "OrvalisPdfEngine::addImagePageSized ::: no document is open",
        "OrvalisPdfEngine::addImagePageSized ::: the page failed",
        "OrvalisPdfEngine::addImagePageSized ::: the page cannot be written to the file"};
    return imagePage(texts, [&](PdfEngine& e) {
        return e.addImagePage2(std::move(madeImage(page)), mx, my, width, height);
    });
}

template <class Build> int32_t OrvalisPdfEngine::imagePage(const PageTexts& texts, Build&& build) {
    ++pagesAsked;
    const int32_t r = guarded([&] { return build(openEngine(texts.noDocument)); }, 3, 4, 2,
                              &lastFailure, texts.failed);
    if (r == 1)
        ++pagesWritten;
    else if (r == 0)
        keep(&lastFailure, texts.unwritten);
    return r;
}

int32_t OrvalisPdfEngine::setDocumentInfo(const std::u16string& title, const std::u16string& author,
                                          const std::u16string& subject,
                                          const std::u16string& keywords,
                                          const std::u16string& creator) {
    return setupStep([&] {
        PdfEngine& e = openEngine("OrvalisPdfEngine::setDocumentInfo ::: no document is open");
        // PDF/A wants the information and its XMP copy to agree, and XML cannot carry some
        // characters: leave those out of both.
        const bool pdfa = e.isPdfA();
        auto text = [pdfa](const std::u16string& t) {
            return unicodeString(pdfa ? Xmp::dropForbidden(t) : t);
        };
        auto info = std::make_unique<PdfFrame>();
        info->set(PdfNames::Title, text(title));
        info->set(PdfNames::Author, text(author));
        info->set(PdfNames::Subject, text(subject));
        info->set(PdfNames::Keywords, text(keywords));
        info->set(PdfNames::Creator, text(creator));
        info->set(PdfNames::CreationDate, std::make_unique<PdfDate>());
        info->set(PdfNames::ModDate, std::make_unique<PdfDate>());
        info->set(PdfNames::Producer,
                  unicodeString(std::u16string(Pdf_DefXmlSchema::producerName)));
        e.getTrailer()->set(PdfNames::Info, e.addObject(std::move(info)));
        return 0;
    });
}

int32_t OrvalisPdfEngine::closeDocument() {
    return documentStep([&] {
        PdfEngine& e = openEngine("OrvalisPdfEngine::closeDocument ::: no document is open");
        const char* fontFailure = nullptr;
        for (auto& [name, record] : fonts) {
            try {
                record->embedToPdfDoc(e);
            } catch (const char* message) {
                fontFailure = message;
            } catch (...) {
                fontFailure = "OrvalisPdfEngine::closeDocument ::: a font cannot be written";
            }
            if (fontFailure != nullptr)
                break;
        }
        fonts.clear();
        if (fontFailure != nullptr) {
            e.releaseObjects();
            engine.reset();
            throw fontFailure;
        }
        const bool ended = e.endDocument();
        e.releaseObjects();
        engine.reset();
        return ended ? 1 : 0;
    });
}

int32_t OrvalisPdfEngine::discardDocument() {
    // A document still open never reaches its destination: whatever stands there stays.
    if (engine) {
        const bool removed = engine->discardOutput();
        fonts.clear();
        engine->releaseObjects();
        engine.reset();
        return removed ? 1 : 3;
    }
    // Only the file this facade wrote: never a folder or whatever else stands at the path.
    std::error_code error;
    const std::filesystem::path file(wideToUtf8(outputPath));
    if (outputPath.empty() || !std::filesystem::is_regular_file(file, error) ||
        !std::filesystem::remove(file, error))
        return 3;
    return 1;
}

int32_t OrvalisPdfEngine::addFont(const std::string& fontName, bool subset, std::string& out) {
    return guarded(
        [&] {
            PdfEngine& e = openEngine("OrvalisPdfEngine::addFont ::: no document is open");
            std::shared_ptr<PdfBaseFont> font = PdfBaseFont::createFont(
                fontName, std::string(PdfFontNames::identityH), false, false, nullptr, nullptr);
            if (font == nullptr)
                throw "OrvalisPdfEngine::addFont ::: no font can be made of this name";
            // Reserved, not stored: a placeholder would be written by the next page's flush,
            // and the font could no longer take its number.
            std::unique_ptr<PdfEngineRef> ref = e.newReference();
            const std::string name = "F" + intToString(static_cast<int32_t>(fonts.size() + 1));
            auto record = std::make_unique<PdfDocFontInfo>(
                std::make_unique<PdfIdentifier>(name, true), std::move(ref), std::move(font));
            record->setSubset(subset);
            fonts[name] = std::move(record);
            out = name;
            return 0;
        },
        2, 1, 1);
}

int32_t OrvalisPdfEngine::addText(const std::u16string& text, const std::string& fontName,
                                  int32_t x, int32_t y, int32_t size, int32_t page) {
    return setupStep([&] {
        auto it = fonts.find(fontName);
        if (it == fonts.end())
            return 0;
        PdfEngine& e = openEngine("OrvalisPdfEngine::addText ::: no document is open");
        std::vector<unsigned char> codes;
        it->second->charsToBytes(text, codes);
        // Ten pages in all, the text on the one asked for (on the first for a page below 1).
        constexpr int32_t pagesPerCall = 10;
        int32_t added = 0;
        for (; added + 1 < page; ++added)
            e.addTextPage(std::string());
        e.addTextPage2(std::string(codes.begin(), codes.end()), it->second->getRef()->clone(),
                       fontName, x, y, size);
        for (++added; added < pagesPerCall; ++added)
            e.addTextPage(std::string());
        return 0;
    });
}

int32_t OrvalisPdfEngine::getFontCodePages(const std::string& fontName, std::string& out) {
    return setupStep([&] {
        std::shared_ptr<PdfBaseFont> font = PdfBaseFont::createFont(
            fontName, std::string(PdfFontNames::winAnsi), false, false, nullptr, nullptr);
        if (font == nullptr)
            throw "OrvalisPdfEngine::getFontCodePages ::: no font can be made of this name";
        std::vector<std::string> pages;
        font->getSupportedCodePages(pages);
        std::string joined;
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                joined += '%';
            joined += pages[i];
        }
        out = joined;
        return 0;
    });
}

int32_t OrvalisPdfEngine::getEncryptionMethods(std::string& out) {
    return setupStep([&] {
        std::string methods;
        openEngine("OrvalisPdfEngine::getEncryptionMethods ::: no document is open")
            .getEncryptionMethods(methods);
        if (methods.empty())
            return 1;
        out = methods;
        return 0;
    });
}

std::u16string OrvalisPdfEngine::encryptedPathOf(const std::u16string& path) {
    const size_t slash = path.rfind(u'/');
    const size_t name = slash == std::u16string::npos ? 0 : slash + 1;
    // Four characters less must not reach into the folder's name.
    if (path.size() - name < 4)
        return {};
    return path.substr(0, path.size() - 4) + u"Encrypted.pdf";
}

void OrvalisPdfEngine::rewriteEncrypted(const std::u16string& path, const std::string& method,
                                        const std::u16string& ownerPassword,
                                        const std::u16string& userPassword) {
    const std::u16string newPath = encryptedPathOf(path);
    if (newPath.empty())
        throw "OrvalisPdfEngine::encryptExistingFile ::: the file name is too short for the name "
              "of the new file";
    const std::string source = wideToUtf8(path);
    const std::string target = wideToUtf8(newPath);
    if (source.empty() || target.empty())
        throw "OrvalisPdfEngine::encryptExistingFile ::: the path is not valid text";
    // A link under the new name may lead to the source.
    if (RegularFile::sameFile(source, target))
        throw "OrvalisPdfEngine::encryptExistingFile ::: the new file would be the source";

    RegularFile::Stage stage;
    int error = 0;
    std::unique_ptr<RegularFileReader> file = RegularFileReader::open(source, stage, error);
    if (file == nullptr)
        throw "OrvalisPdfEngine::encryptExistingFile ::: the file cannot be opened";
    // The open document goes, and the fonts registered for it.
    fonts.clear();
    engine.reset();
    engine = std::make_unique<PdfEngine>(std::move(file));
    const bool read = engine->readDocument() == 0;
    // These causes first: the read of such a file may fail because of them.
    PdfFrame* trailer = engine->getTrailer();
    const PdfElem* encrypt = trailer != nullptr ? trailer->get(PdfNames::Encrypt) : nullptr;
    if (encrypt != nullptr && !encrypt->isNull())
        throw "OrvalisPdfEngine::encryptExistingFile ::: the file is encrypted already";
    // The reader does not load them: the new file would lose them.
    if (engine->getCompressedObjectCount() > 0)
        throw "OrvalisPdfEngine::encryptExistingFile ::: the file keeps objects in object streams";
    if (!read)
        throw engine->getReadFailure();
    // The new file has one cross-reference section of its own.
    trailer->remove(PdfNames::Prev);
    trailer->remove(PdfNames::XRefStm);

    applyEncryption(*engine, method, userPassword, ownerPassword,
                    "OrvalisPdfEngine::encryptExistingFile ::: a password has a character that "
                    "the ANSI code page lacks");

    // The writer makes the file beside its name and renames it into place: a failure leaves
    // none, and a file of that name as it was (unless the folder takes no new file: then that
    // file is written in place, as every document is).
    if (!engine->writeDocument(newPath).empty())
        throw "OrvalisPdfEngine::encryptExistingFile ::: the new file cannot be written";
}

int32_t OrvalisPdfEngine::encryptExistingFile(const std::u16string& path, const std::string& method,
                                              const std::u16string& ownerPassword,
                                              const std::u16string& userPassword) {
    const int32_t result = guarded(
        [&] {
            rewriteEncrypted(path, method, ownerPassword, userPassword);
            return 0;
        },
        2, 2, 1, &lastFailure,
        "OrvalisPdfEngine::encryptExistingFile ::: the file cannot be encrypted");
    try {
        engine.reset();
        engine = std::make_unique<PdfEngine>();
    } catch (...) {
        engine.reset();
    }
    outputPath.clear();
    return result;
}
