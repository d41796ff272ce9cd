// A rectangle: an array of exactly four numbers (llx lly urx ury) with its corners kept
// as doubles. A rotation of 90 or 270 exchanges each x with its y.
#pragma once

#include "pdf/objects/PdfArr.h"

class PdfRectangle : public PdfArr {
public:
    PdfRectangle(double llx, double lly, double urx, double ury, int32_t rotation);
    // The lower-left corner is 0, 0.
    PdfRectangle(double urx, double ury, int32_t rotation);
    PdfRectangle(double urx, double ury);
    PdfRectangle(const PdfRectangle& other);
    ~PdfRectangle() override;

    // A rectangle keeps its four numbers: these return false and take nothing (the
    // element given is deleted).
    bool add(std::unique_ptr<PdfElem> element) override;
    bool add(const std::vector<int32_t>& values) override;

    double getLeft() const { return llx; }
    double getRight() const { return urx; }
    double getTop() const { return ury; }
    double getBottom() const { return lly; }
    // The edges moved inwards by the margin.
    double getLeft(int32_t margin) const { return llx + margin; }
    double getRight(int32_t margin) const { return urx - margin; }
    double getTop(int32_t margin) const { return ury - margin; }
    double getBottom(int32_t margin) const { return lly + margin; }
    double getWidth() const { return urx - llx; }
    double getHeight() const { return ury - lly; }

    // A new rectangle with the axes exchanged, rotation 0.
    std::unique_ptr<PdfRectangle> rotate() const;

protected:
    std::unique_ptr<PdfElem> doClone() const override;

private:
    double llx, lly, urx, ury;
};
