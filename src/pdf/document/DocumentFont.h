// What the document needs of a font it uses: at the end of the document the writer sets
// each record's subsetting and has it write the font's objects; the content builder names the
// font by the record's name and reference. And a font the document can make such a record of,
// the first time a content stream uses it. The font layer implements both, so the document
// knows no font class.
#pragma once

#include "pdf/graphics/PdfGraphicsFont.h"

#include <cstdint>
#include <memory>

class PdfEngine;

class DocumentFont : public PdfGraphicsFontRecord {
public:
    ~DocumentFont() override = default;

    virtual void setSubset(bool subset) = 0;
    // Adds the font's objects to the document; a failure throws a message text.
    virtual int32_t embedToPdfDoc(PdfEngine& engine) = 0;
};

class DocumentFontSource : public PdfGraphicsFont {
public:
    // A new record of the font under the name and the reserved reference, holding a share of
    // the font; throws a message text when the font cannot have one.
    virtual std::unique_ptr<DocumentFont> makeDocumentFont(std::unique_ptr<PdfIdentifier> name,
                                                           std::unique_ptr<PdfEngineRef> ref) = 0;
};
