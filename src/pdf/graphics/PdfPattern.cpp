/*
 * Builds a tiling pattern stream in one pass over its cell. The constructor checks the steps
 * first, then fills the dictionary entries in order, copies the cell's content into the stream and
 * compresses it last. Nothing of the cell is asked for but its steps until both have passed, so a
 * refused cell still has its resources.
 */
#include "pdf/graphics/PdfPattern.h"

#include "pdf/graphics/PdfPatPaint.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfRectangle.h"
#include "pdf/objects/PdfResources.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Both tests are needed: NaN compares unequal to 0 and would pass the first one alone. A negative
// step such as -10 is accepted.
bool repeats(float step) {
    return step != 0.0f && std::isfinite(step);
}

} // namespace

PdfPattern::PdfPattern(PdfPatPaint& paint) {
    // A pattern that repeats nothing cannot be drawn: no reader takes it.
    if (!repeats(paint.getXStep()) || !repeats(paint.getYStep()))
        throw "PdfPattern::PdfPattern ::: xstep or ystep should be non zero";
    if (paint.getMatrix() != nullptr)
        set(PdfNames::Matrix, std::make_unique<PdfArr>(*paint.getMatrix()));
    set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::Pattern));
    const BorderRect& box = paint.getBoundingBox();
    set(PdfNames::BBox, std::make_unique<PdfRectangle>(box.getLeft(), box.getBottom(),
                                                       box.getRight(), box.getTop(), 0));
    set(PdfNames::Resources, paint.getResources());
    set(PdfNames::TilingType, std::make_unique<PdfNumber>(int32_t(1)));
    set(PdfNames::PatternType, std::make_unique<PdfNumber>(int32_t(1)));
    set(PdfNames::PaintType, std::make_unique<PdfNumber>(int32_t(paint.isUncolored() ? 2 : 1)));
    set(PdfNames::XStep, std::make_unique<PdfNumber>(static_cast<double>(paint.getXStep())));
    set(PdfNames::YStep, std::make_unique<PdfNumber>(static_cast<double>(paint.getYStep())));
    // The content must be in place before zip() runs.
    text = paint.getContent();
    // A size too large for 32 bits is held at the maximum instead of wrapping round to a small
    // number.
    rawSize =
        static_cast<uint32_t>(std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max()));
    set(PdfNames::Length, lengthNumber(text.size()));
    // Whatever zip() throws leaves as this one text, so callers meet the same kind of error as for
    // a bad step.
    try {
        zip();
    } catch (...) {
        throw "PdfPattern::PdfPattern ::: parsing error in PdfPatPaint stream";
    }
}

PdfPattern::~PdfPattern() = default;

std::unique_ptr<PdfElem> PdfPattern::doClone() const {
    return std::make_unique<PdfPattern>(*this);
}
