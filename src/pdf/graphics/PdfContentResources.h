// The resource registry of one content stream (a page, a form, a pattern cell) as the content
// builder sees it: each adder files a resource under a name unique within the stream and
// returns the name to write; a form or a pattern cell turns it into its resources dictionary.
// The document's page resources implement it.
#pragma once

#include "pdf/objects/PdfIdentifier.h"

#include <memory>

class PdfRef;
class PdfResources;

class PdfContentResources {
public:
    virtual ~PdfContentResources() = default;

    // A font already present keeps its reference; the other adders replace what was there.
    // References are copied; values are taken over.
    virtual PdfIdentifier addFont(const PdfIdentifier& name, const PdfRef& ref) = 0;
    virtual PdfIdentifier addXObject(const PdfIdentifier& name, const PdfRef& ref) = 0;
    virtual PdfIdentifier addColorSpace(const PdfIdentifier& name,
                                        std::unique_ptr<PdfElem> value) = 0;
    virtual PdfIdentifier addPattern(const PdfIdentifier& name, const PdfRef& ref) = 0;
    virtual PdfIdentifier addShading(const PdfIdentifier& name, std::unique_ptr<PdfElem> value) = 0;
    virtual PdfIdentifier addExtGState(const PdfIdentifier& name, const PdfRef& ref) = 0;
    // Stores under the name itself (no renaming); a null value removes the name.
    virtual void setDefaultColorspace(const PdfIdentifier& name,
                                      std::unique_ptr<PdfElem> value) = 0;
    // /ProcSet and the resource dictionaries, which the registry gives up: a second call gives
    // /ProcSet alone, and an adder called afterwards throws.
    virtual std::unique_ptr<PdfResources> createResources() = 0;
};
