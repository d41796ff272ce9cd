// The PDF/A identification schema (pdfaid:) of the XMP metadata: part 1 and the
// conformance level.
#pragma once

#include "pdf/metadata/Xmp.h"

#include <string>
#include <string_view>

class Pdf_A1_XmlSchema : public Xmp {
public:
    static constexpr std::u16string_view PREFIX = u"pdfaid";
    static constexpr std::u16string_view NAMESPACE_URI = u"http://www.aiim.org/pdfa/ns/id/";
    static constexpr std::u16string_view PART = u"pdfaid:part";
    static constexpr std::u16string_view CONFORMANCE = u"pdfaid:conformance";

    // Starts with part 1.
    Pdf_A1_XmlSchema();
    ~Pdf_A1_XmlSchema() override;

    void setPart(std::u16string text);
    void setConformance(std::u16string text);
};
