#include "pdf/objects/PdfStr.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/font/PdfEnc.h"
#include "pdf/objects/PdfNames.h"
#include "security/PdfSecurityHandler.h"

#include <algorithm>
#include <limits>
#include <vector>

PdfStr::PdfStr() : PdfElem(kindString) {}

PdfStr::PdfStr(const std::string& bytes) : PdfElem(kindString), value(bytes) {}

PdfStr::PdfStr(const std::u16string& t, const std::string& enc)
    : PdfElem(kindString), encoding(enc) {
    value.reserve(2 + 2 * t.size());
    value.push_back('\xFE');
    value.push_back('\xFF');
    for (char16_t u : t) {
        value.push_back(static_cast<char>(u >> 8));
        value.push_back(static_cast<char>(u & 0xFF));
    }
}

void PdfStr::write(std::string* out, PdfEngine* engine) const {
    if (out == nullptr)
        return;
    const std::string* bytes = &getText();
    std::string encrypted;
    if (engine != nullptr) {
        if (PdfSecurityHandler* handler = engine->getEncryption()) {
            std::vector<unsigned char> in(bytes->begin(), bytes->end()), res;
            handler->encrypt(in, res);
            encrypted.assign(res.begin(), res.end());
            bytes = &encrypted;
        }
    }
    if (hex) {
        out->push_back('<');
        for (char c : *bytes)
            appendHex(*out, static_cast<unsigned char>(c));
        out->push_back('>');
    } else {
        out->append(escapeLiteral(*bytes));
    }
}

const std::string& PdfStr::getText() const {
    return text.empty() ? value : text;
}

void PdfStr::setObjectId(int32_t number, int32_t gen) {
    objectNumber = number;
    generation = gen;
}

std::u16string PdfStr::toWString() const {
    if (encoding != PdfNames::encodingUnicode) {
        // "UNICODE" is not a number: the platform's ANSI code page.
        int32_t length = static_cast<int32_t>(
            std::min<size_t>(value.size(), std::numeric_limits<int32_t>::max()));
        return PdfEnc::byteToStr(value.data(), length, "UNICODE");
    }
    std::u16string out;
    // The first two bytes are the FE FF marker, not checked.
    for (size_t i = 2; i < value.size(); i += 2) {
        char16_t hi = static_cast<unsigned char>(value[i]);
        char16_t lo = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0;
        char16_t unit = static_cast<char16_t>(hi << 8 | lo);
        if (unit == 0)
            break;
        out.push_back(unit);
    }
    return out;
}

std::string PdfStr::escapeLiteral(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out.push_back('(');
    for (char c : bytes) {
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '(':
        case ')':
        case '\\':
            out.push_back('\\');
            out.push_back(c);
            break;
        default:
            out.push_back(c);
        }
    }
    out.push_back(')');
    return out;
}

void PdfStr::appendHex(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

std::unique_ptr<PdfElem> PdfStr::doClone() const {
    return std::make_unique<PdfStr>(*this);
}
