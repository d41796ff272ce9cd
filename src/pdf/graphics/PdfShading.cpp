/*
 * Builds shading dictionaries and hands them to the document. The public builders check their
 * numbers, make a shading, choose its colour space from a colour and then attach a function whose
 * output count must match that colour's components. The axial and radial builders meet in
 * createGradient, and the two-colour ones reach it through simpleGradient, which makes the
 * function itself. The dictionary pointer doubles as the state: it is filled while the shading is
 * open and becomes null when writeObject moves it to the document, after which the setters throw.
 * Box and anti-alias settings wait in fields until that moment.
 */
#include "pdf/graphics/PdfShading.h"

#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfColorSpaceDetails.h"
#include "pdf/graphics/PdfFunc.h"
#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/graphics/SpotColor.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "util/NumberText.h"

#include <cmath>

namespace {

// An empty list passes, so callers test the size separately; that is how an omitted domain or
// matrix gets through.
bool allFinite(const std::vector<float>& values) {
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The texts of the two gradient builders.
struct GradientTexts {
    const char* coords;
    const char* domain;
    const char* extend;
    const char* function;
};

const GradientTexts axialTexts = {
    "PdfShading::createAxial ::: Coords should hold the numbers x0 y0 x1 y1",
    "PdfShading::createAxial ::: Domain should hold two numbers or none",
    "PdfShading::createAxial ::: Extend should hold two values or none",
    "PdfShading::createAxial ::: the function should be of the same document, with one input "
    "and an output per color component",
};

const GradientTexts radialTexts = {
    "PdfShading::createRadial ::: Coords should hold the numbers x0 y0 r0 x1 y1 r1, the radii "
    "not negative",
    "PdfShading::createRadial ::: Domain should hold two numbers or none",
    "PdfShading::createRadial ::: Extend should hold two values or none",
    "PdfShading::createRadial ::: the function should be of the same document, with one input "
    "and an output per color component",
};

} // namespace

// The check stands in the body, so the members are initialised first, even for a null document;
// the throw then destroys them again.
PdfShading::PdfShading(PdfGraphicsDocument* e)
    : dictionary(std::make_unique<PdfFrame>()), engine(e), made(e) {
    if (engine == nullptr)
        throw "PdfShading::PdfShading ::: no document";
}

PdfShading::~PdfShading() = default;

// Setters call this before they look at their arguments, so a stored shading reports that it is
// stored even when the argument is wrong too.
PdfFrame& PdfShading::openDictionary(const char* storedText) {
    if (dictionary == nullptr)
        throw storedText;
    return *dictionary;
}

void PdfShading::throwColorSpaceError() {
    throw "PdfShading::throwColorSpaceError ::: tiling or shading pattern is not used as a color "
          "space in a shading pattern";
}

// The new space is built completely before anything changes. If the colour is refused, the
// dictionary entry, the colour and the space record stay as they were.
void PdfShading::setColorSpace(const ColorOneRaw* c) {
    PdfFrame& dict = openDictionary("PdfShading::setColorSpace ::: the shading is stored already");
    if (c == nullptr)
        throw "PdfShading::setColorSpace ::: no color";
    // Stays null for every kind but spot, so changing from a spot colour to another kind also
    // drops the former record.
    PdfColorSpaceDetails* details = nullptr;
    std::unique_ptr<PdfElem> space;
    switch (colorKindOf(*c)) {
    case colorKindGray:
        space = std::make_unique<PdfIdentifier>(PdfNames::DeviceGray);
        break;
    case colorKindCmyk:
        space = std::make_unique<PdfIdentifier>(PdfNames::DeviceCMYK);
        break;
    case colorKindSpot:
        // The dictionary gets a reference to the space, not the space itself. The record is kept
        // so that users of the shading can find the spot space again through getColorSpaceDetails.
        details = engine->getColorSpace(static_cast<const SpotColor*>(c)->getSpot());
        space = details->getReference().clone();
        break;
    case colorKindTilingPattern:
    case colorKindShadingPattern:
        // Does not return, so control cannot fall through into the RGB case below.
        throwColorSpaceError();
    // Takes RGB and unknown kinds alike. getColorComponents is stricter and throws for an unknown
    // kind, so the builders, which call both, refuse such a colour when they attach the function.
    default:
        space = std::make_unique<PdfIdentifier>(PdfNames::DeviceRGB);
        break;
    }
    dict.set(PdfNames::ColorSpace, std::move(space));
    color = c;
    colorSpaceDetails = details;
}

// Called before the components are read, because two colours of one kind give the same number of
// components, which the interpolating function between them relies on.
void PdfShading::checkCompatibleColors(const ColorOneRaw* c0, const ColorOneRaw* c1) {
    if (c0 == nullptr || c1 == nullptr)
        throw "PdfShading::checkCompatibleColors ::: no color";
    const int32_t kind = colorKindOf(*c0);
    if (kind != colorKindOf(*c1))
        throw "PdfShading::checkCompatibleColors ::: both colors should be of the same type";
    // The kinds are equal by now, so testing the first colour covers both.
    if (kind == colorKindTilingPattern || kind == colorKindShadingPattern)
        throwColorSpaceError();
    // The tints are left out of the comparison: a gradient from tint 0.2 to tint 0.9 of one spot
    // colour is what this allows.
    if (kind == colorKindSpot && static_cast<const SpotColor*>(c0)->getSpot() !=
                                     static_cast<const SpotColor*>(c1)->getSpot())
        throw "PdfShading::checkCompatibleColors ::: spot color should be the same, but the tint "
              "can vary";
}

// Adds to the end of the list without clearing it, so a caller that wants one colour's components
// passes an empty list. RGB adds three values, gray and spot one, CMYK four.
void PdfShading::getColorComponents(const ColorOneRaw* c, std::vector<float>& out) {
    if (c == nullptr)
        throw "PdfShading::getColorComponents ::: no color";
    switch (colorKindOf(*c)) {
    case colorKindRgb:
        // Brings 0 to 255 into the range 0 to 1, so 51 becomes 0.2 and 255 becomes 1. The other
        // kinds are passed on as their getters give them.
        out.push_back(static_cast<float>(c->getRed() / 255.0));
        out.push_back(static_cast<float>(c->getGreen() / 255.0));
        out.push_back(static_cast<float>(c->getBlue() / 255.0));
        break;
    case colorKindGray:
        out.push_back(static_cast<const GrayColor*>(c)->getGray());
        break;
    case colorKindCmyk: {
        const auto* cmyk = static_cast<const CMYKColor*>(c);
        out.insert(out.end(),
                   {cmyk->getCyan(), cmyk->getMagenta(), cmyk->getYellow(), cmyk->getBlack()});
        break;
    }
    case colorKindSpot:
        out.push_back(static_cast<const SpotColor*>(c)->getTint());
        break;
    default:
        throwColorSpaceError();
    }
}

// Needs setColorSpace to have run, since the colour kept there decides how many outputs are
// expected: four for a CMYK colour, one for gray. With no colour set it throws. It writes to the
// dictionary without asking whether the shading is stored, which holds because the builders call
// it on a shading they have just made.
void PdfShading::putFunction(PdfFunc* function, size_t inputs, const char* text) {
    std::vector<float> components;
    getColorComponents(color, components);
    if (function == nullptr || !function->isOfDocument(engine) ||
        function->getInputCount() != inputs || function->getOutputCount() != components.size())
        throw text;
    // Only a copy of the reference goes into the dictionary. The shading keeps no pointer to the
    // function object, so the caller may destroy that object afterwards.
    dictionary->set(PdfNames::Function, function->getReference().clone());
}

std::unique_ptr<PdfShading> PdfShading::createFunctionShading(PdfGraphicsDocument* engine,
                                                              const ColorOneRaw* color,
                                                              const std::vector<float>& domain,
                                                              const std::vector<float>& matrix,
                                                              PdfFunc* function) {
    // The numbers are checked before the shading is made, so a bad list leaves no half-built
    // object and asks nothing of the document.
    if (!(domain.empty() || domain.size() == 4) || !allFinite(domain))
        throw "PdfShading::createFunctionShading ::: Domain should hold four numbers or none";
    if (!(matrix.empty() || matrix.size() == 6) || !allFinite(matrix))
        throw "PdfShading::createFunctionShading ::: Matrix should hold six numbers or none";
    auto shading = std::make_unique<PdfShading>(engine);
    shading->shadingType = 1;
    shading->dictionary->set(PdfNames::ShadingType, std::make_unique<PdfNumber>(int32_t(1)));
    shading->setColorSpace(color);
    // An empty list writes no key, which leaves the choice to the default of the PDF format.
    if (!domain.empty())
        shading->dictionary->set(PdfNames::Domain, std::make_unique<PdfArr>(domain));
    if (!matrix.empty())
        shading->dictionary->set(PdfNames::Matrix, std::make_unique<PdfArr>(matrix));
    shading->putFunction(function, 2,
                         "PdfShading::createFunctionShading ::: the function should be of the "
                         "same document, with two inputs and an output per color component");
    return shading;
}

// Common body of the axial and radial builders; type is 2 or 3 and selects the error texts, the
// number of coordinates and the radius check. The colour space must be set before the function is
// attached, because putFunction counts the components of the stored colour.
std::unique_ptr<PdfShading>
PdfShading::createGradient(PdfGraphicsDocument* engine, const ColorOneRaw* color,
                           const std::vector<float>& coords, const std::vector<float>& domain,
                           PdfFunc* function, const std::vector<bool>& extend, int32_t type) {
    const GradientTexts& texts = type == 3 ? radialTexts : axialTexts;
    const size_t coordCount = type == 3 ? 6 : 4;
    // The size is tested first, so the radii at positions 2 and 5 are read only from a list of
    // six. A radius of 0 is allowed and gives a circle shrunk to a point.
    if (coords.size() != coordCount || !allFinite(coords) ||
        (type == 3 && (coords[2] < 0.0f || coords[5] < 0.0f)))
        throw texts.coords;
    if (!(domain.empty() || domain.size() == 2) || !allFinite(domain))
        throw texts.domain;
    if (!(extend.empty() || extend.size() == 2))
        throw texts.extend;
    auto shading = std::make_unique<PdfShading>(engine);
    shading->shadingType = type;
    PdfFrame& dict = *shading->dictionary;
    dict.set(PdfNames::ShadingType, std::make_unique<PdfNumber>(type));
    shading->setColorSpace(color);
    dict.set(PdfNames::Coords, std::make_unique<PdfArr>(coords));
    if (!domain.empty())
        dict.set(PdfNames::Domain, std::make_unique<PdfArr>(domain));
    shading->putFunction(function, 1, texts.function);
    // Two false values equal the format's default, so {false, false} writes nothing, just like an
    // empty list. {true, false} writes both values, since the array needs its two places.
    if (!extend.empty() && (extend[0] || extend[1])) {
        auto ends = std::make_unique<PdfArr>(std::make_unique<PdfBool>(extend[0]));
        ends->add(std::make_unique<PdfBool>(extend[1]));
        dict.set(PdfNames::Extend, std::move(ends));
    }
    return shading;
}

std::unique_ptr<PdfShading>
PdfShading::createAxial(PdfGraphicsDocument* engine, const ColorOneRaw* color,
                        const std::vector<float>& coords, const std::vector<float>& domain,
                        PdfFunc* function, const std::vector<bool>& extend) {
    return createGradient(engine, color, coords, domain, function, extend, 2);
}

std::unique_ptr<PdfShading>
PdfShading::createRadial(PdfGraphicsDocument* engine, const ColorOneRaw* color,
                         const std::vector<float>& coords, const std::vector<float>& domain,
                         PdfFunc* function, const std::vector<bool>& extend) {
    return createGradient(engine, color, coords, domain, function, extend, 3);
}

// Turns two colours into a function and hands over to createGradient. The first colour chooses the
// colour space and is the one the shading keeps a pointer to; the second is needed only during
// this call.
std::unique_ptr<PdfShading> PdfShading::simpleGradient(PdfGraphicsDocument* engine,
                                                       const std::vector<float>& coords,
                                                       const ColorOneRaw* color0,
                                                       const ColorOneRaw* color1, bool extendStart,
                                                       bool extendEnd, int32_t type) {
    checkCompatibleColors(color0, color1);
    std::vector<float> c0, c1;
    getColorComponents(color0, c0);
    getColorComponents(color1, c1);
    // With exponent 1 the function is a straight line from c0 to c1 over inputs 0 to 1: gray 0.2
    // to gray 0.8 gives 0.5 at input 0.5. The object dies at the end of this method, after
    // putFunction has copied its reference.
    std::unique_ptr<PdfFunc> function =
        PdfFunc::createExponential(engine, {0.0f, 1.0f}, {}, c0, c1, 1.0f);
    return createGradient(engine, color0, coords, {}, function.get(), {extendStart, extendEnd},
                          type);
}

std::unique_ptr<PdfShading> PdfShading::simpleAxial(PdfGraphicsDocument* engine, double x0,
                                                    double y0, double x1, double y1,
                                                    const ColorOneRaw* color0,
                                                    const ColorOneRaw* color1, bool extendStart,
                                                    bool extendEnd) {
    // Coordinates are narrowed to float here, so digits beyond float precision are lost before the
    // dictionary is written.
    return simpleGradient(engine,
                          {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                           static_cast<float>(y1)},
                          color0, color1, extendStart, extendEnd, 2);
}

// The argument types and the missing flags select this overload; use the one with doubles to stop
// the colour at an end.
std::unique_ptr<PdfShading> PdfShading::simpleAxial(PdfGraphicsDocument* engine, float x0, float y0,
                                                    float x1, float y1, const ColorOneRaw* color0,
                                                    const ColorOneRaw* color1) {
    return simpleGradient(engine, {x0, y0, x1, y1}, color0, color1, true, true, 2);
}

std::unique_ptr<PdfShading> PdfShading::simpleRadial(PdfGraphicsDocument* engine, double x0,
                                                     double y0, double r0, double x1, double y1,
                                                     double r1, const ColorOneRaw* color0,
                                                     const ColorOneRaw* color1, bool extendStart,
                                                     bool extendEnd) {
    return simpleGradient(engine,
                          {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(r0),
                           static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(r1)},
                          color0, color1, extendStart, extendEnd, 3);
}

std::unique_ptr<PdfShading> PdfShading::simpleRadial(PdfGraphicsDocument* engine, float x0,
                                                     float y0, float r0, float x1, float y1,
                                                     float r1, const ColorOneRaw* color0,
                                                     const ColorOneRaw* color1) {
    return simpleGradient(engine, {x0, y0, r0, x1, y1, r1}, color0, color1, true, true, 3);
}

// The number 3 gives the name Sh3. A second call replaces the name, and the pointer that getName
// returned before is then no longer valid.
void PdfShading::setName(int32_t number) {
    name = std::make_unique<PdfIdentifier>("Sh" + intToString(number), true);
}

// Can be called before or after storing and gives the same reference each time, so content may
// point to the shading before its dictionary is handed over.
const PdfEngineRef& PdfShading::getReference() {
    if (reference == nullptr)
        reference = engine->newReference();
    return *reference;
}

// The box waits in a field and reaches the dictionary in writeObject, so a later call simply
// replaces it. An empty list is refused, so a box once set cannot be removed.
void PdfShading::setBBox(const std::vector<float>& box) {
    openDictionary("PdfShading::setBBox ::: the shading is stored already");
    if (box.size() != 4)
        throw "PdfShading::setBBox ::: BBox should have 4 elements";
    if (!allFinite(box))
        throw "PdfShading::setBBox ::: BBox should hold numbers";
    bbox = box;
}

// Turning it off again before storing leaves the key out; false is not written.
void PdfShading::setAntiAlias(bool on) {
    openDictionary("PdfShading::setAntiAlias ::: the shading is stored already");
    antiAlias = on;
}

// A second call returns at once, so several patterns may share one shading and each ask for it to
// be stored.
void PdfShading::writeObject() {
    if (dictionary == nullptr)
        return;
    if (!bbox.empty())
        dictionary->set(PdfNames::BBox, std::make_unique<PdfArr>(bbox));
    if (antiAlias)
        dictionary->set(PdfNames::AntiAlias, std::make_unique<PdfBool>(true));
    // Called for its effect: it reserves the reference if nobody has asked for it yet, since the
    // next line reads the field directly.
    getReference();
    // The move leaves the dictionary null, which is what isStored and the setters test.
    engine->setObject(std::move(dictionary), reference.get());
}
