/*
 * Keeps a kind beside the RGB preview built from clamped fractions. The public constructors check
 * the kind; the OwnKind ones take it as the derived class gives it.
 */
#include "pdf/graphics/ExtendedColorOneRaw.h"

#include <cmath>

int32_t ExtendedColorOneRaw::checkedKind(int32_t k) {
    if (k == colorKindGray || k == colorKindCmyk || k == colorKindSpot)
        throw "ExtendedColorOneRaw::ExtendedColorOneRaw ::: gray, cmyk and spot colors are made "
              "by their own classes";
    return k;
}

ExtendedColorOneRaw::ExtendedColorOneRaw(int32_t k) : kind(checkedKind(k)) {}

ExtendedColorOneRaw::ExtendedColorOneRaw(int32_t k, float red, float green, float blue)
    : ColorOneRaw(toByte(red), toByte(green), toByte(blue)), kind(checkedKind(k)) {}

ExtendedColorOneRaw::ExtendedColorOneRaw(OwnKind, int32_t k) : kind(k) {}

ExtendedColorOneRaw::ExtendedColorOneRaw(OwnKind, int32_t k, float red, float green, float blue)
    : ColorOneRaw(toByte(red), toByte(green), toByte(blue)), kind(k) {}

ExtendedColorOneRaw::~ExtendedColorOneRaw() = default;

int32_t ExtendedColorOneRaw::colorKind() const {
    return kind;
}

float ExtendedColorOneRaw::normalize(float value) {
    // NaN fails both comparisons, so without its own test it would pass through and reach the
    // integer cast in toByte.
    if (std::isnan(value) || value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

uint8_t ExtendedColorOneRaw::toByte(float fraction) {
    // 0.5 gives 127.5 and so byte 127: the fraction is cut off, not rounded.
    return static_cast<uint8_t>(static_cast<int>(normalize(fraction) * 255.0));
}
