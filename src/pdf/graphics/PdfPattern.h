// The stream of a tiling pattern made from its cell (PdfPatPaint): /Matrix when the cell has
// one, /Type /Pattern, /BBox, /Resources, /TilingType 1, /PatternType 1, /PaintType (1
// coloured, 2 uncoloured), /XStep, /YStep and /Length in this order, and the cell's content
// compressed with Flate.
#pragma once

#include "pdf/objects/PdfStream.h"

class PdfPatPaint;

class PdfPattern : public PdfStream {
public:
    // Takes the cell's resources. A step of 0, or not a number, throws before anything is taken.
    explicit PdfPattern(PdfPatPaint& paint);
    PdfPattern(const PdfPattern& other) = default;
    ~PdfPattern() override;

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
