// The PDF number value: a double and its text. Integers are written in decimal, reals
// with 20 decimals through formatDouble (trailing zeros removed, the point kept).
#pragma once

#include "pdf/objects/PdfElem.h"

class PdfNumber : public PdfElem {
public:
    explicit PdfNumber(int32_t value);
    explicit PdfNumber(uint32_t value);
    explicit PdfNumber(float value);
    explicit PdfNumber(double value);
    // The text exactly as given; the value is its atof with blanks trimmed at both ends.
    explicit PdfNumber(const std::string& text);

    // Grows the value and rewrites the text as a real.
    void add(double d);
    // Grows the value and rewrites the text as the value truncated toward zero.
    void add(int32_t i);

    // Truncated toward zero and clamped to the 32-bit range (0 for an undefined value).
    int32_t intValue() const;
    double doubleValue() const { return value; }

protected:
    std::unique_ptr<PdfElem> doClone() const override;

private:
    double value;
};
