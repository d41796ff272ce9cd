// The document's registries of the resources that content streams name, so that each is
// made once per document under one resource name: for now the spot colour spaces (CS and the
// colour-space counter), whose Separation arrays are stored as their records are made.
#include "pdf/document/PdfEngine.h"

#include "pdf/graphics/PdfColorSpaceDetails.h"
#include "util/NumberText.h"

#include <limits>
#include <map>

struct PdfEngine::Registries {
    int32_t colorSpaceCounter = 0;
    std::map<const PdfColorSpot*, std::unique_ptr<PdfColorSpaceDetails>> spotColorSpaces;
};

void PdfEngine::RegistriesDeleter::operator()(Registries* r) const {
    delete r;
}

PdfColorSpaceDetails* PdfEngine::getColorSpace(const PdfColorSpot* spot) {
    if (spot == nullptr)
        throw "PdfEngine::getColorSpace ::: no spot color space";
    if (registries == nullptr)
        registries.reset(new Registries);
    auto found = registries->spotColorSpaces.find(spot);
    if (found != registries->spotColorSpaces.end())
        return found->second.get();
    if (registries->colorSpaceCounter == std::numeric_limits<int32_t>::max())
        throw "PdfEngine::getColorSpace ::: no color space name left";
    PdfIdentifier name("CS" + intToString(registries->colorSpaceCounter), true);
    std::unique_ptr<PdfEngineRef> ref = newReference();
    auto details = std::make_unique<PdfColorSpaceDetails>(name, *ref, spot);
    details->storeSpotObject(this);
    ++registries->colorSpaceCounter;
    return registries->spotColorSpaces.emplace(spot, std::move(details)).first->second.get();
}
