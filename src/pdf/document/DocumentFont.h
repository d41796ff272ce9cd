// What the document needs of a font it uses: at the end of the document the writer sets
// each record's subsetting and has it write the font's objects. The font layer's record
// implements it, so the document knows no font class.
#pragma once

#include <cstdint>

class PdfEngine;

class DocumentFont {
public:
    virtual ~DocumentFont() = default;

    virtual void setSubset(bool subset) = 0;
    // Adds the font's objects to the document; a failure throws a message text.
    virtual int32_t embedToPdfDoc(PdfEngine& engine) = 0;
};
