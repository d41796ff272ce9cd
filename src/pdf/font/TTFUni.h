// A TrueType or OpenType font used with "Identity-H" or "Identity-V": text is shown as
// two-byte glyph ids, so every glyph of the font is reachable. At the end of the document it
// is written as a Type0 font whose one descendant is a CIDFont (CIDFontType2 for TrueType
// outlines, CIDFontType0 for CFF), with its FontDescriptor, the embedded font file (a subset
// holding the glyphs shown, or the whole file), a ToUnicode CMap from the glyph ids back to
// Unicode, and, in PDF/A documents, a CIDSet of the glyphs the font file holds.
#pragma once

#include "pdf/font/TTF.h"

#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

class PdfStream;

class TTFUni : public TTF {
public:
    // The name as the factory gives it (a path, ".ttc,N" for a face of a collection, an
    // optional style suffix); the font bytes are an optional copy of the file. Throws
    // "TTFUni::TTFUni ::: wrong TTFU" for another ending, another encoding or a font not to
    // be embedded, and the parser's message for a font it cannot read.
    TTFUni(const std::string& name, const std::string& encoding, bool embedded,
           const std::vector<unsigned char>& fontBytes);
    ~TTFUni() override;

    // The glyph of a character; the empty pair when the font has none. A font that is not
    // font-specific answers a character outside its cmap with glyph 0 and glyph 0's width.
    PdfGlyphMetrics getMetrics(int32_t c) override;
    // The glyph and the character that maps to it (left as it is when none does).
    PdfGlyphMetrics getMetricsForGlyph(int32_t glyph, int32_t& character) override;

    int32_t getTextWidth(const std::u16string& text) override;
    int32_t getCharWidth(int32_t c) override;
    int32_t getTextWidthStrict(const std::u16string& text) override;
    bool charExists(int32_t c) override;
    bool setCharAdvance(int32_t c, int32_t advance) override;
    void getCharBBox(int32_t c, std::vector<int32_t>& out) override;

    // Writes the CIDSet (PDF/A), the font file, the FontDescriptor, the CIDFont, the ToUnicode
    // CMap and, under the reference, the Type0 font, from the glyphs of use.glyphMap.
    int32_t writeFont(PdfEngine& document, PdfEngineRef& reference, bool subset,
                      PdfFontUse& use) override;

    // A row is (glyph id, width, Unicode value), in ascending glyph order.
    using Rows = std::vector<std::vector<int32_t>>;
    std::unique_ptr<PdfFrame> getCIDFontDict(const PdfElem* descriptor, const std::string& tag,
                                             const Rows& rows) const;
    std::unique_ptr<PdfFrame> getType0FontDict(const PdfElem* descendant, const std::string& tag,
                                               const PdfElem* toUnicode) const;
    // Null when no row has a Unicode value to give.
    static std::unique_ptr<PdfStream> getToUnicode(const Rows& rows);
    // The glyph widths of the rows as a W array ("[3[500 600]10[700]]"), widths of 1000 left
    // to /DW; "" when every row has width 1000.
    static std::string widthArray(const Rows& rows);
    // The CIDSet bits of the glyphs (glyph g: bit 0x80 >> g % 8 of byte g / 8).
    static std::string cidSetBits(const std::vector<int32_t>& glyphs);

    // The last four hexadecimal digits (lower case) of the value, with leading zeros.
    static std::string toHex4(int32_t value);
    // "<xxxx>" for a value of the BMP, "[<hhhhllll>]" (its UTF-16 surrogates) beyond.
    static std::string toUnicodeHex(int32_t value);

    bool isVertical() const { return vertical; }
    // The name in the Type0 and CIDFont dictionaries: the tag and the PostScript name, and
    // for CFF outlines "-" and the encoding.
    std::string cidFontName(const std::string& tag) const;

private:
    // The glyphs of the font file as it is embedded: those shown, glyph 0 and, for a font
    // rebuilt by the subsetter, the glyphs its composites are made of; every glyph for a font
    // embedded whole.
    std::vector<int32_t> embeddedGlyphs(const Rows& rows, bool whole,
                                        const std::string& program) const;
    PdfGlyphMetrics glyphZero();
    PdfGlyphMetrics lookUpMetrics(int32_t c);

    bool vertical = false;
    // What getMetrics answered for characters of the BMP, in pages of 256 made on first use:
    // text converts a character at a time, and a CJK font maps tens of thousands of codes.
    struct MetricsPage {
        std::array<PdfGlyphMetrics, 256> metrics{};
        std::bitset<256> known;
    };
    std::vector<std::unique_ptr<MetricsPage>> metricsPages;
};
