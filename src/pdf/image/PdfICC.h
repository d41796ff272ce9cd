// The ICC-based stream of an output intent: the profile's bytes, Flate-compressed, with
// the number of components and the device space that stands in for the profile.
#pragma once

#include "pdf/objects/PdfStream.h"

class ICCprof;

class PdfICC : public PdfStream {
public:
    // The profile is read, not taken over. Throws "PdfICC::PdfICC ::: Error while
    // reading ICC profile" for a profile of other than 1, 3 or 4 components or when the
    // compression fails.
    explicit PdfICC(const ICCprof* profile);
    PdfICC(const PdfICC& other);
    ~PdfICC() override;

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
