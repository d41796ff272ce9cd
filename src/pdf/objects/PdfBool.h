// The PDF boolean value: true or false.
#pragma once

#include "pdf/objects/PdfElem.h"

class PdfBool : public PdfElem {
public:
    explicit PdfBool(bool value);
    PdfBool(const PdfBool& other);

    std::string toString() const override;
    bool getValue() const { return value; }

protected:
    std::unique_ptr<PdfElem> doClone() const override;

private:
    bool value;
};
