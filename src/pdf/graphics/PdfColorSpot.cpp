/*
 * Describes a spot colour as a Separation array: the ink's name, a device colour space to fall
 * back on, and a function from tint to that space. The kind of the alternate colour selects the
 * space and the function's end points, from no ink at 0 to the full alternate at 1.
 */
#include "pdf/graphics/PdfColorSpot.h"

#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfFunc.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"

#include <cmath>

namespace {

// Runs inside the initialiser list, so getSpotObject can dereference the alternate without a
// check.
const ColorOneRaw* checkedAlternate(const ColorOneRaw* alternate) {
    if (alternate == nullptr)
        throw "PdfColorSpot::PdfColorSpot ::: no alternate color";
    return alternate;
}

} // namespace

PdfColorSpot::PdfColorSpot(const std::string& n, float t, const ColorOneRaw* alt)
    : tint(std::isnan(t) ? 0.0f : t), name(n, true), alternate(checkedAlternate(alt)) {}

PdfColorSpot::~PdfColorSpot() = default;

std::unique_ptr<PdfArr> PdfColorSpot::getSpotObject(PdfGraphicsDocument* engine) const {
    const PdfIdentifier* space = nullptr;
    std::vector<float> c0, c1;
    switch (colorKindOf(*alternate)) {
    case colorKindGray:
        space = &PdfNames::DeviceGray;
        // White at tint 0, as with the other alternates.
        c0 = {1.0f};
        c1 = {static_cast<const GrayColor*>(alternate)->getGray()};
        break;
    case colorKindCmyk: {
        const auto* cmyk = static_cast<const CMYKColor*>(alternate);
        space = &PdfNames::DeviceCMYK;
        // CMYK counts ink, so white is all zeros here but all ones in gray and RGB.
        c0 = {0.0f, 0.0f, 0.0f, 0.0f};
        c1 = {cmyk->getCyan(), cmyk->getMagenta(), cmyk->getYellow(), cmyk->getBlack()};
        break;
    }
    case colorKindRgb:
        space = &PdfNames::DeviceRGB;
        c0 = {1.0f, 1.0f, 1.0f};
        c1 = {static_cast<float>(alternate->getRed() / 255.0),
              static_cast<float>(alternate->getGreen() / 255.0),
              static_cast<float>(alternate->getBlue() / 255.0)};
        break;
    default:
        throw "PdfColorSpot::getSpotObject ::: rgb/gray/cmyk should be alternative color spaces";
    }
    auto array = std::make_unique<PdfArr>(std::make_unique<PdfIdentifier>(PdfNames::Separation));
    array->add(std::make_unique<PdfIdentifier>(name));
    array->add(std::make_unique<PdfIdentifier>(*space));
    // Exponent 1 makes the blend linear: a gray alternate of 0.2 at tint 0.5 gives 1 + 0.5 * (0.2
    // - 1) = 0.6.
    std::unique_ptr<PdfFunc> transform =
        PdfFunc::createExponential(engine, {0.0f, 1.0f}, {}, c0, c1, 1.0f);
    array->add(transform->getReference().clone());
    return array;
}
