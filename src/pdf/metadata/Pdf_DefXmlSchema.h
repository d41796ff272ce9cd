// The PDF schema (pdf:) of the XMP metadata: keywords, producer, PDF version.
#pragma once

#include "pdf/metadata/Xmp.h"

#include <string>
#include <string_view>

class Pdf_DefXmlSchema : public Xmp {
public:
    static constexpr std::u16string_view PREFIX = u"pdf";
    static constexpr std::u16string_view NAMESPACE_URI = u"http://ns.adobe.com/pdf/1.3/";
    static constexpr std::u16string_view KEYWORDS = u"pdf:Keywords";
    static constexpr std::u16string_view PDF_VERSION = u"pdf:PDFVersion";
    static constexpr std::u16string_view PRODUCER = u"pdf:Producer";
    // The module's producer name, in the document information and in its XMP copy alike, which
    // PDF/A wants to agree.
    static constexpr std::u16string_view producerName = u"lumPdfProducer";

    // Starts with the module's own producer name.
    Pdf_DefXmlSchema();
    ~Pdf_DefXmlSchema() override;

    void setKeywords(std::u16string text);
    void setProducer(std::u16string text);
    void setPDFVersion(std::u16string text);
};
