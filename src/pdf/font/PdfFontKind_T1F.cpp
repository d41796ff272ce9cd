// The factory's maker of T1F: Type 1 fonts from AFM metrics.
#include "pdf/font/PdfFontKinds.h"
#include "pdf/font/T1F.h"

std::unique_ptr<PdfBaseFont> PdfFontKinds::makeType1(const PdfFontRequest& request) {
    return std::make_unique<T1F>(request.name, request.encoding, request.embedded,
                                 request.fontBytes, request.secondBytes);
}
