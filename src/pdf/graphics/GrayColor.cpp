/*
 * Builds gray colours from an integer level or a fraction, and compares them by the clamped level.
 */
#include "pdf/graphics/GrayColor.h"

const GrayColor GrayColor::level0(int32_t(0));
// The level is 1 / 255, about 0.004, so nearly black.
const GrayColor GrayColor::level1(int32_t(1));

GrayColor::GrayColor(int32_t level)
    : ExtendedColorOneRaw(OwnKind{}, colorKindGray),
      gray(normalize(static_cast<float>(level / 255.0))) {}

GrayColor::GrayColor(float g)
    : ExtendedColorOneRaw(OwnKind{}, colorKindGray, g, g, g), gray(normalize(g)) {}

GrayColor::~GrayColor() = default;

bool GrayColor::equals(const GrayColor* other) const {
    return other != nullptr && other->gray == gray;
}

int32_t GrayColor::hashCode() const {
    return static_cast<int32_t>(gray);
}
