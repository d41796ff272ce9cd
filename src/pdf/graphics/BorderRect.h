// A rectangle that is a form's bounding box and that the content builder can draw as a box:
// a background colour, and borders on the sides the mask names, either all of one width and
// colour or each side of its own (variable borders), the corners then mitred where two sides
// of different colours meet. A plain value; the colours are not owned and must outlive it.
#pragma once

#include <cstdint>

class ColorOneRaw;

class BorderRect {
public:
    // Side bits of the border mask.
    static constexpr int32_t TOP = 1;
    static constexpr int32_t BOTTOM = 2;
    static constexpr int32_t LEFT = 4;
    static constexpr int32_t RIGHT = 8;
    static constexpr int32_t BOX = TOP | BOTTOM | LEFT | RIGHT;
    // The mask, a width or a side width that is not set.
    static constexpr int32_t undefinedMask = -1;
    static constexpr double undefinedWidth = -1.0;

    // From (0, 0) to (right, top), without borders or background.
    BorderRect(double right, double top);

    double getLeft() const { return left; }
    double getBottom() const { return bottom; }
    double getRight() const { return right; }
    double getTop() const { return top; }
    void setLeft(double v) { left = v; }
    void setBottom(double v) { bottom = v; }
    void setRight(double v) { right = v; }
    void setTop(double v) { top = v; }
    double getWidth() const { return right - left; }
    double getHeight() const { return top - bottom; }

    // Borders drawn at all: a mask above 0 and a width above 0, common or of a side.
    bool hasBorders() const;
    // Every side of the bits is in the mask; never for an undefined mask.
    bool hasBorder(int32_t sides) const;

    int32_t getBorder() const { return mask; }
    void setBorder(int32_t sides) { mask = sides; }
    double getBorderWidth() const { return borderWidth; }
    void setBorderWidth(double width) { borderWidth = width; }
    const ColorOneRaw* getBorderColor() const { return borderColor; }
    void setBorderColor(const ColorOneRaw* color) { borderColor = color; }
    const ColorOneRaw* getBackgroundColor() const { return backgroundColor; }
    void setBackgroundColor(const ColorOneRaw* color) { backgroundColor = color; }
    bool isUseVariableBorders() const { return useVariableBorders; }
    void setUseVariableBorders(bool on) { useVariableBorders = on; }

    // A side's width: 0 when the mask lacks the side (an undefined mask has every side), the
    // common width when the side has none of its own.
    double getBorderWidthLeft() const { return getVariableBorderWidth(widthLeft, LEFT); }
    double getBorderWidthRight() const { return getVariableBorderWidth(widthRight, RIGHT); }
    double getBorderWidthTop() const { return getVariableBorderWidth(widthTop, TOP); }
    double getBorderWidthBottom() const { return getVariableBorderWidth(widthBottom, BOTTOM); }
    double getVariableBorderWidth(double sideWidth, int32_t side) const;
    // The width of the side alone; undefinedWidth gives the side the common width.
    void setBorderWidthLeft(double width) { widthLeft = width; }
    void setBorderWidthRight(double width) { widthRight = width; }
    void setBorderWidthTop(double width) { widthTop = width; }
    void setBorderWidthBottom(double width) { widthBottom = width; }

    // A side's colour, else the common colour; null draws in black.
    const ColorOneRaw* getBorderColorLeft() const { return sideColor(colorLeft); }
    const ColorOneRaw* getBorderColorRight() const { return sideColor(colorRight); }
    const ColorOneRaw* getBorderColorTop() const { return sideColor(colorTop); }
    const ColorOneRaw* getBorderColorBottom() const { return sideColor(colorBottom); }
    void setBorderColorLeft(const ColorOneRaw* color) { colorLeft = color; }
    void setBorderColorRight(const ColorOneRaw* color) { colorRight = color; }
    void setBorderColorTop(const ColorOneRaw* color) { colorTop = color; }
    void setBorderColorBottom(const ColorOneRaw* color) { colorBottom = color; }

private:
    const ColorOneRaw* sideColor(const ColorOneRaw* own) const {
        return own != nullptr ? own : borderColor;
    }

    double left = 0.0;
    double bottom = 0.0;
    double right;
    double top;
    int32_t mask = undefinedMask;
    double borderWidth = undefinedWidth;
    const ColorOneRaw* borderColor = nullptr;
    const ColorOneRaw* backgroundColor = nullptr;
    bool useVariableBorders = false;
    double widthLeft = undefinedWidth;
    double widthRight = undefinedWidth;
    double widthTop = undefinedWidth;
    double widthBottom = undefinedWidth;
    const ColorOneRaw* colorLeft = nullptr;
    const ColorOneRaw* colorRight = nullptr;
    const ColorOneRaw* colorTop = nullptr;
    const ColorOneRaw* colorBottom = nullptr;
};
