// A TrueType font, an OpenType font with TrueType or CFF outlines, or one face of a
// TrueType collection, read whole into tables when it is constructed: metrics of head, hhea,
// OS/2 and post, names, the character maps, kerning pairs, glyph widths and glyph boxes, in
// 1/1000 em where they are widths or boxes. The font file is outside data: every read is
// bounded by the data, counts are capped, and any failure makes the constructor throw
// "TTF::ParseFontInToTables ::: parsing error in TTF".
#pragma once

#include "pdf/font/FontDataReader.h"
#include "pdf/font/PdfBaseFont.h"
#include "pdf/font/TTFCMap.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PdfElem;
class PdfFrame;

// Rows of the name table (PdfBaseFont::NameRow); a row the table has no record for is empty.
using TTFNameList = std::vector<PdfBaseFont::NameRow>;
// xMin, yMin, xMax, yMax in 1/1000 em; no value for a glyph without outline data.
using TTFGlyphBox = std::optional<std::array<int32_t, 4>>;

struct TTFTableEntry {
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct TTFHeadValues {
    int32_t flags = 0;
    int32_t unitsPerEm = 0;
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int32_t macStyle = 0;
};

struct TTFHheaValues {
    int16_t ascender = 0, descender = 0, lineGap = 0;
    int32_t advanceWidthMax = 0;
    int16_t minLeftSideBearing = 0, minRightSideBearing = 0, xMaxExtent = 0;
    int16_t caretSlopeRise = 0, caretSlopeRun = 0;
    int32_t numberOfHMetrics = 0;
};

// Without an OS/2 table: the typographic ascender and descender (and the Windows ones) come
// from hhea, the cap height is 0.7 em, weight 400 and width class 5 (normal), the rest 0.
struct TTFOs2Values {
    int16_t xAvgCharWidth = 0;
    int32_t usWeightClass = 400, usWidthClass = 5;
    int16_t fsType = 0;
    int16_t ySubscriptXSize = 0, ySubscriptYSize = 0, ySubscriptXOffset = 0, ySubscriptYOffset = 0;
    int16_t ySuperscriptXSize = 0, ySuperscriptYSize = 0, ySuperscriptXOffset = 0,
            ySuperscriptYOffset = 0;
    int16_t yStrikeoutSize = 0, yStrikeoutPosition = 0;
    int16_t sFamilyClass = 0;
    std::array<unsigned char, 10> panose{};
    std::array<unsigned char, 4> achVendID{};
    int32_t fsSelection = 0, usFirstCharIndex = 0, usLastCharIndex = 0;
    int16_t sTypoAscender = 0, sTypoDescender = 0, sTypoLineGap = 0;
    int32_t usWinAscent = 0, usWinDescent = 0;
    // A bit field: bit n names the text of TTF::codePageNames()[n] (32 + n for the second).
    uint32_t ulCodePageRange1 = 0, ulCodePageRange2 = 0;
    int32_t capHeight = 0;
};

// The glyph box table: one entry per glyph of loca, each read from the glyph's header in the
// font data when it is asked for (the data stays as it is for the life of the font), in font
// units. A CJK font has tens of thousands of glyphs, of which a document shows a few.
class TTFGlyphBoxes {
public:
    TTFGlyphBoxes() = default;
    TTFGlyphBoxes(TTFGlyphSlots slots, const unsigned char* glyf)
        : slots(std::move(slots)), glyf(glyf) {}

    size_t size() const { return slots.glyphs(); }
    bool empty() const { return size() == 0; }
    // xMin, yMin, xMax, yMax; no value for a glyph whose slot is too short for the header
    // (or that has none), or past the table.
    std::optional<std::array<int16_t, 4>> box(int32_t glyph) const;

private:
    TTFGlyphSlots slots;
    const unsigned char* glyf = nullptr;
};

class TTF : public PdfBaseFont, public FontDataReader {
public:
    // Reads the font named by name (a ".ttf", ".otf" or ".ttc,N" path, optionally followed by
    // ",Bold", ",Italic" or ",BoldItalic"), from fontBytes when they are not empty, else from
    // the file. A name without one of the endings reads nothing and leaves every table empty.
    // namesOnly is what the factory passes (always false); every table is read regardless.
    TTF(const std::string& name, const std::string& encoding, bool embedded,
        const std::vector<unsigned char>& fontBytes, bool namesOnly = false);
    // The members only; reads nothing (a subclass reads the font itself).
    TTF();
    ~TTF() override;
    TTF(const TTF&) = delete;
    TTF& operator=(const TTF&) = delete;

    void ParseFontInToTables(const std::vector<unsigned char>& fontBytes);

    // The name up to and including the first ".ttc" that a comma follows; the whole name when
    // it holds no ".ttc,".
    static std::string stripTtcIndex(const std::string& name);
    static void initCodePageNames();
    // 64 texts, by bit of ulCodePageRange2:ulCodePageRange1; empty until the first TTF.
    static const std::vector<std::string>& codePageNames();

