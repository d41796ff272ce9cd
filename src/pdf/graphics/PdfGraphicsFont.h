// Fonts as the content builder sees them: a font, and the document's record of a font, which
// gives it its resource name and the reference of its font dictionary. The font layer
// implements both (its fonts and its document font records), so the builder and the document
// know no font class.
#pragma once

#include <cstdint>

class PdfEngineRef;
class PdfIdentifier;

class PdfGraphicsFontRecord {
public:
    virtual ~PdfGraphicsFontRecord() = default;

    // The resource name (F and a number) and the reference the font dictionary gets; both
    // owned by the record.
    virtual PdfIdentifier* getName() const = 0;
    virtual PdfEngineRef* getRef() const = 0;
};

class PdfGraphicsFont {
public:
    virtual ~PdfGraphicsFont() = default;

    // 0 Type 1, 1 TrueType, 3 Unicode TrueType; a font of kind 4 gets no record in a document.
    virtual int32_t getFontType() const = 0;
};
