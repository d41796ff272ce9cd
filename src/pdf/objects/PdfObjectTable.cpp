/*
 * Turns a value that may be a reference into the object it stands for, following the reference
 * through the table it carries.
 */
#include "pdf/objects/PdfObjectTable.h"

#include "pdf/objects/PdfEngineRef.h"

PdfElem* PdfObjectTable::resolve(PdfElem* value) {
    if (value == nullptr || value->isNull())
        return nullptr;
    if (!value->isRef())
        return value;
    // Plain references and ready-made texts carry no document to resolve against.
    auto* ref = dynamic_cast<PdfEngineRef*>(value);
    if (ref == nullptr || ref->getEngine() == nullptr)
        return nullptr;
    // One step only: whatever is stored under the number is returned as it is.
    return ref->getEngine()->getObject(ref->getObjectNumber());
}

const PdfElem* PdfObjectTable::resolve(const PdfElem* value) {
    return resolve(const_cast<PdfElem*>(value));
}
