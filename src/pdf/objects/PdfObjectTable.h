// The object table of a document as its values see it: what a reference resolves against, and
// where a stream reserves the number of its length object. The document implements it.
#pragma once

#include <cstdint>
#include <memory>

class PdfElem;
class PdfEngineRef;

class PdfObjectTable {
public:
    virtual ~PdfObjectTable() = default;

    // The stored object, or null.
    virtual PdfElem* getObject(int32_t number) const = 0;
    // Stores the object under the next number; the reference belongs to the caller.
    virtual std::unique_ptr<PdfEngineRef> addObject(std::unique_ptr<PdfElem> obj) = 0;
    // Reserves the next number for an object given later with setObject.
    virtual std::unique_ptr<PdfEngineRef> newReference() = 0;
    // Stores the object under a number reserved by newReference; returns ref.
    virtual PdfEngineRef* setObject(std::unique_ptr<PdfElem> obj, PdfEngineRef* ref) = 0;

    // The value itself, the object that a table's reference points at, or null (for null,
    // the null value, and references that carry no table).
    static PdfElem* resolve(PdfElem* value);
    static const PdfElem* resolve(const PdfElem* value);
};
