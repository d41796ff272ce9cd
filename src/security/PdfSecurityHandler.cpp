#include "security/PdfSecurityHandler.h"

#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfLiteral.h"
#include "platform/SystemRandom.h"
#include "security/CryptHash.h"

#include <charconv>
#include <ctime>

namespace {

// Counts the identifiers made; every handler restarts it at the current time.
uint32_t fileIdCounter = 0;

uint32_t currentSeconds() {
    // The low 32 bits of the time.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
}

void appendSigned(std::string& out, uint32_t bits) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<int32_t>(bits));
    out.append(buf, res.ptr);
}

// Operations of the encrypting handler that is not in place yet. No handler passes init,
// so the document never reaches them; should one be called, nothing is left in the clear.
[[noreturn]] void noHandler(const char* message) {
    throw message;
}

} // namespace

PdfSecurityHandler::PdfSecurityHandler() {
    fileIdCounter = currentSeconds();
}

PdfSecurityHandler::~PdfSecurityHandler() = default;

bool PdfSecurityHandler::init(int32_t f) {
    flags = f;
    return false;
}

void PdfSecurityHandler::preparePassword(const std::string&, std::vector<unsigned char>&) {
    noHandler("PdfSecurityHandler::preparePassword ::: no security handler");
}

void PdfSecurityHandler::preparePasswordW(const std::u16string&, std::vector<unsigned char>&) {
    noHandler("PdfSecurityHandler::preparePasswordW ::: no security handler");
}

void PdfSecurityHandler::setPasswords(const std::vector<unsigned char>&,
                                      const std::vector<unsigned char>&, int32_t) {
    noHandler("PdfSecurityHandler::setPasswords ::: no security handler");
}

void PdfSecurityHandler::beginObject(int32_t, int32_t) {
    noHandler("PdfSecurityHandler::beginObject ::: no security handler");
}

void PdfSecurityHandler::encrypt(const std::vector<unsigned char>&, std::vector<unsigned char>&) {
    noHandler("PdfSecurityHandler::encrypt ::: no security handler");
}

std::unique_ptr<PdfFrame> PdfSecurityHandler::buildEncryptDictionary() {
    noHandler("PdfSecurityHandler::buildEncryptDictionary ::: no security handler");
}

std::unique_ptr<PdfLiteral> PdfSecurityHandler::getIdArray() {
    return idArray(documentId);
}

void PdfSecurityHandler::makeFileId(std::vector<unsigned char>& out) {
    std::string text;
    appendSigned(text, currentSeconds());
    text += "+0+";
    appendSigned(text, fileIdCounter++);
    unsigned char random[16];
    if (!systemRandomBytes(random, sizeof random))
        throw "PdfSecurityHandler::makeFileId ::: no random bytes";
    Md5Context ctx;
    md5Init(&ctx);
    md5Update(&ctx, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    md5Update(&ctx, random, sizeof random);
    out.resize(16);
    md5Final(&ctx, out.data());
}

std::unique_ptr<PdfLiteral> PdfSecurityHandler::idArray(const std::vector<unsigned char>& id) {
    if (id.size() < 16)
        throw "PdfSecurityHandler::idArray ::: file identifier must have 16 bytes";
    std::vector<unsigned char> second;
    makeFileId(second);
    std::string text = "[<";
    for (size_t i = 0; i < 16; ++i)
        appendHexByte(text, id[i]);
    text += "><";
    for (unsigned char b : second)
        appendHexByte(text, b);
    text += ">]";
    return std::make_unique<PdfLiteral>(text);
}

std::string PdfSecurityHandler::appendHexByte(std::string& text, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0F]);
    return text;
}
