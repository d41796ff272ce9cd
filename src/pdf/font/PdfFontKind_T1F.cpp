// The factory's maker of T1F: Type 1 fonts from AFM metrics.
// The kind is not part of the library yet, so the factory gets no font for such a request.
#include "pdf/font/PdfBaseFont.h"
#include "pdf/font/PdfFontKinds.h"

std::unique_ptr<PdfBaseFont> PdfFontKinds::makeType1(const PdfFontRequest&) {
    return nullptr;
}
