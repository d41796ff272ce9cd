/*
 * Fills the pdfaid properties as plain text: construction sets part 1, and the setters pass their
 * text on without checking it.
 */
#include "pdf/metadata/Pdf_A1_XmlSchema.h"

#include <utility>

Pdf_A1_XmlSchema::Pdf_A1_XmlSchema() : Xmp(PREFIX, NAMESPACE_URI) {
    setProperty(std::u16string(PART), u"1");
}

Pdf_A1_XmlSchema::~Pdf_A1_XmlSchema() = default;

void Pdf_A1_XmlSchema::setPart(std::u16string text) {
    setProperty(std::u16string(PART), std::move(text));
}

void Pdf_A1_XmlSchema::setConformance(std::u16string text) {
    setProperty(std::u16string(CONFORMANCE), std::move(text));
}
