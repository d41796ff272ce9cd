// The attributes dictionary of a transparency group (/S /Transparency), with its isolated
// and knockout flags; owned by whoever stores it (a form XObject's /Group).
#pragma once

#include "pdf/objects/PdfFrame.h"

class PdfTranspGroup : public PdfFrame {
public:
    PdfTranspGroup();
    ~PdfTranspGroup() override;

    // true puts /I true, false removes it.
    void setIsolated(bool isolated);
    // true puts /K true, false removes it.
    void setKnockout(bool knockout);

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