    // {glyph, width} of a character code; {0, 0} when no map gives one.
    PdfGlyphMetrics charToGlyph(int32_t code) const;
    // By glyph id: the first code (ascending) that maps to it goes to codeOut; without one,
    // the glyph's own width (codeOut untouched), {0, 0} past the width table.
    PdfGlyphMetrics getMetricsForGlyph(int32_t glyph, int32_t& codeOut) override;
    int32_t getCodeWidth(int32_t code) const;
    int32_t getGlyphWidthOrZero(int32_t glyph);
    // Entry min(glyph, count - 1) of the width table; 0 when the table is empty.
    int32_t getGlyphWidth(int32_t glyph) const {
        if (glyphWidths.empty())
            return 0;
        const size_t last = glyphWidths.size() - 1;
        return glyphWidths[glyph < 0 ? 0 : std::min(static_cast<size_t>(glyph), last)];
    }
    std::string getFontData() const { return std::string(bytes); }

    std::string getPostScriptName() override { return postScriptName; }
    void setPostScriptName(const std::string& name) override { postScriptName = name; }
    // Name ID 4, every record, name ID 1.
    void getFullNames(TTFNameList& out) override { out = fullNames; }
    void getAllNames(TTFNameList& out) override { out = allNames; }
    void getFamilyNames(TTFNameList& out) override { out = familyNames; }
    bool hasKerning() override { return !kerning.empty(); }

    // ---- The font objects (TTF_objects.cpp) ----

    // Kerning of the glyphs of two characters, 0 without an entry; setKerning is false when
    // either character has no glyph.
    int32_t getKerning(int32_t first, int32_t second) override;
    bool setKerning(int32_t first, int32_t second, int32_t value) override;
    // Writes a simple font: the font file (FontFile2: the whole font, or a subset of the codes
    // used; FontFile3 Type1C: the CFF table), the FontDescriptor, and the font dictionary
    // under the reference. Failures of the subsetter pass through; in a PDF/A document a font
    // not embedded, or TrueType outlines in an encoding other than WinAnsi or MacRoman, throw
    // a message text.
    int32_t writeFont(PdfEngine& document, PdfEngineRef& reference, bool subset,
                      PdfFontUse& use) override;
    // Metric keys: 1 ascender, 2 cap height, 3 descender, 4 italic angle (degrees, not
    // scaled), 5 to 8 the font box, 13 underline position, 14 its thickness, 15 strikeout
    // position, 16 its size, 17 and 18 subscript size and offset, 19 and 20 superscript
    // size and offset; scaled to size, 0 for any other key.
    double getFontMetric(int32_t key, double size) override;
    void getSupportedCodePages(std::vector<std::string>& out) override;
    // The width of a character's glyph (or of a code's, for a font-specific font): the
    // widths of a simple TrueType font come from its character maps.
    int32_t getRawWidth(int32_t c, const std::string& glyphName) override;
    void getRawCharBBox(int32_t c, const std::string& glyphName,
                        std::vector<int32_t>& out) override;

    // The descriptor (cidSet: the CIDSet of a Unicode font, or null), and the dictionary of a
    // simple font (toUnicode: its ToUnicode CMap, or null); both belong to the caller.
    std::unique_ptr<PdfFrame> makeFontDescriptor(const PdfElem* fontFile, const std::string& tag,
                                                 const PdfElem* cidSet) const;
    std::unique_ptr<PdfFrame> makeFontDictionary(const PdfElem* descriptor, const std::string& tag,
                                                 int32_t first, int32_t last,
                                                 const std::vector<int32_t>& used,
                                                 const PdfElem* toUnicode = nullptr) const;
    // An embedded CFF font in WinAnsi: the used codes from first to last whose WinAnsi name
    // the font program lacks and whose glyph it names, one flag per code 0 to 255.
    std::vector<bool> winAnsiDifferences(int32_t first, int32_t last,
                                         const std::vector<int32_t>& used) const;
    // Whether a used code from first to last is named by the font program's charset otherwise
    // than the encoding alone would name it: readers then need a ToUnicode CMap to read the
    // text back.
    bool hasCharsetRenames(int32_t first, int32_t last, const std::vector<int32_t>& used) const;
    // The codes whose glyph name comes from the CFF charset.
    const std::bitset<256>& getCharsetNamedCodes() const { return charsetNamed; }
    // The subset ranges as one list of bounds lo0, hi0, lo1, hi1, ... within 0..65535,
    // overlapping pairs merged.
    static std::vector<int32_t> mergeSubsetRanges(const std::vector<std::vector<int32_t>>& ranges);
    // Adds the glyphs of the subset ranges (of the whole cmap, for a collection face without
    // ranges) when the font is not subset: with metrics, each as [glyph, width, code].
    void addRangeGlyphs(PdfGlyphMap& glyphs, bool withMetrics, bool subsetting) const;
    // The PostScript name and the style suffix, behind the subset tag.
    std::string fontNameWithStyle(const std::string& tag) const {
        return tag + postScriptName + styleSuffix;
    }
    // The font file of a TrueType font: the whole data, or what the subsetter makes of it.
    std::string fontProgram(const PdfGlyphMap& glyphs, bool rebuild, bool keepCmap,
                            bool keepNames) const;
    // The CFF table as it stands.
    std::string cffTable() const;

