/*
 * Holds ready-made text under kindRef or a kind the caller picks, and appends it without escaping;
 * a null output is skipped.
 */
#include "pdf/objects/PdfLiteral.h"

PdfLiteral::PdfLiteral(const std::string& t) : PdfElem(kindRef, &t) {}

PdfLiteral::PdfLiteral(int32_t k, const std::string& t) : PdfElem(k, &t) {}

void PdfLiteral::write(std::string* out, PdfWriteContext*) const {
    if (out != nullptr)
        out->append(text);
}

std::unique_ptr<PdfElem> PdfLiteral::doClone() const {
    return std::make_unique<PdfLiteral>(*this);
}
