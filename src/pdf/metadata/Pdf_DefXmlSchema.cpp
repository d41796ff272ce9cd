/*
 * Fills the pdf properties as plain text: construction sets the producer to producerName, while
 * keywords and PDF version are set only by their setters, which do not check the text.
 */
#include "pdf/metadata/Pdf_DefXmlSchema.h"

#include <utility>

Pdf_DefXmlSchema::Pdf_DefXmlSchema() : Xmp(PREFIX, NAMESPACE_URI) {
    setProperty(std::u16string(PRODUCER), std::u16string(producerName));
}

Pdf_DefXmlSchema::~Pdf_DefXmlSchema() = default;

void Pdf_DefXmlSchema::setKeywords(std::u16string text) {
    setProperty(std::u16string(KEYWORDS), std::move(text));
}

void Pdf_DefXmlSchema::setProducer(std::u16string text) {
    setProperty(std::u16string(PRODUCER), std::move(text));
}

void Pdf_DefXmlSchema::setPDFVersion(std::u16string text) {
    setProperty(std::u16string(PDF_VERSION), std::move(text));
}
