// A graphics-state parameter dictionary, selected in a content stream with "gs": overprint,
// opacity, blend mode, smoothness and stroke adjustment. It starts empty; each setter puts
// one entry, replacing (and deleting) the value a key had. The document takes it over when
// it stores it.
#pragma once

#include "pdf/objects/PdfFrame.h"

class PdfExtGState : public PdfFrame {
public:
    PdfExtGState();
    ~PdfExtGState() override;

    void setOverPrintStroking(bool on);    // /OP
    void setOverPrintNonStroking(bool on); // /op
    // /OPM 1 for any value but 0.
    void setOverPrintMode(int32_t mode);
    void setStrokeOpacity(float opacity); // /CA
    void setFillOpacity(float opacity);   // /ca
    void setAlphaIsShape(bool on);        // /AIS
    void setTextKnockout(bool on);        // /TK
    // /BM: a blend mode name, or an array of names in order of preference.
    void setBlendMode(std::unique_ptr<PdfElem> mode);
    void setSmoothness(double smoothness); // /SM
    void setStrokeAdjustment(bool on);     // /SA

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
