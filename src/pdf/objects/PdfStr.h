// The PDF string value: bytes written as a literal string in parentheses or, when
// marked, in hexadecimal, encrypted on the way out when the document has a security
// handler. Text strings are FE FF followed by UTF-16BE under the encoding "UnicodeBig".
#pragma once

#include "pdf/objects/PdfElem.h"

class PdfStr : public PdfElem {
public:
    PdfStr();
    explicit PdfStr(const std::string& bytes);
    // The value is FE FF and each UTF-16 unit of the text, high byte first.
    PdfStr(const std::u16string& text, const std::string& encoding);

    void write(std::string* out, PdfWriteContext* engine) const override;
    // The text when one is set, else the value.
    const std::string& getText() const override;

    // The number and generation of the indirect object that held the string when read.
    void setObjectId(int32_t number, int32_t generation);
    void setHex(bool hex) { this->hex = hex; }
    bool isHex() const { return hex; }
    std::string getValue() const { return value; }
    std::u16string toWString() const;

    // The literal-string form of the bytes, parentheses included.
    static std::string escapeLiteral(const std::string& bytes);
    // Appends the byte's two lowercase hexadecimal digits.
    static void appendHex(std::string& out, unsigned char byte);

protected:
    std::unique_ptr<PdfElem> doClone() const override;

    std::string value;
    std::string encoding;
    int32_t objectNumber = 0;
    int32_t generation = 0;
    bool hex = false;
};
