// A colour as one 32-bit ARGB word: alpha in bits 24 to 31, then red, green and blue. The
// plain value that the colour classes of the graphics library rest on; not polymorphic.
#pragma once

#include <cstdint>

class ArgbColor {
public:
    // Opaque black.
    constexpr ArgbColor() = default;
    // Opaque (alpha 255).
    constexpr ArgbColor(uint8_t red, uint8_t green, uint8_t blue)
        : argb(0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue)) {}
    constexpr explicit ArgbColor(uint32_t value) : argb(value) {}

    constexpr uint32_t getValue() const { return argb; }
    constexpr uint8_t getAlpha() const { return uint8_t(argb >> 24); }
    constexpr uint8_t getRed() const { return uint8_t(argb >> 16); }
    constexpr uint8_t getGreen() const { return uint8_t(argb >> 8); }
    constexpr uint8_t getBlue() const { return uint8_t(argb); }

private:
    uint32_t argb = 0xFF000000u;
};