    // The tables as read, for the font writers.
    const std::map<std::string, TTFTableEntry>& getTables() const { return tables; }
    const TTFHeadValues& getHead() const { return head; }
    const TTFHheaValues& getHhea() const { return hhea; }
    const TTFOs2Values& getOs2() const { return os2; }
    double getItalicAngle() const { return italicAngle; }
    bool isFixedPitch() const { return fixedPitch; }
    int32_t getUnderlinePosition() const { return underlinePosition; }
    int32_t getUnderlineThickness() const { return underlineThickness; }
    // maxp's numGlyphs; 65536 for a font without maxp.
    int32_t getNumGlyphs() const { return numGlyphs; }
    // The glyph box table has one entry per glyph of loca (none without loca).
    size_t getGlyphBoxCount() const { return glyphBoxes.size(); }
    // No value for a glyph without outline data, or past the table.
    TTFGlyphBox getGlyphBox(int32_t glyph) const;
    const std::vector<int32_t>& getGlyphWidths() const { return glyphWidths; }
    const TTFCMap& getSymbolCMap() const { return symbolCMap; }
    const TTFCMap& getUnicodeCMap() const { return unicodeCMap; }
    const TTFCMap& getUcs4CMap() const { return ucs4CMap; }
    // Key: first glyph << 16 | second glyph; value in 1/1000 em.
    const std::map<uint32_t, int32_t>& getKerningMap() const { return kerning; }
    bool isCff() const { return cff; }
    int32_t getCffOffset() const { return cffOffset; }
    int32_t getCffLength() const { return cffLength; }
    uint32_t getFaceOffset() const { return faceOffset; }
    const std::string& getFileName() const { return fileName; }
    const std::string& getFaceIndexText() const { return faceIndexText; }
    const std::string& getStyleSuffix() const { return styleSuffix; }
    const TTFDttf& getDttf() const { return dttf; }

    // Limits of what a font may make the parser hold.
    static constexpr size_t maxMappedCodes = 1 << 18;  // per character map
    static constexpr int64_t nameTextBudget = 1 << 20; // bytes of name text per font

protected:
    void parseCFF();
    // An embedded CFF font as a simple font selects glyphs by the names of its charset: each
    // code whose character the font maps to a glyph with a usable name takes that name. A
    // charset that cannot be read leaves every name as the glyph list gives it.
    void nameCodesByCharset();
    void parsePostScriptName();
    void parseNames(int32_t nameId, TTFNameList& out);
    void parseAllNames();
    void fillTables();
    void parseDttf();
    void parseGlyphWidths();
    void parseCMaps();
    // Each format reader appends the entries of its subtable, in the order read.
    using CMapEntries = std::vector<TTFCMap::value_type>;
    void parseCMapFormat0(CMapEntries& out);
    void parseCMapFormat4(CMapEntries& out);
    void parseCMapFormat6(CMapEntries& out);
    void parseCMapFormat12(CMapEntries& out);
    void parseKerning();
    void parseBoundingBoxes();

    const TTFTableEntry* findTable(std::string_view tag) const;
    // Reads the name records that lie in the table, calling take(platform, encoding,
    // language, nameId, text position, length) for each until it returns false.
    template <typename Take> void forEachNameRecord(Take take);
    std::string readNameText(int32_t platform, int32_t encodingId, int64_t position, int32_t length,
                             bool utf16ForIsoPlatform);
    void mapCode(CMapEntries& out, int32_t code, int32_t glyph);

    TTFGlyphBoxes glyphBoxes;
    std::map<std::string, TTFTableEntry> tables;
    std::string fileName;
    bool cff = false;
    int32_t cffOffset = 0;
    int32_t cffLength = 0;
    uint32_t faceOffset = 0;
    std::string faceIndexText;
    std::string styleSuffix;
    TTFHeadValues head;
    TTFHheaValues hhea;
    TTFOs2Values os2;
    std::vector<int32_t> glyphWidths;
    TTFCMap symbolCMap;
    TTFCMap unicodeCMap;
    TTFCMap ucs4CMap;
    std::map<uint32_t, int32_t> kerning;
    std::string postScriptName;
    TTFNameList fullNames;
    TTFNameList allNames;
    TTFNameList familyNames;
    double italicAngle = 0;
    bool fixedPitch = false;
    // Without a post table: -0.1 em and 0.05 em, where underlines usually sit.
    int32_t underlinePosition = 0;
    int32_t underlineThickness = 0;
    TTFDttf dttf;
    std::map<int32_t, PdfGlyphMetrics> glyphMetricsCache;
    int32_t numGlyphs = 65536;
    int64_t nameBytesLeft = nameTextBudget;
    std::bitset<256> charsetNamed;
    // The codes whose WinAnsiEncoding name the charset lacks.
    std::bitset<256> winAnsiNameMissing;
};
