/*
 * Builds the array of a spot colour space on request and hands it to the document once, under the
 * reserved reference. The spot colour is held by plain pointer, so it must outlive the record.
 */
#include "pdf/graphics/PdfColorSpaceDetails.h"

#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/objects/PdfArr.h"

PdfColorSpaceDetails::PdfColorSpaceDetails(const PdfIdentifier& n, const PdfEngineRef& ref,
                                           const PdfColorSpot* s)
    : reference(ref), name(n), spot(s) {}

std::unique_ptr<PdfArr> PdfColorSpaceDetails::getSpotObject(PdfGraphicsDocument* engine) const {
    if (spot == nullptr)
        throw "PdfColorSpaceDetails::getSpotObject ::: no spot color space";
    return spot->getSpotObject(engine);
}

void PdfColorSpaceDetails::storeSpotObject(PdfGraphicsDocument* engine) {
    if (stored)
        return;
    if (engine == nullptr)
        throw "PdfColorSpaceDetails::storeSpotObject ::: no document";
    engine->setObject(getSpotObject(engine), &reference);
    // Set only after setObject returns, so a throw leaves the record unstored and a later call can
    // try again.
    stored = true;
}
