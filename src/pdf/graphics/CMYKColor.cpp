/*
 * Builds CMYK colours from integers or fractions, each component clamped to 0..1, and compares
 * them by those components, not by the preview.
 */
#include "pdf/graphics/CMYKColor.h"

namespace {

float fraction(int32_t value) {
    return ExtendedColorOneRaw::normalize(static_cast<float>(value / 255.0));
}

// The preview fraction of one of red, green and blue, worked in double.
float previewFraction(float component, float black) {
    // May fall below 0: cyan 0.7 with black 0.5 gives -0.2, which toByte turns into 0.
    return static_cast<float>(1.0 - static_cast<double>(component) - static_cast<double>(black));
}

} // namespace

CMYKColor::CMYKColor(int32_t c, int32_t m, int32_t y, int32_t k)
    : ExtendedColorOneRaw(OwnKind{}, colorKindCmyk), cyan(fraction(c)), magenta(fraction(m)),
      yellow(fraction(y)), black(fraction(k)) {}

// Clamps before delegating, so the preview and the fields come from the same values.
CMYKColor::CMYKColor(float c, float m, float y, float k)
    : CMYKColor(normalize(c), normalize(m), normalize(y), normalize(k), true) {}

CMYKColor::CMYKColor(float c, float m, float y, float k, bool)
    : ExtendedColorOneRaw(OwnKind{}, colorKindCmyk, previewFraction(c, k), previewFraction(m, k),
                          previewFraction(y, k)),
      cyan(c), magenta(m), yellow(y), black(k) {}

CMYKColor::~CMYKColor() = default;

bool CMYKColor::equals(const CMYKColor* other) const {
    return other != nullptr && other->cyan == cyan && other->magenta == magenta &&
           other->yellow == yellow && other->black == black;
}

// The casts truncate, so a component counts only when it is exactly 1; equal colours still hash
// alike.
int32_t CMYKColor::hashCode() const {
    return static_cast<int32_t>(cyan) ^ static_cast<int32_t>(magenta) ^
           static_cast<int32_t>(yellow) ^ static_cast<int32_t>(black);
}
