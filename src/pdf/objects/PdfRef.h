// An indirect reference: object number, generation and "R".
#pragma once

#include "pdf/objects/PdfElem.h"

class PdfRef : public PdfElem {
public:
    // Names object 0, generation 0, and builds no reference text.
    PdfRef();
    PdfRef(int32_t objectNumber, int32_t generation);

    void write(std::string* out, PdfWriteContext* engine) const override;

    int32_t getObjectNumber() const { return objectNumber; }
    int32_t getGeneration() const { return generation; }

protected:
    std::unique_ptr<PdfElem> doClone() const override;

    // PdfRef::write outputs the text built by the constructor, so changing these numbers alone
    // does not change it.
    int32_t objectNumber;
    int32_t generation;
};
