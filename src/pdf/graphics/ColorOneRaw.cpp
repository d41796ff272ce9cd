/*
 * Gives the base colour its RGB kind, which extended colours override.
 */
#include "pdf/graphics/ColorOneRaw.h"

ColorOneRaw::~ColorOneRaw() = default;

int32_t ColorOneRaw::colorKind() const {
    return colorKindRgb;
}
