// A CMYK colour (kind 2): cyan, magenta, yellow and black as fractions.
#pragma once

#include "pdf/graphics/ExtendedColorOneRaw.h"

class CMYKColor : public ExtendedColorOneRaw {
public:
    // Each component = value / 255, clamped; the ARGB preview stays opaque black.
    CMYKColor(int32_t cyan, int32_t magenta, int32_t yellow, int32_t black);
    // Each component clamped to 0..1; the preview is red 1 - c - k, green 1 - m - k,
    // blue 1 - y - k.
    CMYKColor(float cyan, float magenta, float yellow, float black);
    CMYKColor(double cyan, double magenta, double yellow, double black)
        : CMYKColor(static_cast<float>(cyan), static_cast<float>(magenta),
                    static_cast<float>(yellow), static_cast<float>(black)) {}
    ~CMYKColor() override;

    float getCyan() const { return cyan; }
    float getMagenta() const { return magenta; }
    float getYellow() const { return yellow; }
    float getBlack() const { return black; }
    // All four components equal (exact); a missing colour is unequal.
    bool equals(const CMYKColor* other) const;
    int32_t hashCode() const;

private:
    CMYKColor(float c, float m, float y, float k, bool);

    float cyan, magenta, yellow, black;
};
