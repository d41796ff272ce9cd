// Set-up of a document before its pages: PDF/A conformance and output intent,
// permissions and the security handler.
#include "pdf/document/PdfEngine.h"

#include "pdf/image/PdfICC.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfStr.h"
#include "pdf/objects/PdfStream.h"
#include "security/PdfSecurityHandler.h"

int32_t PdfEngine::setConformanceA() {
    conformance.assign(1, 'a');
    return 0;
}

// Maps the stored text to a number: the three version texts give 0, "a" gives 3, "b" gives 4 and
// anything else gives -1.
int32_t PdfEngine::getConformance() const {
    if (conformance == "1.4" || conformance == "1.6" || conformance == "1.7")
        return 0;
    if (conformance == "a")
        return 3;
    if (conformance == "b")
        return 4;
    return -1;
}

std::unique_ptr<PdfStream> PdfEngine::makeOutputProfile(const std::u16string& iccPath) {
    return PdfICC::outputIntentFromFile(iccPath);
}

// Reports failure by its result instead of throwing: 0 is success, 2 a failure thrown as text,
// such as a missing document, and 1 anything else.
int32_t PdfEngine::setOutputIntent(const std::u16string& iccPath) {
    try {
        if (catalog == nullptr)
            throw "PdfEngine::setOutputIntent ::: no document";
        auto intent = std::make_unique<PdfFrame>(PdfNames::OutputIntent);
        intent->set(PdfNames::OutputConditionIdentifier, std::make_unique<PdfStr>("RGB"));
        intent->set(PdfNames::Info, std::make_unique<PdfStr>("RGB"));
        intent->set(PdfNames::S, std::make_unique<PdfIdentifier>(PdfNames::GTS_PDFA1));
        std::unique_ptr<PdfStream> profile = makeOutputProfile(iccPath);
        // Has to happen before addObject takes over the stream in the next step.
        profile->remove(PdfNames::ALTERNATE);
        intent->set(PdfNames::DestOutputProfile, addObject(std::move(profile)));
        // The catalog is touched last, so a profile that cannot be loaded leaves it as it was.
        catalog->set(PdfNames::OutputIntents, std::make_unique<PdfArr>(std::move(intent)));
        return 0;
    } catch (const char*) {
        return 2;
    } catch (...) {
        return 1;
    }
}

// Builds the permission bits from zero, so each call replaces the earlier set. Call it before
// setEncryption, which hands the current value to the handler. High-quality printing with copying
// gives 0x804 | 0x210 = 0xA14.
void PdfEngine::setPermissions(bool print, bool printHighQuality, bool modify, bool assemble,
                               bool copy, bool extract, bool reservedBits, bool annotate,
                               bool fillIn, bool fillIn2) {
    int32_t p = 0;
    if (print)
        p |= 0x4;
    // High-quality printing includes plain printing, even when print is false.
    if (printHighQuality)
        p |= 0x4 | 0x800;
    if (modify)
        p |= 0x8;
    if (assemble)
        p |= 0x400;
    // Copying also sets the extraction bit, so passing extract as false does not withhold it.
    if (copy)
        p |= 0x10 | 0x200;
    if (extract)
        p |= 0x200;
    if (reservedBits)
        p |= 0x80 | 0x20000;
    if (annotate)
        p |= 0x20;
    if (fillIn || fillIn2)
        p |= 0x100;
    permissions = p;
}

namespace {

// Keeps the low three bits and drops any options above them: 13 & 7 gives 5.
constexpr int32_t revisionOf(int32_t flags) {
    return flags & 7;
}

} // namespace

// Replaces any handler attached before. When the method is unavailable the document is left with
// no handler and the text is thrown to the caller of setEncryption.
void PdfEngine::attachHandler(int32_t flags) {
    handler = std::make_unique<PdfSecurityHandler>();
    if (!handler->init(flags)) {
        handler.reset();
        throw "PdfEngine::setEncryption ::: encryption method is not available";
    }
    // From here on the handler stays attached: should a later step fail, it has no keys
    // and refuses to encrypt, so nothing of the document is written in the clear.
}

void PdfEngine::setEncryption(int32_t flags, std::vector<unsigned char> userPassword,
                              std::vector<unsigned char> ownerPassword, const std::string& userText,
                              const std::string& ownerText) {
    attachHandler(flags);
    // Only revision 5 uses the text passwords; for the others the bytes go to the handler as
    // given. The vectors are held by value, so preparing them leaves the caller's own untouched.
    if (revisionOf(handler->getFlags()) == 5) {
        handler->preparePassword(userText, userPassword);
        handler->preparePassword(ownerText, ownerPassword);
    }
    handler->setPasswords(userPassword, ownerPassword, permissions);
}

// Follows the same steps as the overload above, with UTF-16 passwords.
void PdfEngine::setEncryption(int32_t flags, std::vector<unsigned char> userPassword,
                              std::vector<unsigned char> ownerPassword,
                              const std::u16string& userText, const std::u16string& ownerText) {
    attachHandler(flags);
    if (revisionOf(handler->getFlags()) == 5) {
        handler->preparePasswordW(userText, userPassword);
        handler->preparePasswordW(ownerText, ownerPassword);
    }
    handler->setPasswords(userPassword, ownerPassword, permissions);
}

// Lists the methods that a handler can really be set up with, each followed by '%'. If only 3 and
// 5 work, the result is "V2 (RC4 MD5)%AESV3 (AES256 SHA256)%"; if none does, it is empty.
void PdfEngine::getEncryptionMethods(std::string& out) const {
    static const struct {
        int32_t revision;
        const char* text;
    } methods[] = {
        {3, "V2 (RC4 MD5)"},
        {4, "AESV2 (AES128 RC4 MD5)"},
        {5, "AESV3 (AES256 SHA256)"},
    };
    out.clear();
    for (const auto& m : methods) {
        // A new handler for each try, so one method's outcome cannot affect the next.
        PdfSecurityHandler trial;
        if (!trial.init(m.revision))
            continue;
        if (!out.empty())
            out += '%';
        out += m.text;
    }
    if (!out.empty())
        out += '%';
}
