// The document's registries of the resources that content streams name, so that each is
// made once per document under one resource name: for now the spot colour spaces (CS and the
// colour-space counter), whose Separation arrays are stored as their records are made.
#include "pdf/document/PdfEngine.h"

#include "util/NumberText.h"

#include <limits>

PdfColorSpaceDetails* PdfEngine::getColorSpace(const PdfColorSpot* spot) {
    if (spot == nullptr)
        throw "PdfEngine::getColorSpace ::: no spot color space";
    auto found = spotColorSpaces.find(spot);
    if (found != spotColorSpaces.end())
        return found->second.get();
    if (colorSpaceCounter == std::numeric_limits<int32_t>::max())
        throw "PdfEngine::getColorSpace ::: no color space name left";
    PdfIdentifier name("CS" + intToString(colorSpaceCounter), true);
    std::unique_ptr<PdfEngineRef> ref = newReference();
    auto details = std::make_unique<PdfColorSpaceDetails>(name, *ref, spot);
    details->storeSpotObject(this);
    ++colorSpaceCounter;
    return spotColorSpaces.emplace(spot, std::move(details)).first->second.get();
}
