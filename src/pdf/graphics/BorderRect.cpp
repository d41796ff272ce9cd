/*
 * Decides from the mask and the widths whether and how wide a box's sides are drawn.
 */
#include "pdf/graphics/BorderRect.h"

BorderRect::BorderRect(double r, double t) : right(r), top(t) {}

bool BorderRect::hasBorders() const {
    if (mask < 1)
        return false;
    return borderWidth > 0.0 || widthLeft > 0.0 || widthRight > 0.0 || widthTop > 0.0 ||
           widthBottom > 0.0;
}

bool BorderRect::hasBorder(int32_t sides) const {
    // The undefined mask is -1, all bits set, so the test below would find every side.
    if (mask == undefinedMask)
        return false;
    return (mask & sides) == sides;
}

double BorderRect::getVariableBorderWidth(double sideWidth, int32_t side) const {
    if ((mask & side) == 0)
        return 0.0;
    return sideWidth == undefinedWidth ? borderWidth : sideWidth;
}
