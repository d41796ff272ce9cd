/*
 * Builds the four-number array of a rectangle and keeps the same edges as doubles, so the getters
 * need not read the array. Both are set in one constructor, and both add overrides refuse
 * elements, which keeps them in agreement.
 */
#include "pdf/objects/PdfRectangle.h"

#include "pdf/objects/PdfNumber.h"

#include <utility>

PdfRectangle::PdfRectangle(double x0, double y0, double x1, double y1, int32_t rotation)
    : llx(x0), lly(y0), urx(x1), ury(y1) {
    // Swapped before the array is filled: 0 0 595 842 turned by 90 is stored as 0 0 842 595.
    if (rotation == 90 || rotation == 270) {
        std::swap(llx, lly);
        std::swap(urx, ury);
    }
    for (double v : {llx, lly, urx, ury})
        elements.push_back(std::make_unique<PdfNumber>(v));
}

PdfRectangle::PdfRectangle(double x1, double y1, int32_t rotation)
    : PdfRectangle(0, 0, x1, y1, rotation) {}

PdfRectangle::PdfRectangle(double x1, double y1) : PdfRectangle(0, 0, x1, y1, 0) {}

PdfRectangle::PdfRectangle(const PdfRectangle& other) = default;

PdfRectangle::~PdfRectangle() = default;

bool PdfRectangle::add(std::unique_ptr<PdfElem>) {
    return false;
}

bool PdfRectangle::add(const std::vector<int32_t>&) {
    return false;
}

std::unique_ptr<PdfRectangle> PdfRectangle::rotate() const {
    return std::make_unique<PdfRectangle>(lly, llx, ury, urx, 0);
}

std::unique_ptr<PdfElem> PdfRectangle::doClone() const {
    return std::make_unique<PdfRectangle>(*this);
}
