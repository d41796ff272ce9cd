// A reference made by a document's object table. The writer frames every object with
// generation 0, so it always writes "<number> 0 R"; its stored text stays empty.
#pragma once

#include "pdf/objects/PdfRef.h"

class PdfEngineRef : public PdfRef {
public:
    // The document is not owned; it is what the reference resolves against.
    PdfEngineRef(PdfEngine* engine, int32_t objectNumber, int32_t generation);

    void write(std::string* out, PdfEngine* engine) const override;

    PdfEngine* getEngine() const { return engine; }

protected:
    std::unique_ptr<PdfElem> doClone() const override;

private:
    PdfEngine* engine;
};
