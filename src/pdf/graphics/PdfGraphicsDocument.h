// The document as the graphics objects and the content builder see it: the object table in
// which functions, shadings, patterns and colour spaces are stored, its registries, which give
// each shared resource one document-wide name and object, and the resource registry of the
// page being built. The document implements it.
#pragma once

#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfIdentifier.h"
#include "pdf/objects/PdfObjectTable.h"

#include <memory>

class ColorOneRaw;
class PdfColorSpaceDetails;
class PdfColorSpot;
class PdfContentResources;
class PdfFrame;
class PdfGraphicsFont;
class PdfGraphicsFontRecord;
class PdfResourceKey;
class PdfShading;
class PdfShadingPattern;

// A resource name with the reference of the object it names.
struct PdfNamedReference {
    PdfIdentifier name;
    PdfEngineRef reference;
};

class PdfGraphicsDocument : public PdfObjectTable {
public:
    // Stores the object under the next number; the reference belongs to the caller.
    virtual std::unique_ptr<PdfEngineRef> addObject(std::unique_ptr<PdfElem> obj) = 0;

    // ---- Registries: one name and one object per resource and document ----

    // The record of the spot colour space (CS and a number), its Separation array stored.
    virtual PdfColorSpaceDetails* getColorSpace(const PdfColorSpot* spot) = 0;
    // The record of the font (F and a number), its font written at the end of the document;
    // null for a font of kind 4.
    virtual PdfGraphicsFontRecord* getFontInfo(PdfGraphicsFont& font) = 0;
    // The name of a tiling pattern (P and a number); the registry owns it.
    virtual const PdfIdentifier& getPatternName(const PdfResourceKey& pattern) = 0;
    // The record of the colour space [/Pattern base] for an uncoloured tiling pattern painted
    // in a colour of this kind (CS and a number), its array stored.
    virtual PdfColorSpaceDetails* addSimplePatternColorspace(const ColorOneRaw* color) = 0;
    // Names the shading (Sh and a number) and stores it, the first time.
    virtual void registerShading(PdfShading& shading) = 0;
    // Names the shading pattern (P and a number) and stores it with its shading, the first time.
    virtual void registerShadingPattern(PdfShadingPattern& pattern) = 0;
    // The name (GS and a number) and reference of a graphics-state parameter dictionary, taken
    // over; equal parameters share one object.
    virtual PdfNamedReference getExtGState(std::unique_ptr<PdfFrame> params) = 0;

    // The resource registry of the page being built, or null; shared, so that a builder
    // holding it outlives the page's end safely.
    virtual std::shared_ptr<PdfContentResources> getContentResources() const = 0;
};
