#include "pdf/objects/PdfResources.h"

PdfResources::PdfResources() = default;

PdfResources::~PdfResources() = default;

std::unique_ptr<PdfElem> PdfResources::doClone() const {
    return std::make_unique<PdfResources>(*this);
}
