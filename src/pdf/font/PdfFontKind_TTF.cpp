// The factory's maker of TTF: TrueType and OpenType fonts written as simple fonts.
#include "pdf/font/PdfFontKinds.h"
#include "pdf/font/TTF.h"

std::unique_ptr<PdfBaseFont> PdfFontKinds::makeTrueType(const PdfFontRequest& request) {
    static const std::vector<unsigned char> none;
    return std::make_unique<TTF>(request.name, request.encoding, request.embedded,
                                 request.fontBytes != nullptr ? *request.fontBytes : none);
}
