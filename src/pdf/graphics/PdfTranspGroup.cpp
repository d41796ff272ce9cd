/*
 * Puts /S in at construction and leaves out a flag that is off, since an absent /I or /K already
 * means false in PDF.
 */
#include "pdf/graphics/PdfTranspGroup.h"

#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfNames.h"

PdfTranspGroup::PdfTranspGroup() {
    set(PdfNames::S, std::make_unique<PdfIdentifier>(PdfNames::Transparency));
}

PdfTranspGroup::~PdfTranspGroup() = default;

void PdfTranspGroup::setIsolated(bool isolated) {
    if (isolated)
        set(PdfNames::I, std::make_unique<PdfBool>(true));
    else
        remove(PdfNames::I);
}

void PdfTranspGroup::setKnockout(bool knockout) {
    if (knockout)
        set(PdfNames::K, std::make_unique<PdfBool>(true));
    else
        remove(PdfNames::K);
}

// Copies as the derived type, so a clone keeps its setters.
std::unique_ptr<PdfElem> PdfTranspGroup::doClone() const {
    return std::make_unique<PdfTranspGroup>(*this);
}
