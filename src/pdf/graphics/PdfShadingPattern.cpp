/*
 * Wraps a shading as a pattern dictionary and stores both in the document. Name, colour space
 * record and reference of the shading are passed through from the shading itself. The matrix waits
 * in a field until writeObject, which stores the shading first, completes the entries and gives
 * the document a copy. From then on the stored flag blocks setMatrix and a second storing.
 */
#include "pdf/graphics/PdfShadingPattern.h"

#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/graphics/PdfShading.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "util/NumberText.h"

#include <cmath>

namespace {

// Runs in the initialiser list, so a null shading throws before the next member asks it for its
// engine.
PdfShading* checkedShading(PdfShading* shading) {
    if (shading == nullptr)
        throw "PdfShadingPattern::PdfShadingPattern ::: no shading";
    return shading;
}

} // namespace

PdfShadingPattern::PdfShadingPattern(PdfShading* s)
    : shading(checkedShading(s)), engine(s->getEngine()) {
    set(PdfNames::PatternType, std::make_unique<PdfNumber>(int32_t(2)));
}

// A copy is another pattern: a resource key of its own.
PdfShadingPattern::PdfShadingPattern(const PdfShadingPattern& other)
    : PdfFrame(other), PdfResourceKey(), shading(other.shading), engine(other.engine),
      matrix(other.matrix) {}

PdfShadingPattern::~PdfShadingPattern() = default;

void PdfShadingPattern::setName(int32_t number) {
    name = std::make_unique<PdfIdentifier>("P" + intToString(number), true);
}

const PdfEngineRef& PdfShadingPattern::getReference() {
    if (reference == nullptr)
        reference = engine->newReference();
    return *reference;
}

const PdfIdentifier* PdfShadingPattern::getShadingName() const {
    return shading->getName();
}

const PdfEngineRef& PdfShadingPattern::getShadingReference() {
    return shading->getReference();
}

PdfColorSpaceDetails* PdfShadingPattern::getColorSpaceDetails() const {
    return shading->getColorSpaceDetails();
}

// An empty list is refused, so a matrix can be replaced but not removed. The old one stays if any
// value fails.
void PdfShadingPattern::setMatrix(const std::vector<float>& m) {
    if (stored)
        throw "PdfShadingPattern::setMatrix ::: the pattern is stored already";
    if (m.size() != 6)
        throw "PdfShadingPattern::setMatrix ::: the matrix size should be 6";
    for (float v : m)
        if (!std::isfinite(v))
            throw "PdfShadingPattern::setMatrix ::: the matrix should hold numbers";
    matrix = m;
}

void PdfShadingPattern::writeObject() {
    if (stored)
        return;
    // Does nothing when another pattern has already stored the same shading.
    shading->writeObject();
    set(PdfNames::Shading, shading->getReference().clone());
    if (!matrix.empty())
        set(PdfNames::Matrix, std::make_unique<PdfArr>(matrix));
    // Makes sure the reference exists before the field is read below.
    getReference();
    // The document owns what it stores; the pattern stays its user's.
    engine->setObject(std::make_unique<PdfFrame>(static_cast<const PdfFrame&>(*this)),
                      reference.get());
    // Set last, so after a throw further up the pattern still counts as not stored and writeObject
    // can be called again.
    stored = true;
}

std::unique_ptr<PdfElem> PdfShadingPattern::doClone() const {
    return std::make_unique<PdfShadingPattern>(*this);
}
