// The factory's maker of TTFUni: TrueType and OpenType fonts written as Type0/CID fonts.
// The kind is not part of the library yet, so the factory gets no font for such a request.
#include "pdf/font/PdfBaseFont.h"
#include "pdf/font/PdfFontKinds.h"

std::unique_ptr<PdfBaseFont> PdfFontKinds::makeUnicodeTrueType(const PdfFontRequest&) {
    return nullptr;
}
