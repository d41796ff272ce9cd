// The colour values of the graphics library. ColorOneRaw is a plain RGB colour (kind 0) and
// the base of the extended colours (gray, CMYK, spot); every colour parameter of the
// library is a ColorOneRaw, and colorKindOf tells which class it is. A plain ArgbColor is
// passed wrapped in a ColorOneRaw.
#pragma once

#include "pdf/graphics/ArgbColor.h"

// Colour kinds, as every writer of the graphics library numbers them.
enum ColorKind : int32_t {
    colorKindRgb = 0,
    colorKindGray = 1,
    colorKindCmyk = 2,
    colorKindSpot = 3,
    colorKindTilingPattern = 4,  // no class; the writers refuse or skip it
    colorKindShadingPattern = 5, // likewise
};

class ColorOneRaw : public ArgbColor {
public:
    ColorOneRaw() = default;
    ColorOneRaw(uint8_t red, uint8_t green, uint8_t blue) : ArgbColor(red, green, blue) {}
    explicit ColorOneRaw(const ArgbColor& color) : ArgbColor(color) {}
    virtual ~ColorOneRaw();

    // The kind of the dynamic type: 0 (RGB, from the ARGB bytes) here.
    virtual int32_t colorKind() const;
};

// The kind of any colour: its extended kind, else 0.
inline int32_t colorKindOf(const ColorOneRaw& color) {
    return color.colorKind();
}
