// A Type 1 font whose metrics come from an AFM file: one of the fourteen standard fonts, whose
// AFM files lie in the standard-font folder ("/standartfonts/"), or any font named by the
// path of its ".afm" file. The AFM text is parsed into the font's global metrics, the
// metrics of each character (by code and by glyph name) and the kerning pairs. A T1F is never
// embedded: it writes a simple font dictionary of Subtype Type1, with a FontDescriptor for
// a font that is not a standard one.
//
// An AFM file is outside data: the file, each line and the numbers of metrics and kerning
// pairs are bounded, and a file that breaks the bounds or lacks a section fails the
// construction with a message text.
#pragma once

#include "pdf/font/PdfBaseFont.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class PdfElem;
class PdfFrame;

class T1F : public PdfBaseFont {
public:
    // The metrics of one character line: its code (-1: none), width and box (empty, or
    // llx, lly, urx, ury), in 1/1000 em.
    struct CharMetric {
        std::string name;
        int32_t code = -1;
        int32_t width = 250;
        std::vector<int32_t> box;
    };

    // Bounds of what an AFM file may make the parser read and hold.
    static constexpr size_t maxFileSize = 16 * 1024 * 1024;
    static constexpr size_t maxLineLength = 8191;
    static constexpr size_t maxCharMetrics = 65536;
    static constexpr size_t maxKernPairs = 262144;

    // afmName is a standard font name or the path of an ".afm" file; any other name keeps
    // the defaults and has no metrics. The byte arrays are never read: an embedded font with
    // afmBytes needs secondBytes too, and that is all they are checked for.
    T1F(const std::string& afmName, const std::string& encoding, bool embedded,
        const std::vector<unsigned char>* afmBytes, const std::vector<unsigned char>* secondBytes);
    ~T1F() override;

    // Parses the AFM text; throws a message text for a missing section or a bound broken.
    void ParseFontInToTables();

    int32_t getKerning(int32_t first, int32_t second) override;
    // Kerned text and kerned widths ask this before any pair: an AFM file's pairs count.
    bool hasKerning() override { return !kerningPairs.empty(); }
    // Writes the FontDescriptor (a font that is not standard) and the font dictionary, under
    // the reference. Never writes a font file, so it throws a message text in a PDF/A
    // document, which wants every font embedded.
    int32_t writeFont(PdfEngine& document, PdfEngineRef& reference, bool subset,
                      PdfFontUse& use) override;
    // By code when the glyph name is empty, else by glyph name (".notdef": 0). A name the
    // font has no metrics for is looked up by the Unicode value the glyph list gives the
    // font's own names, since the glyph list maps a value back to one name of several.
    int32_t getRawWidth(int32_t c, const std::string& glyphName) override;

    // Null for a standard font.
    std::unique_ptr<PdfFrame> makeFontDescriptor(const PdfElem* fontFile) const;
    std::unique_ptr<PdfFrame> makeFontDictionary(const PdfElem* descriptor, int32_t first,
                                                 int32_t last,
                                                 const std::vector<int32_t>& used) const;

    // The folder of the standard fonts' AFM files, "/standartfonts/" unless set. Internal, for
    // tests and drivers: set another (with its trailing slash).
    static const std::string& getStandardFontFolder();
    static void setStandardFontFolder(const std::string& folder);

    // What was read.
    const std::string& getFontName() const { return fontName; }
    const std::string& getWeight() const { return weight; }
    float getItalicAngle() const { return italicAngle; }
    bool isFixedPitch() const { return fixedPitch; }
    bool isStandardFont() const { return standardFont; }
    const std::string& getEncodingScheme() const { return encodingScheme; }
    int32_t getAscender() const;
    int32_t getDescender() const { return descender; }
    int32_t getCapHeight() const { return capHeight; }
    int32_t getStemV() const { return stemV; }
    std::array<int32_t, 4> getFontBBox() const { return {llx, lly, urx, ury}; }
    const std::map<int32_t, CharMetric>& getMetricsByCode() const { return metricsByCode; }
    const std::map<std::string, CharMetric>& getMetricsByName() const { return metricsByName; }

private:
    void useOwnGlyphNames();
    // The font's glyph name for a Unicode value: the glyph list's name when the font has
    // metrics for it, else the name of one of the font's glyphs with that value.
    const CharMetric* metricOfUnicode(int32_t value, const std::string& listName) const;

    std::vector<unsigned char> secondBytes;
    std::string fontName;
    std::string fullName;
    std::string familyName;
    std::string weight;
    float italicAngle = 0.0f;
    bool fixedPitch = false;
    std::string characterSet;
    int32_t llx = -50, lly = -200, urx = 1000, ury = 900;
    int32_t underlinePosition = -100;
    int32_t underlineThickness = 50;
    std::string encodingScheme = "FontSpecific";
    int32_t capHeight = 700;
    int32_t xHeight = 480;
    // Without an Ascender line: the top of the font box.
    std::optional<int32_t> ascender;
    int32_t descender = -200;
    std::optional<int32_t> stemH;
    int32_t stemV = 80;
    std::map<int32_t, CharMetric> metricsByCode;
    std::map<std::string, CharMetric> metricsByName;
    // First glyph name to (second glyph name, kerning) in the order of the file.
    std::map<std::string, std::vector<std::pair<std::string, int32_t>>> kerningPairs;
    // Unicode value to one of the font's glyph names with that value.
    std::map<int32_t, std::string> namesByUnicode;
    std::string afmName;
    bool standardFont = false;
    std::string afmText;
};
