/*
 * Keeps a boolean as a C++ value and as the PDF text chosen at construction, which the inherited
 * write() appends.
 */
#include "pdf/objects/PdfBool.h"

#include "pdf/objects/PdfNames.h"

PdfBool::PdfBool(bool v)
    : PdfElem(kindBool, v ? &PdfNames::trueText : &PdfNames::falseText), value(v) {}

PdfBool::PdfBool(const PdfBool& other) = default;

std::string PdfBool::toString() const {
    return value ? "true" : "false";
}

std::unique_ptr<PdfElem> PdfBool::doClone() const {
    return std::make_unique<PdfBool>(*this);
}
