// The PDF document, as far as PDF values use it. The least that builds until the
// document engine is in place: no security handler is installed.
#pragma once

class PdfSecurityHandler;

class PdfEngine {
public:
    // The document's security handler, or null.
    PdfSecurityHandler* getEncryption() const { return nullptr; }
};
