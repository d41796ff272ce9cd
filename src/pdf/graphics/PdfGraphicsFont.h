// Fonts as the content builder sees them: a font, which measures and kerns text, and the
// document's record of a font, which gives it its resource name and the reference of its font
// dictionary and turns text into the font's codes. The font layer implements both (its fonts
// and its document font records), so the builder and the document know no font class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PdfEngineRef;
class PdfIdentifier;

class PdfGraphicsFont;

class PdfGraphicsFontRecord {
public:
    virtual ~PdfGraphicsFontRecord() = default;

    // The font recorded.
    virtual PdfGraphicsFont* getFont() const = 0;
    // out becomes the codes of the text (characters) or of the glyph ids (one UTF-16 unit
    // each) in the font, which are recorded as used.
    virtual void charsToBytes(const std::u16string& text, std::vector<unsigned char>& out) = 0;
    virtual void glyphsToBytes(const std::u16string& glyphs, std::vector<unsigned char>& out) = 0;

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
    // The width of the text in points at the size; the same with the kerning of every
    // adjacent pair added.
    virtual double getWidthPoint(const std::u16string& text, double size) = 0;
    virtual float getWidthPointKerned(const std::u16string& text, float size) = 0;
    virtual bool hasKerning() = 0;
    // The pair's kerning in 1/1000 em, negative to bring them closer.
    virtual int32_t getKerning(int32_t first, int32_t second) = 0;
};
