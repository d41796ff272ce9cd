/*
 * Fills a graphics-state dictionary one entry at a time. Each setter wraps its argument in a new
 * PDF object and hands it to the inherited set under a fixed key, so setters can be called in any
 * order and the last call for a key wins.
 */
#include "pdf/graphics/PdfExtGState.h"

#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"

PdfExtGState::PdfExtGState() = default;

PdfExtGState::~PdfExtGState() = default;

void PdfExtGState::setOverPrintStroking(bool on) {
    set(PdfNames::OP, std::make_unique<PdfBool>(on));
}

void PdfExtGState::setOverPrintNonStroking(bool on) {
    set(PdfNames::op, std::make_unique<PdfBool>(on));
}

// Any nonzero mode is stored as 1, so 5 and -1 both give 1.
void PdfExtGState::setOverPrintMode(int32_t mode) {
    set(PdfNames::OPM, std::make_unique<PdfNumber>(int32_t(mode != 0 ? 1 : 0)));
}

void PdfExtGState::setStrokeOpacity(float opacity) {
    set(PdfNames::CA, std::make_unique<PdfNumber>(opacity));
}

void PdfExtGState::setFillOpacity(float opacity) {
    set(PdfNames::ca, std::make_unique<PdfNumber>(opacity));
}

void PdfExtGState::setAlphaIsShape(bool on) {
    set(PdfNames::AIS, std::make_unique<PdfBool>(on));
}

void PdfExtGState::setTextKnockout(bool on) {
    set(PdfNames::TK, std::make_unique<PdfBool>(on));
}

// The check keeps a null value from ever reaching set under this key.
void PdfExtGState::setBlendMode(std::unique_ptr<PdfElem> mode) {
    if (mode == nullptr)
        throw "PdfExtGState::setBlendMode ::: no blend mode";
    set(PdfNames::BM, std::move(mode));
}

void PdfExtGState::setSmoothness(double smoothness) {
    set(PdfNames::SM, std::make_unique<PdfNumber>(smoothness));
}

void PdfExtGState::setStrokeAdjustment(bool on) {
    set(PdfNames::SA, std::make_unique<PdfBool>(on));
}

// Copies as this class, so the clone keeps its setters.
std::unique_ptr<PdfElem> PdfExtGState::doClone() const {
    return std::make_unique<PdfExtGState>(*this);
}
