// The base of every font of the library (Type 1 from AFM metrics, TrueType and OpenType as
// simple fonts, Unicode TrueType as Type0/CID fonts): the per-code tables of the font's
// one-byte encoding, the flags that steer embedding and conversion, and the virtual
// operations through which the content builder and the document font record measure text
// and turn it into codes. The base answers them from its own tables; the kinds replace what
// their font files know better.
//
// The static factory picks the kind from the font's name and encoding and keeps a
// process-wide cache. Fonts are held by shared ownership: a font the cache hands out stays
// alive for the cache while a document's record uses it, and a document makes its record of a
// font only from a font so held. The cache, the standard-font set and
// the subset-tag generator are process-wide state, used from the host's thread only.
//
// Metrics are in 1/1000 em.
#pragma once

#include "pdf/document/DocumentFont.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PdfEngine;
class PdfEngineRef;
class PdfRef;

// A glyph and its advance; {0, 0} is the empty pair: the font has no glyph for the character.
struct PdfGlyphMetrics {
    int32_t glyph = 0;
    int32_t width = 0;

    bool empty() const { return glyph == 0 && width == 0; }
};

// Glyph id to (glyph id, width, Unicode value) for Unicode fonts, and to empty lists for
// simple fonts. Shared between the document font record, the font writers and the subsetter.
using PdfGlyphMap = std::map<int32_t, std::vector<int32_t>>;

// What the document font record hands a font writer.
struct PdfFontUse {
    // Kinds 0 and 1: the lowest and highest code used (both 255 when none), and the 256
    // used-code flags (non-zero: used), which a writer that embeds the whole font may set all.
    int32_t firstCode = 255;
    int32_t lastCode = 255;
    std::vector<int32_t>* usedCodes = nullptr;
    // Kind 3: the glyphs shown.
    std::shared_ptr<PdfGlyphMap> glyphMap;
};

class PdfBaseFont : public DocumentFontSource, public std::enable_shared_from_this<PdfBaseFont> {
public:
    // Font kinds.
    static constexpr int32_t kindType1 = 0;
    static constexpr int32_t kindTrueType = 1;
    static constexpr int32_t kindUnicodeTrueType = 3;

    // Longest font name or path, and longest encoding name ("#" encodings list their
    // codes), that the factory accepts.
    static constexpr size_t maxNameLength = 4096;
    static constexpr size_t maxEncodingLength = 65536;

    // Platform, encoding and language id as decimal text, and the text, of one record of a
    // TrueType name table.
    using NameRow = std::array<std::string, 4>;

    PdfBaseFont();
    ~PdfBaseFont() override;
    PdfBaseFont(const PdfBaseFont&) = delete;
    PdfBaseFont& operator=(const PdfBaseFont&) = delete;

    // ---- Virtual operations ----

    // Kerning of the pair; 0 in the base.
    int32_t getKerning(int32_t first, int32_t second) override;
    // false in the base: it keeps no kerning.
    virtual bool setKerning(int32_t first, int32_t second, int32_t kerning);
    virtual int32_t getTextWidth(const std::u16string& text);
    virtual int32_t getCharWidth(int32_t c);
    // Width counted by glyph ids; 0 in the base.
    virtual int32_t getTextWidthStrict(const std::u16string& text);
    // The codes of one character (its low 16 bits) and of a text. Both replace out, except
    // that a text under "symboltt" is appended, and an empty text leaves out unchanged.
    virtual void convertCharToBytes(int32_t c, std::vector<unsigned char>& out);
    virtual void convertToBytes(const std::u16string& text, std::vector<unsigned char>& out);
    // Writes the font's objects into the document, its font dictionary under the reference;
    // returns the kind's result (0 in the base). Failures throw message texts.
    virtual int32_t writeFont(PdfEngine& document, PdfEngineRef& reference, bool subset,
                              PdfFontUse& use);
    virtual double getFontMetric(int32_t key, double size);
    virtual std::string getPostScriptName();
    virtual void setPostScriptName(const std::string& name);
    virtual void getFullNames(std::vector<NameRow>& out);
    virtual void getAllNames(std::vector<NameRow>& out);
    virtual void getFamilyNames(std::vector<NameRow>& out);
    virtual void getSupportedCodePages(std::vector<std::string>& out);
    bool hasKerning() override;
    virtual bool charExists(int32_t c);
    // The character's first code gets the advance as its width; false without a code.
    virtual bool setCharAdvance(int32_t c, int32_t advance);
    // Metrics of a character or code and its glyph name, as the font file gives them: what
    // createEncoding fills the per-code tables from. 0 and an untouched list in the base.
    virtual int32_t getRawWidth(int32_t c, const std::string& glyphName);
    virtual void getRawCharBBox(int32_t c, const std::string& glyphName, std::vector<int32_t>& out);
    // The glyph box of the character's first code; empty without a code.
    virtual void getCharBBox(int32_t c, std::vector<int32_t>& out);
    // Unicode fonts: the glyph of a character, and a glyph with the character that maps to
    // it (left as it is when none does). The empty pair in the base.
    virtual PdfGlyphMetrics getMetrics(int32_t c);
    virtual PdfGlyphMetrics getMetricsForGlyph(int32_t glyph, int32_t& character);

    // The document's record of this font (a PdfDocFontInfo); throws for a font that is not held
    // by shared ownership.
    std::unique_ptr<DocumentFont> makeDocumentFont(std::unique_ptr<PdfIdentifier> name,
                                                   std::unique_ptr<PdfEngineRef> ref) override;

    // ---- Measuring ----

