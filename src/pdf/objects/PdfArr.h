// The PDF array value. It owns its elements; a slot may be empty and is then written as
// null. Elements are separated by a blank only where the next form does not begin with
// a delimiter of its own.
#pragma once

#include "pdf/objects/PdfElem.h"

#include <vector>

class PdfArr : public PdfElem {
public:
    PdfArr();
    explicit PdfArr(std::unique_ptr<PdfElem> element);
    explicit PdfArr(const std::vector<int32_t>& values);
    explicit PdfArr(const std::vector<float>& values);
    // A deep copy: the copy owns copies of the elements.
    PdfArr(const PdfArr& other);
    PdfArr& operator=(const PdfArr&) = delete;
    ~PdfArr() override;

    void write(std::string* out, PdfWriteContext* engine) const override;
    std::string toString() const override;

    // Appends the element (null for an empty slot); returns true.
    virtual bool add(std::unique_ptr<PdfElem> element);
    // Appends one number per integer; returns true.
    virtual bool add(const std::vector<int32_t>& values);

    // Whether an element has the same kind and text; references compare by object
    // number (references made by a document have no text).
    bool contains(const PdfElem* element) const;
    // The element in the slot (null for an empty slot); throws for an index past the end.
    PdfElem* at(size_t index) const;
    size_t size() const { return elements.size(); }
    // Takes the slot out; the element passes to the caller.
    std::unique_ptr<PdfElem> remove(size_t index);
    // Puts the element in the slot instead; the old element passes to the caller. Throws for
    // an index past the end.
    std::unique_ptr<PdfElem> replace(size_t index, std::unique_ptr<PdfElem> element);

protected:
    std::unique_ptr<PdfElem> doClone() const override;

    std::vector<std::unique_ptr<PdfElem>> elements;
};
