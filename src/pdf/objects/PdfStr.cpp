/*
 * Holds a string as bytes and writes it in literal or hexadecimal form. Writing takes the bytes
 * from getText, encrypts them when the context asks for it, and only then escapes or hex-encodes
 * the result. Reading back as UTF-16 goes by the encoding name and uses the stored value, not the
 * text.
 */
#include "pdf/objects/PdfStr.h"

#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfWriteContext.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <limits>

PdfStr::PdfStr() : PdfElem(kindString) {}

PdfStr::PdfStr(const std::string& bytes) : PdfElem(kindString), value(bytes) {}

PdfStr::PdfStr(const std::u16string& t, const std::string& enc)
    : PdfElem(kindString), encoding(enc) {
    // Two marker bytes and two for each unit: the single unit 20AC is stored as FE FF 20 AC.
    value.reserve(2 + 2 * t.size());
    value.push_back('\xFE');
    value.push_back('\xFF');
    for (char16_t u : t) {
        value.push_back(static_cast<char>(u >> 8));
        value.push_back(static_cast<char>(u & 0xFF));
    }
}

void PdfStr::write(std::string* out, PdfWriteContext* engine) const {
    if (out == nullptr)
        return;
    const std::string* bytes = &getText();
    std::string encrypted;
    // Encryption comes before the escaping below, because encrypted bytes can themselves be
    // parentheses or backslashes. The local string keeps them alive while the pointer refers to
    // it.
    if (engine != nullptr && engine->encryptsObjects()) {
        encrypted = engine->encryptString(*bytes);
        bytes = &encrypted;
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
        // The text encodings' form for the name "UNICODE", which is not a number: the
        // platform's ANSI code page (code page 0), read as a C string.
        const size_t length = std::min<size_t>(value.size(), std::numeric_limits<int32_t>::max());
        std::u16string text;
        CodePage::toWideCString(0, std::string_view(value.data(), length), text);
        return text;
    }
    std::u16string out;
    // The first two bytes are the FE FF marker, not checked.
    for (size_t i = 2; i < value.size(); i += 2) {
        char16_t hi = static_cast<unsigned char>(value[i]);
        // A last byte without a partner counts as the high half of a unit: 41 alone reads as 4100.
        char16_t lo = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0;
        char16_t unit = static_cast<char16_t>(hi << 8 | lo);
        // A zero unit ends the text, as in a C string; the units after it are dropped.
        if (unit == 0)
            break;
        out.push_back(unit);
    }
    return out;
}

std::string PdfStr::escapeLiteral(const std::string& bytes) {
    // The letter after the backslash of each byte written escaped, 0 for a byte as it is.
    static constexpr auto escapes = [] {
        std::array<char, 256> table{};
        table['\b'] = 'b';
        table['\t'] = 't';
        table['\n'] = 'n';
        table['\f'] = 'f';
        table['\r'] = 'r';
        table['('] = '(';
        table[')'] = ')';
        table['\\'] = '\\';
        return table;
    }();
    std::string out;
    out.reserve(bytes.size() + 2);
    out.push_back('(');
    // Runs of bytes written as they are go in one piece.
    size_t run = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps bytes from 80 up from becoming negative indexes where char is signed.
        const char escape = escapes[static_cast<unsigned char>(bytes[i])];
        if (escape == 0)
            continue;
        // For a(b the parenthesis at 1 first flushes "a", then adds its escape and moves run to 2;
        // the append after the loop brings "b", giving (a\(b).
        out.append(bytes, run, i - run);
        out.push_back('\\');
        out.push_back(escape);
        run = i + 1;
    }
    out.append(bytes, run, bytes.size() - run);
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
