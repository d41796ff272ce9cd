// Construction of a TrueType font from its name, and the lookups over its tables. The table
// parsers are in TTF_parse.cpp.
#include "pdf/font/TTF.h"

#include "pdf/font/CffCharset.h"
#include "pdf/font/PdfFontNames.h"
#include "pdf/font/SimpleFontDict.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Turns a font name and its bytes into lookup state, then answers width and box queries from it.
// The constructor splits the name, has ParseFontInToTables fill the tables, runs createEncoding,
// and last lets nameCodesByCharset replace glyph names, which needs the character maps and
// unicodeDifferences. charToGlyph goes from code to glyph and getMetricsForGlyph goes back; both
// try the UCS-4 map first, then the one fontSpecific prefers. The code page list is shared by all
// fonts.
std::vector<std::string>& codePageNameList() {
    static std::vector<std::string> names;
    return names;
}

struct CodePageName {
    int bit;
    const char* text;
};

// bit indexes the 64 texts, so it must stay below 64. Bits 0 to 31 belong to ulCodePageRange1 and
// 32 to 63 to ulCodePageRange2: 48 is bit 16 of the second. Bits without a row keep an empty text.
constexpr CodePageName codePageBits[] = {
    {0, "1252 Latin 1"},
    {1, "1250 Latin 2: Eastern Europe"},
    {2, "1251 Cyrillic"},
    {3, "1253 Greek"},
    {4, "1254 Turkish"},
    {5, "1255 Hebrew"},
    {6, "1256 Arabic"},
    {7, "1257 Windows Baltic"},
    {8, "1258 Vietnamese"},
    {16, "874 Thai"},
    {17, "932 JIS/Japan"},
    {18, "936 Chinese: Simplified chars--PRC and Singapore"},
    {19, "949 Korean Wansung"},
    {20, "950 Chinese: Traditional chars--Taiwan and Hong Kong"},
    {21, "1361 Korean Johab"},
    {29, "Macintosh Character Set (US Roman)"},
    {30, "OEM Character Set"},
    {31, "Symbol Character Set"},
    {48, "869 IBM Greek"},
    {49, "866 MS-DOS Russian"},
    {50, "865 MS-DOS Nordic"},
    {51, "864 Arabic"},
    {52, "863 MS-DOS Canadian French"},
    {53, "862 Hebrew"},
    {54, "861 MS-DOS Icelandic"},
    {55, "860 MS-DOS Portuguese"},
    {56, "857 IBM Turkish"},
    {57, "855 IBM Cyrillic; primarily Russian"},
    {58, "852 Latin 2"},
    {59, "775 MS-DOS Baltic"},
    {60, "737 Greek; former 437 G"},
    {61, "708 Arabic; ASMO 708"},
    {62, "850 WE/Latin 1"},
    {63, "437 US"},
};

// A glyph name a PDF name can carry as it stands, and that is not the missing glyph's.
bool usableGlyphName(std::string_view name) {
    if (name.empty() || name.size() > 127 || name == PdfFontNames::notdef)
        return false;
    // Bytes from 0x80 up fail whether char is signed (negative, so not above 0x20) or unsigned.
    return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// The first entry, in code order, that maps to glyph.
const TTFCMap::value_type* findGlyph(const TTFCMap& map, int32_t glyph) {
    for (const auto& entry : map)
        if (entry.second.glyph == glyph)
            return &entry;
    return nullptr;
}

} // namespace

TTF::TTF() {
    directTextToBytes = false;
}

TTF::TTF(const std::string& name, const std::string& enc, bool embed,
         const std::vector<unsigned char>& fontBytes, bool /*namesOnly*/) {
    initCodePageNames();
    directTextToBytes = false;
    const std::string base = getBaseName(name);
    const std::string file = stripTtcIndex(base);
    // With a base name of "a.ttc,1" out of "a.ttc,1,Bold", the suffix is ",Bold", the file "a.ttc"
    // and, behind the comma, faceIndexText "1".
    if (base.size() < name.size())
        styleSuffix = name.substr(base.size());
    encoding = enc;
    embedded = embed;
    fileName = file;
    fontType = 1;
    if (file.size() < base.size())
        faceIndexText = base.substr(file.size() + 1);
    if (strEndsWith(fileName, ".ttf") || strEndsWith(fileName, ".otf") ||
        strEndsWith(fileName, ".ttc"))
        ParseFontInToTables(fontBytes);
    createEncoding();
    if (cff && embedded && !fontSpecific)
        nameCodesByCharset();
}

TTF::~TTF() = default;

std::string TTF::stripTtcIndex(const std::string& name) {
    const size_t at = name.find(".ttc,");
    return at == std::string::npos ? name : name.substr(0, at + 4);
}

void TTF::initCodePageNames() {
    std::vector<std::string>& names = codePageNameList();
    if (!names.empty())
        return;
    names.assign(64, std::string());
    for (const CodePageName& entry : codePageBits)
        names[entry.bit] = entry.text;
}

const std::vector<std::string>& TTF::codePageNames() {
    return codePageNameList();
}

