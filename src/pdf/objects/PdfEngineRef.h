// A reference made by a document's object table. The writer frames every object with
// generation 0, so it always writes "<number> 0 R"; its stored text stays empty.
#pragma once

#include "pdf/objects/PdfRef.h"

class PdfObjectTable;

class PdfEngineRef : public PdfRef {
public:
    // The document is not owned; it is what the reference resolves against.
    PdfEngineRef(PdfObjectTable* engine, int32_t objectNumber, int32_t generation);

    void write(std::string* out, PdfWriteContext* engine) const override;

    PdfObjectTable* getEngine() const { return engine; }

protected:
    std::unique_ptr<PdfElem> doClone() const override;

private:
    PdfObjectTable* engine;
};
