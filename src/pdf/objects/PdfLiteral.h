// Ready-made PDF text, written unchanged (the /ID array, the /Encrypt byte strings, width
// arrays). The reader also uses it, with kind null, for keywords it does not recognise.
#pragma once

#include "pdf/objects/PdfElem.h"

class PdfLiteral : public PdfElem {
public:
    explicit PdfLiteral(const std::string& text);
    PdfLiteral(int32_t kind, const std::string& text);

    void write(std::string* out, PdfWriteContext* engine) const override;

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
