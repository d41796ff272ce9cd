// The PDF null value.
#pragma once

#include "pdf/objects/PdfElem.h"

class PdfNilRef : public PdfElem {
public:
    PdfNilRef();

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
