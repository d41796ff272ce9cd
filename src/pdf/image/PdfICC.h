// The ICC-based stream of an output intent: the profile's bytes, Flate-compressed, with
// the number of components and the device space that stands in for the profile.
#pragma once

#include "pdf/objects/PdfStream.h"

#include <string>

class ICCprof;

class PdfICC : public PdfStream {
public:
    // The profile is read, not taken over. Throws "PdfICC::PdfICC ::: Error while
    // reading ICC profile" for a profile of other than 1, 3 or 4 components or when the
    // compression fails.
    explicit PdfICC(const ICCprof* profile);
    // The stream of the ICC profile file at the path, read for it, as the profile of a PDF/A-1
    // output intent: throws what ICCprof::Gen throws for a file that cannot be read or is not a
    // profile, a message text for a profile of a version after 2.4 (PDF/A-1 rests on PDF 1.4,
    // and validators refuse a later profile), else the constructor's text.
    static std::unique_ptr<PdfICC> outputIntentFromFile(const std::u16string& path);
    PdfICC(const PdfICC& other);
    ~PdfICC() override;

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
