// The resources dictionary of a page or form XObject, as PageResources builds it.
#pragma once

#include "pdf/objects/PdfFrame.h"

class PdfResources : public PdfFrame {
public:
    PdfResources();
    ~PdfResources() override;

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