void TTF::nameCodesByCharset() {
    std::vector<std::string_view> names;
    try {
        names = CffCharset::glyphNames(
            fontBytes().substr(static_cast<size_t>(cffOffset), static_cast<size_t>(cffLength)));
    } catch (const char*) {
        // The flags stay clear as well, so no code counts as renamed or as missing from the
        // charset.
        return;
    }
    for (size_t code = 0; code < glyphNames.size(); ++code) {
        const int32_t value = unicodeDifferences[code];
        if (value == 0)
            continue;
        const int32_t glyph = charToGlyph(value).glyph;
        // Glyph 0 is the missing glyph and also what charToGlyph gives for an unmapped character,
        // so it lends no name.
        if (glyph <= 0 || static_cast<size_t>(glyph) >= names.size() ||
            !usableGlyphName(names[static_cast<size_t>(glyph)]))
            continue;
        glyphNames[code] = names[static_cast<size_t>(glyph)];
        charsetNamed.set(code);
    }
    if (encoding != PdfFontNames::winAnsi)
        return;
    const std::unordered_set<std::string_view> known(names.begin(), names.end());
    for (size_t code = 0; code < glyphNames.size(); ++code) {
        const std::string_view standard = SimpleFontDict::winAnsiName(static_cast<int32_t>(code));
        winAnsiNameMissing[code] = standard.empty() || known.count(standard) == 0;
    }
}

const TTFTableEntry* TTF::findTable(std::string_view tag) const {
    const auto it = tables.find(std::string(tag));
    return it == tables.end() ? nullptr : &it->second;
}

PdfGlyphMetrics TTF::charToGlyph(int32_t code) const {
    const auto entry = [code](const TTFCMap& map) {
        const PdfGlyphMetrics* m = map.find(code);
        return m != nullptr ? *m : PdfGlyphMetrics{};
    };
    // The UCS-4 map is asked per code, the other two are chosen whole: a code absent from the
    // chosen map gives {0, 0} even if the other map has it.
    if (ucs4CMap.contains(code))
        return entry(ucs4CMap);
    if (!fontSpecific && !unicodeCMap.empty())
        return entry(unicodeCMap);
    if (fontSpecific && !symbolCMap.empty())
        return entry(symbolCMap);
    // Reached when the preferred map is empty: a font that is not font-specific but has only a
    // symbol map is read through that one.
    return entry(unicodeCMap.empty() ? symbolCMap : unicodeCMap);
}

PdfGlyphMetrics TTF::getMetricsForGlyph(int32_t glyph, int32_t& codeOut) {
    // At most four slots fill, since the two fontSpecific cases exclude each other. The last two
    // bring in the map that is not preferred; the order decides which code is reported when
    // several maps reach the glyph.
    const TTFCMap* order[5] = {};
    size_t n = 0;
    if (!ucs4CMap.empty())
        order[n++] = &ucs4CMap;
    if (!fontSpecific && !unicodeCMap.empty())
        order[n++] = &unicodeCMap;
    if (fontSpecific && !symbolCMap.empty())
        order[n++] = &symbolCMap;
    order[n++] = &unicodeCMap;
    order[n++] = &symbolCMap;
    for (size_t i = 0; i < n; ++i)
        if (const TTFCMap::value_type* hit = findGlyph(*order[i], glyph)) {
            codeOut = hit->first;
            return hit->second;
        }
    if (glyph < 0 || static_cast<size_t>(glyph) >= glyphWidths.size())
        return {};
    const auto cached = glyphMetricsCache.find(glyph);
    if (cached != glyphMetricsCache.end())
        return cached->second;
    const PdfGlyphMetrics metric{glyph, glyphWidths[glyph]};
    glyphMetricsCache.emplace(glyph, metric);
    return metric;
}

int32_t TTF::getCodeWidth(int32_t code) const {
    const PdfGlyphMetrics m = charToGlyph(code);
    // Empty metrics give the width of glyph 0, the missing glyph.
    return m.empty() ? getGlyphWidth(0) : m.width;
}

int32_t TTF::getGlyphWidthOrZero(int32_t glyph) {
    int32_t code = 0;
    return getMetricsForGlyph(glyph, code).width;
}

TTFGlyphBox TTF::getGlyphBox(int32_t glyph) const {
    const auto units = glyphBoxes.box(glyph);
    if (!units)
        return std::nullopt;
    // Integer division drops the fraction toward zero: at 2048 units per em, 1229 gives 600 and
    // -50 gives -24. The product fits 32 bits, as a coordinate has 16; unitsPerEm must not be 0.
    return std::array<int32_t, 4>{
        (*units)[0] * 1000 / head.unitsPerEm, (*units)[1] * 1000 / head.unitsPerEm,
        (*units)[2] * 1000 / head.unitsPerEm, (*units)[3] * 1000 / head.unitsPerEm};
}

std::optional<std::array<int16_t, 4>> TTFGlyphBoxes::box(int32_t glyph) const {
    // A slot too short for the glyph header has no box either.
    if (glyph < 0 || slots.length(static_cast<size_t>(glyph)) < 10)
        return std::nullopt;
    // The slot lies in glyf, which lies in the data.
    const unsigned char* p = glyf + slots.offset(static_cast<size_t>(glyph)) + 2;
    // p stands behind the 2-byte contour count, so the four values fill bytes 2 to 9 of the
    // header; hence the minimum of 10. The cast restores the sign: 0xFF38 is -200.
    std::array<int16_t, 4> units;
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<int16_t>(fontU16(p + 2 * i));
    return units;
}
