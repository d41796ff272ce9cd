// What the content builder needs of a tiling pattern's cell when it paints with it: whether it
// is uncoloured (a stencil painted in the colour given with it, its default colour when none
// is), and the reference of its pattern stream. Its resource key is the identity under which
// the document names it. The tiling patterns' cell builder implements it.
#pragma once

#include "pdf/graphics/ArgbColor.h"
#include "pdf/graphics/PdfResourceKey.h"

class PdfEngineRef;
class PdfGraphicsDocument;

class PdfTilingPaint : public PdfResourceKey {
public:
    virtual ~PdfTilingPaint() = default;

    virtual bool isUncolored() const = 0;
    virtual ArgbColor getDefaultColor() const = 0;
    virtual const PdfEngineRef& getPatternReference() const = 0;
    // Made on the document the engine is making now (not an earlier one of it).
    virtual bool isOfDocument(const PdfGraphicsDocument* document) const = 0;
};
