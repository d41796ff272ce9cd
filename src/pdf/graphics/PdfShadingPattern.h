// A shading pattern: a shading used as a fill or stroke colour, with an optional matrix from
// pattern space to the default space of the page. It is its own dictionary; it is made and
// owned by its user, and stored in the document (a copy of its entries, with its shading)
// exactly once, under the reference reserved on the first request.
#pragma once

#include "pdf/graphics/PdfResourceKey.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"

#include <memory>
#include <vector>

class PdfColorSpaceDetails;
class PdfGraphicsDocument;
class PdfShading;

class PdfShadingPattern : public PdfFrame, public PdfResourceKey {
public:
    // The shading is not owned and must outlive the pattern.
    explicit PdfShadingPattern(PdfShading* shading);
    // A copy of the entries and the shading, not named, reserved or stored yet.
    PdfShadingPattern(const PdfShadingPattern& other);
    ~PdfShadingPattern() override;

    // P and the number the document's pattern registry gives.
    const PdfIdentifier* getName() const { return name.get(); }
    void setName(int32_t number);
    // Reserved in the document on the first call.
    const PdfEngineRef& getReference();
    PdfShading* getShading() const { return shading; }
    const PdfIdentifier* getShadingName() const;
    const PdfEngineRef& getShadingReference();
    PdfColorSpaceDetails* getColorSpaceDetails() const;
    PdfGraphicsDocument* getEngine() const { return engine; }

    // Exactly six values.
    void setMatrix(const std::vector<float>& matrix);
    std::vector<float> getMatrix() const { return matrix; }

    // Stores the shading (once) and the pattern's entries, /Shading and /Matrix, under the
    // reference; a stored pattern is not stored again, and setMatrix throws.
    void writeObject();
    bool isStored() const { return stored; }

protected:
    std::unique_ptr<PdfElem> doClone() const override;

private:
    PdfShading* shading;
    PdfGraphicsDocument* engine;
    std::vector<float> matrix;
    std::unique_ptr<PdfIdentifier> name;
    std::unique_ptr<PdfEngineRef> reference;
    bool stored = false;
};
