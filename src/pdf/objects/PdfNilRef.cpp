/*
 * Makes the null value, whose text is the shared PdfNames::nullText.
 */
#include "pdf/objects/PdfNilRef.h"

#include "pdf/objects/PdfNames.h"

PdfNilRef::PdfNilRef() : PdfElem(kindNull, &PdfNames::nullText) {}

std::unique_ptr<PdfElem> PdfNilRef::doClone() const {
    return std::make_unique<PdfNilRef>(*this);
}
