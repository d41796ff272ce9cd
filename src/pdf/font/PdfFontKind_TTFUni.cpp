// The factory's maker of TTFUni: TrueType and OpenType fonts written as Type0/CID fonts.
#include "pdf/font/PdfFontKinds.h"
#include "pdf/font/TTFUni.h"

std::unique_ptr<PdfBaseFont> PdfFontKinds::makeUnicodeTrueType(const PdfFontRequest& request) {
    static const std::vector<unsigned char> none;
    return std::make_unique<TTFUni>(request.name, request.encoding, request.embedded,
                                    request.fontBytes != nullptr ? *request.fontBytes : none);
}
