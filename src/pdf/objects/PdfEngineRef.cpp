/*
 * Formats the reference from its object number each time it is written. A copy points to the same
 * table, which must outlive any use through getEngine().
 */
#include "pdf/objects/PdfEngineRef.h"

#include "util/NumberText.h"

PdfEngineRef::PdfEngineRef(PdfObjectTable* e, int32_t number, int32_t gen) : PdfRef(), engine(e) {
    objectNumber = number;
    generation = gen;
}

void PdfEngineRef::write(std::string* out, PdfWriteContext*) const {
    if (out == nullptr)
        return;
    out->append(intToString(objectNumber));
    out->append(" 0 R");
}

std::unique_ptr<PdfElem> PdfEngineRef::doClone() const {
    return std::make_unique<PdfEngineRef>(*this);
}
