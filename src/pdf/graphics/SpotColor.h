// A spot colour (kind 3): a tint of a spot colour space, which the colour refers to without
// owning it (the space must outlive the colour). The ARGB value previews the tint through
// the space's alternate colour.
#pragma once

#include "pdf/graphics/ExtendedColorOneRaw.h"

class PdfColorSpot;

class SpotColor : public ExtendedColorOneRaw {
public:
    // The tint is kept as given (an undefined one as 0). A missing space throws.
    SpotColor(const PdfColorSpot* spot, float tint);
    // The space's own tint.
    explicit SpotColor(const PdfColorSpot* spot);
    ~SpotColor() override;

    const PdfColorSpot* getSpot() const { return spot; }
    float getTint() const { return tint; }
    // Same tint (exact), whatever the spaces; a missing colour is unequal.
    bool equals(const SpotColor* other) const;
    int32_t hashCode() const { return 0; }

private:
    SpotColor(const PdfColorSpot& spot, float tint);

    const PdfColorSpot* spot;
    float tint;
};