    // Widths in points: getTextWidth (getTextWidthStrict, getCharWidth) x 0.001 x size.
    double getWidthPoint(const std::u16string& text, double size) override;
    double getWidthPointStrict(const std::u16string& text, double size);
    float getCharWidthPoint(int32_t c, float size);
    // The width with the kerning of every adjacent pair, when the font has kerning.
    float getWidthPointKerned(const std::u16string& text, float size) override;
    // The highest glyph top and lowest glyph bottom over the bytes of the text, each byte
    // taken as the character of the same value; never below (above) 0.
    int32_t getAscent(const std::string& text);
    int32_t getDescent(const std::string& text);
    float getAscentPoint(const std::string& text, float size);
    float getDescentPoint(const std::string& text, float size);
    // The Arabic combining characters get the advance 0.
    void correctArabicAdvance();

    // ---- Fields ----

    // Bounds in pairs (first, last) of character ranges that the TrueType writer adds to
    // a subset.
    void addSubsetRange(std::vector<int32_t> range);
    const std::vector<std::vector<int32_t>>& getSubsetRanges() const { return subsetRanges; }

    std::string getEncoding() const { return encoding; }
    int32_t getFontType() const override { return fontType; }
    bool isEmbedded() const { return embedded; }
    bool isFontSpecific() const { return fontSpecific; }
    bool isForceWidths() const { return forceWidths; }
    void setForceWidths(bool value) { forceWidths = value; }
    bool isDirectTextToBytes() const { return directTextToBytes; }
    void setDirectTextToBytes(bool value) { directTextToBytes = value; }
    bool isSubset() const { return subset; }
    void setSubset(bool value) { subset = value; }
    bool isFastWinAnsi() const { return fastWinAnsi; }
    // The Unicode value of a code 0 to 255; 0 for any other code.
    int32_t getUnicodeDifference(int32_t code) const;
    void getWidths(std::vector<int32_t>& out) const;
    void getGlyphNames(std::vector<std::string>& out) const;
    void getUnicodeDifferences(std::vector<int32_t>& out) const;
    const std::map<int32_t, int32_t>& getSpecialMap() const { return specialMap; }

    // ---- Factory and names ----

    // A new or cached font of the kind that the name and encoding call for, or null: for a
    // name of no known kind, a name or encoding out of bounds, and any failure of the kind's
    // constructor. fontBytes holds the font file in memory (null or empty: read it from the
    // path); secondBytes is a Type 1 font file that goes with its AFM metrics, or null.
    static std::shared_ptr<PdfBaseFont> createFont(const std::string& name,
                                                   const std::string& encoding, bool embedded,
                                                   bool cached,
                                                   const std::vector<unsigned char>* fontBytes,
                                                   const std::vector<unsigned char>* secondBytes);
    // Cached, without font bytes.
    static std::shared_ptr<PdfBaseFont> createFont(const std::string& name,
                                                   const std::string& encoding, bool embedded);
    // "Helvetica" in "1252", not embedded.
    static std::shared_ptr<PdfBaseFont> createFont();

    // The name without a trailing ",Bold", ",Italic" or ",BoldItalic" (also lower case).
    static std::string getBaseName(const std::string& name);
    // "1252" for "" and "winansi", "MacRoman" for "macroman"; any other name unchanged.
    static std::string normalizeEncoding(const std::string& encoding);
    // A new subset tag: six capital letters, "LU" and four more, then "+". Two tags drawn one
    // after the other differ.
    static std::string createSubsetPrefix();
    // A font with no metrics.
    static std::unique_ptr<PdfBaseFont> newEmptyFont();
    // The kerning key of a glyph pair: the first glyph in the high 16 bits.
    static uint32_t kerningKey(uint32_t first, uint32_t second) { return (first << 16) + second; }

    // The names of a font file, through a temporary font. Nothing when no font can be made.
    static void getFullFontNames(const std::string& name, const std::string& encoding,
                                 const std::vector<unsigned char>* fontBytes,
                                 std::vector<NameRow>& out);
    static void getAllNameEntries(const std::string& name, const std::string& encoding,
                                  const std::vector<unsigned char>* fontBytes,
                                  std::vector<NameRow>& out);
    // The PostScript name, then every cell of the family-name rows and of the full-name rows.
    static void getAllFontNames(const std::string& name, const std::string& encoding,
                                const std::vector<unsigned char>* fontBytes,
                                std::vector<std::string>& out);

    // The simple fonts (Type1, TrueType) that the pages of a document use, through their
    // resources and the form XObjects in them: font name to a copy of the font's reference.
    // page 0 asks for every page, any other number for that page only.
    static std::map<std::string, std::unique_ptr<PdfRef>> getDocumentFonts(PdfEngine& document,
                                                                           int32_t page = 0);

protected:
    // Fills the per-code tables (width, glyph name, Unicode value, glyph box) from the
    // encoding: a "#" custom encoding, the raw codes of a font-specific font, or the
    // characters of every byte under the encoding. The kinds' constructors call it once the
    // font file has been read.
    void createEncoding();

    std::vector<std::vector<int32_t>> subsetRanges;
    int32_t fontType = 0;
    std::array<int32_t, 256> widths{};
    std::array<std::string, 256> glyphNames;
    std::array<uint16_t, 256> unicodeDifferences{};
    // Empty, or xMin, yMin, xMax, yMax.
    std::array<std::vector<int32_t>, 256> charBBoxes;
    std::string encoding;
    bool embedded = false;
    bool fontSpecific = true;
    bool forceWidths = false;
    bool directTextToBytes = false;
    bool subset = true;
    // Set by the factory for "1252": widths are summed without converting the text.
    bool fastWinAnsi = false;
    // Unicode value to code (its low byte), filled by "#" encodings.
    std::map<int32_t, int32_t> specialMap;
};
