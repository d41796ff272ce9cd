// The document as the graphics objects and the content builder see it: the object table in
// which functions, shadings, patterns, colour spaces and forms are stored, its registries,
// which give each shared resource one document-wide name and object, the resource registry of
// the page being built, and the forms and pattern cells still being built, which it stores
// when it ends. The document implements it.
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
class PdfTemplate;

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
    // Names a form of this document (Fm and the form counter) the first time; 0. The flag
    // means nothing. A form is known by its object number, so its duplicates share its name.
    virtual int32_t registerTemplate(const PdfTemplate& form, int32_t flag) = 0;
    // The form's name, given by registerTemplate (called when it has none yet).
    virtual const PdfIdentifier& getTemplateName(const PdfTemplate& form) = 0;

    // The resource registry of the page being built, or null; shared, so that a builder
    // holding it outlives the page's end safely.
    virtual std::shared_ptr<PdfContentResources> getContentResources() const = 0;
    // A new, empty registry for a form's or a pattern cell's own stream.
    virtual std::shared_ptr<PdfContentResources> newContentResources() const = 0;

    // ---- Forms and pattern cells being built ----
    //
    // A form or pattern cell made on the document is stored under its reserved reference once:
    // when its builder goes, or when the document ends, whichever comes first. The document
    // keeps the builders still alive until then; when it ends, or goes, or starts another
    // document, it lets go of them (PdfTemplate::releaseDocument).

    // Takes the builder in; the ticket returned names it to endPendingForm.
    virtual uint64_t addPendingForm(PdfTemplate& form) = 0;
    // The builder has stored its object, or failed to with the message text (then the end of
    // the document fails: its pages may refer to the object). Never throws.
    virtual void endPendingForm(uint64_t ticket, const char* failure) noexcept = 0;
};
