/*
 * Specialises the form builder for pattern cells. The constructors fix the kind and the colouring,
 * drawing goes through PdfTemplate, and makeObject supplies a pattern stream in place of a form's
 * when the cell is stored.
 */
#include "pdf/graphics/PdfPatPaint.h"

#include "pdf/graphics/ColorOneRaw.h"
#include "pdf/graphics/PdfPattern.h"

PdfPatPaint::PdfPatPaint() : PdfTemplate(nullptr, kindPattern) {}

PdfPatPaint::PdfPatPaint(PdfGraphicsDocument* engine) : PdfTemplate(engine, kindPattern) {}

// Only the colour's ARGB value is kept, so the colour object need not outlive this call.
PdfPatPaint::PdfPatPaint(PdfGraphicsDocument* engine, const ColorOneRaw* color)
    : PdfTemplate(engine, kindPattern), uncolored(true),
      defaultColor(color != nullptr ? ArgbColor(color->getValue()) : defaultGray) {}

PdfPatPaint::PdfPatPaint(DuplicateOf of, const PdfPatPaint& original)
    : PdfTemplate(of, kindPattern), xStep(original.xStep), yStep(original.yStep),
      uncolored(original.uncolored), defaultColor(original.defaultColor) {}

// The storing has to start in this destructor: once it has finished, a virtual call to makeObject
// no longer reaches the override below.
PdfPatPaint::~PdfPatPaint() {
    // Its object is its pattern stream, which only it can make.
    storeAndRelease();
}

void PdfPatPaint::setPatternMatrix(float a, float b, float c, float d, float e, float f) {
    setMatrix(a, b, c, d, e, f);
}

const PdfEngineRef& PdfPatPaint::getPatternReference() const {
    if (getReference() == nullptr)
        throw "PdfPatPaint::getPatternReference ::: the pattern has no document";
    return *getReference();
}

// Does nothing for a coloured cell.
void PdfPatPaint::checkNoColor() const {
    if (uncolored)
        throw "PdfPatPaint::checkNoColor ::: colors are prohibited in uncolored tile patterns";
}

std::unique_ptr<PdfPattern> PdfPatPaint::getPattern() {
    return std::make_unique<PdfPattern>(*this);
}

std::unique_ptr<PdfPatPaint> PdfPatPaint::getDuplicate() const {
    return std::unique_ptr<PdfPatPaint>(new PdfPatPaint(DuplicateOf{*this}, *this));
}

std::unique_ptr<PdfStream> PdfPatPaint::makeObject() {
    return getPattern();
}
