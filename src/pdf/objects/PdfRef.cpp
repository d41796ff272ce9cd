/*
 * Builds the text of an indirect reference once, in the constructor, and writes it unchanged:
 * number 12 with generation 0 gives "12 0 R".
 */
#include "pdf/objects/PdfRef.h"

#include "util/NumberText.h"

PdfRef::PdfRef() : PdfElem(kindRef), objectNumber(0), generation(0) {}

PdfRef::PdfRef(int32_t number, int32_t gen)
    : PdfElem(kindRef), objectNumber(number), generation(gen) {
    text = intToString(number) + " " + intToString(gen) + " R";
}

void PdfRef::write(std::string* out, PdfWriteContext*) const {
    if (out != nullptr)
        out->append(text);
}

std::unique_ptr<PdfElem> PdfRef::doClone() const {
    return std::make_unique<PdfRef>(*this);
}
