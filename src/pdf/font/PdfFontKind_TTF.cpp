// The factory's maker of TTF: TrueType and OpenType fonts written as simple fonts.
// The kind is not part of the library yet, so the factory gets no font for such a request.
#include "pdf/font/PdfBaseFont.h"
#include "pdf/font/PdfFontKinds.h"

std::unique_ptr<PdfBaseFont> PdfFontKinds::makeTrueType(const PdfFontRequest&) {
    return nullptr;
}
