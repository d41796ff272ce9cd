// The document's record of a colour space it has named: the reference reserved for the
// colour-space object, the resource name (CS and a number) and the spot colour space it
// stands for (null for a pattern colour space, whose object the document stores itself).
#pragma once

#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfIdentifier.h"

#include <memory>

class PdfArr;
class PdfColorSpot;
class PdfGraphicsDocument;

class PdfColorSpaceDetails {
public:
    PdfColorSpaceDetails(const PdfIdentifier& name, const PdfEngineRef& reference,
                         const PdfColorSpot* spot);

    const PdfEngineRef& getReference() const { return reference; }
    const PdfIdentifier& getName() const { return name; }
    const PdfColorSpot* getSpot() const { return spot; }

    // The spot colour space's Separation array (its tint transform added to the document).
    std::unique_ptr<PdfArr> getSpotObject(PdfGraphicsDocument* engine) const;
    // Stores that array under the reference, the first time only: the record's object is
    // in the document once. Throws for a record without a spot colour space.
    void storeSpotObject(PdfGraphicsDocument* engine);
    bool isStored() const { return stored; }

private:
    PdfEngineRef reference;
    PdfIdentifier name;
    const PdfColorSpot* spot;
    bool stored = false;
};
