// A colour with a kind of its own: the base of GrayColor (1), CMYKColor (2) and SpotColor (3),
// and on its own the pattern kinds, which have no fields. Its ARGB value is a preview in RGB.
#pragma once

#include "pdf/graphics/ColorOneRaw.h"

class ExtendedColorOneRaw : public ColorOneRaw {
public:
    // Opaque black. Kinds 1 to 3 are refused: they exist only with their classes' fields.
    explicit ExtendedColorOneRaw(int32_t kind);
    // Red, green and blue from fractions (see toByte).
    ExtendedColorOneRaw(int32_t kind, float red, float green, float blue);
    ~ExtendedColorOneRaw() override;

    int32_t colorKind() const override;
    int32_t getKind() const { return kind; }

    // Clamped to 0..1; an undefined value is 0.
    static float normalize(float value);
    // The byte of a fraction: normalized, times 255, truncated toward zero.
    static uint8_t toByte(float fraction);

protected:
    // For the classes of kinds 1 to 3.
    struct OwnKind {};
    ExtendedColorOneRaw(OwnKind, int32_t kind);
    ExtendedColorOneRaw(OwnKind, int32_t kind, float red, float green, float blue);

private:
    static int32_t checkedKind(int32_t kind);

    int32_t kind;
};
