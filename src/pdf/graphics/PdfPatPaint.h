// The cell of a tiling pattern being built: a form (PdfTemplate, kind 3) whose content is drawn
// once and repeated every x step and y step over the area it paints. A coloured cell sets its
// own colours; an uncoloured one is a stencil painted in the colour given where the pattern is
// used (its default colour when none is), and refuses every colour operation. The cell's object
// is its pattern stream (PdfPattern), stored under the cell's reference once, when the cell
// goes or when the document ends.
#pragma once

#include "pdf/graphics/ArgbColor.h"
#include "pdf/graphics/PdfTemplate.h"
#include "pdf/graphics/PdfTilingPaint.h"

#include <memory>

class ColorOneRaw;
class PdfPattern;

class PdfPatPaint : public PdfTemplate, public PdfTilingPaint {
public:
    // The default colour of an uncoloured cell given none: opaque mid gray.
    static constexpr ArgbColor defaultGray{128, 128, 128};

    // A coloured cell without a document.
    PdfPatPaint();
    // A coloured cell on the document.
    explicit PdfPatPaint(PdfGraphicsDocument* engine);
    // An uncoloured cell on the document, its default colour the colour's ARGB value (of a
    // gray, CMYK or spot colour: its RGB preview), defaultGray when null.
    PdfPatPaint(PdfGraphicsDocument* engine, const ColorOneRaw* defaultColor);
    ~PdfPatPaint() override;

    // The steps are 0 until set; a pattern stream with a step of 0 throws.
    void setXStep(float step) { xStep = step; }
    void setYStep(float step) { yStep = step; }
    float getXStep() const { return xStep; }
    float getYStep() const { return yStep; }
    // The pattern's matrix, from pattern space to the default space of the page it is used on.
    void setPatternMatrix(float a, float b, float c, float d, float e, float f);

    bool isUncolored() const override { return uncolored; }
    // The default colour of an uncoloured cell; opaque black for a coloured one, which has
    // none and is never painted in one.
    ArgbColor getDefaultColor() const override { return defaultColor; }
    // The cell's own reference; one without a document throws.
    const PdfEngineRef& getPatternReference() const override;
    bool isOfDocument(const PdfGraphicsDocument* document) const override {
        return PdfTemplate::isOfDocument(document);
    }

    // Throws for an uncoloured cell.
    void checkNoColor() const override;

    // The pattern stream of the cell, which takes the cell's resources (see getResources): the
    // document's copy is made when the cell is stored.
    std::unique_ptr<PdfPattern> getPattern();

    // A new cell on the same document with the same reference, resources, box, steps, matrix,
    // colouring and default colour; its text is empty and its state fresh. It is never stored.
    std::unique_ptr<PdfPatPaint> getDuplicate() const;

protected:
    std::unique_ptr<PdfStream> makeObject() override;

private:
    PdfPatPaint(DuplicateOf of, const PdfPatPaint& original);

    float xStep = 0.0f;
    float yStep = 0.0f;
    bool uncolored = false;
    ArgbColor defaultColor;
};
