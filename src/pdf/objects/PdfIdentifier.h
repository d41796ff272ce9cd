// The PDF name value. The text is "/" and the escaped name; names compare and order by
// that text as unsigned bytes (the key order of dictionaries).
#pragma once

#include "pdf/objects/PdfElem.h"

class PdfIdentifier : public PdfElem {
public:
    // A placeholder that an assignment fills.
    PdfIdentifier();
    // From the raw name without "/". With check, a name of more than 127 bytes throws.
    PdfIdentifier(const std::string& name, bool check);
    // Kind name, with the other value's written form as text (copies of the constants).
    explicit PdfIdentifier(const PdfElem& other);
    PdfIdentifier(const PdfIdentifier& other);
    PdfIdentifier& operator=(const PdfIdentifier& other);

    // The bytes of a name from its written text; a "#" without two hexadecimal digits
    // after it is kept as it is.
    static std::string decodeName(std::string text);

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};

bool operator==(const PdfIdentifier& a, const PdfIdentifier& b);
bool operator!=(const PdfIdentifier& a, const PdfIdentifier& b);
bool operator<(const PdfIdentifier& a, const PdfIdentifier& b);

// 0-9 for "0"-"9", 10-15 for "A"-"F" and "a"-"f", -1 otherwise.
int hexDigitValue(int c);
