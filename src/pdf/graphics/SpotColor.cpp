/*
 * Both public constructors check the space and clean the tint before delegating to the private
 * one, which reads the alternate colour at once to compute the base class's preview.
 */
#include "pdf/graphics/SpotColor.h"

#include "pdf/graphics/PdfColorSpot.h"

#include <cmath>

namespace {

const PdfColorSpot& checkedSpot(const PdfColorSpot* spot) {
    if (spot == nullptr)
        throw "SpotColor::SpotColor ::: no spot color space";
    return *spot;
}

// A NaN kept as the tint would make a colour unequal even to itself in equals.
float definedTint(float tint) {
    return std::isnan(tint) ? 0.0f : tint;
}

// Tint 0 previews as white, tint 1 as the alternate.
float previewFraction(uint8_t alternateByte, float tint) {
    // Alternate byte 51 at tint 0.5 gives (0.2 - 1) * 0.5 + 1 = 0.6.
    return static_cast<float>((alternateByte / 255.0 - 1.0) * static_cast<double>(tint) + 1.0);
}

} // namespace

SpotColor::SpotColor(const PdfColorSpot* s, float t) : SpotColor(checkedSpot(s), definedTint(t)) {}

// Checked in both arguments because their evaluation order is unspecified.
SpotColor::SpotColor(const PdfColorSpot* s)
    : SpotColor(checkedSpot(s), definedTint(checkedSpot(s).getTint())) {}

SpotColor::SpotColor(const PdfColorSpot& s, float t)
    : ExtendedColorOneRaw(OwnKind{}, colorKindSpot,
                          previewFraction(s.getAlternateColor()->getRed(), t),
                          previewFraction(s.getAlternateColor()->getGreen(), t),
                          previewFraction(s.getAlternateColor()->getBlue(), t)),
      spot(&s), tint(t) {}

SpotColor::~SpotColor() = default;

bool SpotColor::equals(const SpotColor* other) const {
    return other != nullptr && other->tint == tint;
}
