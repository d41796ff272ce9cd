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
    // The document being made: a number that each new document of the table changes, and
    // that no other document of the process has.
    virtual uint64_t getDocumentKey() const = 0;

    // The value itself, the object that a table's reference points at, or null (for null,
    // the null value, and references that carry no table).
    static PdfElem* resolve(PdfElem* value);
    static const PdfElem* resolve(const PdfElem* value);
};

// The document an object was made for. Such an object names objects of that document by
// their numbers, which stand for other objects, or none, in the next document of the same
// table: it belongs to that one document only.
class PdfDocumentBond {
public:
    explicit PdfDocumentBond(const PdfObjectTable* table)
        : table(table), key(table != nullptr ? table->getDocumentKey() : 0) {}

    bool isOf(const PdfObjectTable* document) const {
        return document != nullptr && document == table && key == document->getDocumentKey();
    }

private:
    const PdfObjectTable* table;
    uint64_t key;
};
