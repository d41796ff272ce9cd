// A form XObject being built: content drawn once (the content builder's operations) and placed
// on pages and in other forms by name (PdfCharSeq::addTemplate). It has its own resource
// registry, a bounding box, an optional matrix from form space to the space it is placed in,
// and the reference of its object, reserved when it is made on a document.
//
// The form's object (a Flate-compressed stream of its content with /BBox, /Matrix and its
// /Resources) is stored under that reference once: when the builder goes, or when the document
// ends, whichever comes first; until then the content may grow. A duplicate shares the form's
// reference and resources but is never stored. The tiling pattern's cell (PdfPatPaint) is a
// form of kind 3 whose object is its pattern stream.
#pragma once

#include "pdf/graphics/BorderRect.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/graphics/PdfGraphicsDocument.h"

#include <cstdint>
#include <memory>

class PdfArr;
class PdfEngineRef;
class PdfResources;
class PdfStream;

class PdfTemplate : public PdfCharSeq {
public:
    static constexpr int32_t kindTemplate = 1;
    static constexpr int32_t kindPattern = 3;

    // On a document: its own, empty resources and a reference reserved at once. Without one
    // (null): neither, and nothing is ever stored.
    explicit PdfTemplate(PdfGraphicsDocument* engine);
    ~PdfTemplate() override;

    // A template of width by height on the document, named by the document's form registry
    // (the flag means nothing).
    static std::unique_ptr<PdfTemplate> createTemplate(PdfGraphicsDocument* engine, double width,
                                                       double height, int32_t flag = 0);
    // The builder's own: a template on the same document.
    using PdfCharSeq::createTemplate;

    // The box from (0, 0): left and bottom become 0.
    void setWidth(double width);
    void setHeight(double height);
    double getWidth() const { return boundingBox->getWidth(); }
    double getHeight() const { return boundingBox->getHeight(); }
    const BorderRect& getBoundingBox() const { return *boundingBox; }
    // Null keeps the box there is.
    void setBoundingBox(std::unique_ptr<BorderRect> box);

    // The six numbers from form space to the space the form is placed in; numbers that are
    // not finite throw.
    void setMatrix(double a, double b, double c, double d, double e, double f);
    // Null until set.
    const PdfArr* getMatrix() const { return matrix.get(); }

    // Null for a template without a document.
    const PdfEngineRef* getReference() const { return reference.get(); }
    int32_t getKind() const { return kind; }
    // Made on the document the engine is making now (not an earlier one of it); a duplicate
    // is of its original's document.
    bool isOfDocument(const PdfGraphicsDocument* document) const { return made.isOf(document); }

    // The form's resources dictionary from its registry, which gives its dictionaries up: the
    // form's object takes them when it is stored, so a call before leaves it /ProcSet alone.
    std::unique_ptr<PdfResources> getResources();

    // Marked content of a variable text field: "/Tx BMC " and "EMC ", no separator.
    void beginVariableText();
    void endVariableText();

    // A new template on the same document with the same reference, resources (its names go
    // there too), box, matrix and separator; its text is empty, its state fresh, its kind 1.
    // It is never stored.
    std::unique_ptr<PdfTemplate> getDuplicate() const;

    // Stores the form's object under its reference now, once; nothing for a duplicate, a
    // template without a document, or one stored already. The content stays the builder's,
    // but what is drawn afterwards is in no object.
    void writeObject();
    bool isStored() const { return stored; }
    // The document ends or goes: the template no longer refers to it and is never stored.
    void releaseDocument();

protected:
    PdfTemplate(PdfGraphicsDocument* engine, int32_t kind);
    // A duplicate's template part.
    struct DuplicateOf {
        const PdfTemplate& original;
    };
    PdfTemplate(DuplicateOf of, int32_t kind);

    // The object stored for the form; a pattern cell makes its pattern stream.
    virtual std::unique_ptr<PdfStream> makeObject();
    // Stores the object unless it is stored, and lets go of the document; never throws. Each
    // class whose makeObject differs calls it first thing in its destructor, while it is still
    // itself.
    void storeAndRelease() noexcept;

private:
    void endPending(const char* failure) noexcept;

    int32_t kind;
    PdfDocumentBond made;
    std::unique_ptr<PdfEngineRef> reference;
    std::unique_ptr<BorderRect> boundingBox;
    std::unique_ptr<PdfArr> matrix;
    // The document's ticket of a template it will store; 0 when there is none to store.
    uint64_t pendingTicket = 0;
    bool stored = false;
};
