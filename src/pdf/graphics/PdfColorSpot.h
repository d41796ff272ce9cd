// A spot colour space: a named colorant with an alternate colour (RGB, gray or CMYK), written
// as a Separation colour space whose tint transform is an exponential function from white at
// tint 0 to the alternate at tint 1. The space is made by its user and must outlive every
// SpotColor that refers to it; a document knows it by its resource key.
#pragma once

#include "pdf/graphics/PdfResourceKey.h"
#include "pdf/objects/PdfIdentifier.h"

#include <memory>
#include <string>

class ColorOneRaw;
class PdfArr;
class PdfGraphicsDocument;

class PdfColorSpot : public PdfResourceKey {
public:
    // The colorant's name as bytes (more than 127 throw); the alternate is not owned and
    // must be there.
    PdfColorSpot(const std::string& name, float tint, const ColorOneRaw* alternate);
    virtual ~PdfColorSpot();
    PdfColorSpot(const PdfColorSpot&) = delete;
    PdfColorSpot& operator=(const PdfColorSpot&) = delete;

    float getTint() const { return tint; }
    const ColorOneRaw* getAlternateColor() const { return alternate; }
    const PdfIdentifier& getName() const { return name; }

    // [/Separation name alternate-space function], the tint transform added to the document
    // at once. Throws for an alternate that is not RGB, gray or CMYK, before adding anything.
    std::unique_ptr<PdfArr> getSpotObject(PdfGraphicsDocument* engine) const;

private:
    float tint;
    PdfIdentifier name;
    const ColorOneRaw* alternate;
};
