// A gray colour (kind 1): the level as a fraction, 0 black to 1 white.
#pragma once

#include "pdf/graphics/ExtendedColorOneRaw.h"

class GrayColor : public ExtendedColorOneRaw {
public:
    // gray = level / 255, clamped; the ARGB preview stays opaque black.
    explicit GrayColor(int32_t level);
    // gray clamped to 0..1, and the preview red = green = blue from it.
    explicit GrayColor(float gray);
    explicit GrayColor(double gray) : GrayColor(static_cast<float>(gray)) {}
    ~GrayColor() override;

    float getGray() const { return gray; }
    // Same level (exact); a missing colour is unequal.
    bool equals(const GrayColor* other) const;
    int32_t hashCode() const;

    // Built with the integer levels 0 and 1 when the module is loaded.
    static const GrayColor level0;
    static const GrayColor level1;

private:
    float gray;
};
