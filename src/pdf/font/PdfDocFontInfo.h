// A document's record of one font: the font, its resource name and the reference its font
// dictionary will get. It turns the text the content builder shows into the font's codes,
// keeps which codes (simple fonts) or glyphs (Unicode fonts) were used, and at the end of the
// document has the font write its objects, subset to what was used.
//
// The record shares the font: a font that the factory's cache also holds stays alive for the
// cache when the record goes.
#pragma once

#include "pdf/document/DocumentFont.h"
#include "pdf/font/PdfBaseFont.h"

#include <memory>
#include <string>
#include <vector>

class PdfEngineRef;
class PdfIdentifier;

class PdfDocFontInfo : public DocumentFont {
public:
    // Takes the name, the reference and a share of the font; throws a message text when any
    // of them is missing.
    PdfDocFontInfo(std::unique_ptr<PdfIdentifier> name, std::unique_ptr<PdfEngineRef> ref,
                   std::shared_ptr<PdfBaseFont> font);
    ~PdfDocFontInfo() override;
    PdfDocFontInfo(const PdfDocFontInfo&) = delete;
    PdfDocFontInfo& operator=(const PdfDocFontInfo&) = delete;

    PdfEngineRef* getRef() const override { return fontRef.get(); }
    PdfIdentifier* getName() const override { return fontName.get(); }
    PdfBaseFont* getFont() const override { return font.get(); }
    int32_t getFontType() const { return fontType; }

    // out becomes the codes of the text in a content stream: one byte per code for simple
    // fonts (kinds 0, 1, 4 and 5), two bytes per glyph id, high byte first, for Unicode fonts
    // (kind 3); untouched for any other kind. Characters without a glyph give nothing. Codes
    // and glyphs are recorded as used (kinds 0, 1 and 3).
    void charsToBytes(const std::u16string& text, std::vector<unsigned char>& out) override;
    // out becomes two bytes per glyph id (one UTF-16 unit each), high byte first; a glyph the
    // font does not know turns subsetting off, since the subset could not hold it.
    void glyphsToBytes(const std::u16string& glyphs, std::vector<unsigned char>& out) override;

    // Has the font write its objects, the font dictionary under the record's reference; the
    // writer's result, 0 for kinds without a writer. Throws the record's message on failure.
    int32_t embedToPdfDoc(PdfEngine& engine) override;
    // Here and in the font.
    void setSubset(bool value) override;
    bool isSubset() const { return subset; }

    // Kinds 0 and 1: 256 entries, 1 for a code used.
    const std::vector<int32_t>& getUsedCodes() const { return usedCodes; }
    const std::shared_ptr<PdfGlyphMap>& getGlyphMap() const { return glyphMap; }

private:
    // A glyph of the text: recorded, and its id appended to the list to write.
    void useGlyph(const PdfGlyphMetrics& m, int32_t unicode, std::vector<int32_t>& glyphs);

    std::unique_ptr<PdfEngineRef> fontRef;
    std::unique_ptr<PdfIdentifier> fontName;
    std::shared_ptr<PdfBaseFont> font;
    std::vector<int32_t> usedCodes;
    std::shared_ptr<PdfGlyphMap> glyphMap;
    // Kind 3: the glyph ids already in glyphMap through the text shown, for a lookup a
    // character that does not search the map.
    std::vector<bool> recorded;
    int32_t fontType = 0;
    bool symbolicFont = false;
    bool subset = true;
};

// UTF-16 helpers of the conversion.
bool isHighSurrogate(char16_t unit);
bool isLowSurrogate(char16_t unit);
// A high surrogate at the index followed by a low one.
bool isSurrogatePair(const std::u16string& text, int64_t index);
int32_t surrogatePairToCodePoint(const std::u16string& text, size_t index);
