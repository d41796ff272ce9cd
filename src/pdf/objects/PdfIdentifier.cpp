/*
 * Builds, decodes, copies and compares PDF names, which are held in their written form. The
 * constructor from a raw name does the escaping once; copying, equality and ordering then work on
 * the finished text, and decodeName goes the other way. Two texts that decode to the same bytes
 * but are escaped differently, such as "/A" and "/#41", therefore count as different names.
 */
#include "pdf/objects/PdfIdentifier.h"

namespace {

const char kHex[] = "0123456789abcdef";

// Bytes that delimit or would start something else in PDF syntax.
bool isDelimiterByte(unsigned char c) {
    switch (c) {
    case ' ':
    case '#':
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

} // namespace

PdfIdentifier::PdfIdentifier() : PdfElem(kindName) {}

PdfIdentifier::PdfIdentifier(const std::string& name, bool check) : PdfElem(kindName) {
    // The limit counts raw bytes, before escaping, so 127 bytes that all need an escape still pass
    // and give 382 characters. What is thrown is a string literal, which a handler for
    // std::exception does not catch.
    if (check && name.size() > 127)
        throw "PdfIdentifier::PdfIdentifier ::: pdf indefier is too long";
    text.reserve(name.size() + 1);
    text.push_back('/');
    for (char ch : name) {
        // Where char is signed, a byte such as 0xE9 would be negative and index kHex out of range
        // below.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x21 && c <= 0x7E && !isDelimiterByte(c)) {
            text.push_back(ch);
        } else {
            // High digit first: a space (0x20) becomes "#20" and the byte 0xE9 becomes "#e9".
            text.push_back('#');
            text.push_back(kHex[c >> 4]);
            text.push_back(kHex[c & 0x0F]);
        }
    }
}

PdfIdentifier::PdfIdentifier(const PdfElem& other) : PdfElem(kindName) {
    // The null context means that the other value is written without any document state.
    other.write(&text, nullptr);
}

PdfIdentifier::PdfIdentifier(const PdfIdentifier& other) = default;

PdfIdentifier& PdfIdentifier::operator=(const PdfIdentifier& other) {
    kind = other.kind;
    text = other.text;
    return *this;
}

std::string PdfIdentifier::decodeName(std::string t) {
    std::string out;
    out.reserve(t.size());
    // Starts behind the "/" without looking at it, so the first character is dropped whatever it
    // is; an empty text gives an empty name.
    for (size_t i = 1; i < t.size(); ++i) {
        // Both digits must lie inside the text: "/A#20B" gives "A B", while "/A#2" gives "A#2".
        if (t[i] == '#' && i + 2 < t.size() && hexDigitValue(t[i + 1]) >= 0 &&
            hexDigitValue(t[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(16 * hexDigitValue(t[i + 1]) + hexDigitValue(t[i + 2])));
            i += 2;
        } else {
            out.push_back(t[i]);
        }
    }
    return out;
}

std::unique_ptr<PdfElem> PdfIdentifier::doClone() const {
    return std::make_unique<PdfIdentifier>(*this);
}

bool operator==(const PdfIdentifier& a, const PdfIdentifier& b) {
    return a.getText() == b.getText();
}

bool operator!=(const PdfIdentifier& a, const PdfIdentifier& b) {
    return !(a == b);
}

bool operator<(const PdfIdentifier& a, const PdfIdentifier& b) {
    // std::string compares as unsigned bytes, a proper prefix first.
    return a.getText() < b.getText();
}

int hexDigitValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
