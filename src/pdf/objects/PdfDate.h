// A PDF string holding the current local time as a PDF date
// ("D:YYYYMMDDHHmmSS" and "Z" or the offset +HH'mm'), with its XMP form.
#pragma once

#include "pdf/objects/PdfStr.h"

class PdfDate : public PdfStr {
public:
    PdfDate();
    ~PdfDate() override;

    std::string toXmpDate() const;
    // The XMP form (YYYY-MM-DDThh:mm:ss and Z or +hh:mm) of any PDF date text; a short
    // text gives a shortened form.
    static std::string pdfDateToXmp(std::string date);

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
