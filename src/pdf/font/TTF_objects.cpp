// What a TrueType font writes into a document as a simple font (a TrueType font dictionary,
// Type1 for CFF outlines), its descriptor and its embedded font file, and the measuring
// operations of the font base that its tables answer. An embedded CFF font program selects
// its glyphs by the names of its charset, so its encoding names each code that way (over
// WinAnsiEncoding, the codes that WinAnsi names otherwise), and a ToUnicode CMap gives the
// text back when those names are not the glyph list's.
#include "pdf/font/TTF.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/font/GlyphList.h"
#include "pdf/font/PdfFontNames.h"
#include "pdf/font/SimpleFontDict.h"
#include "pdf/font/StreamFont.h"
#include "pdf/font/TTFSubSet.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfRectangle.h"
#include "pdf/objects/PdfStream.h"
#include "util/StringUtil.h"

#include <algorithm>

namespace {

// Bits of the descriptor's Flags entry. Each is a separate bit, which is why makeFontDescriptor
// can simply add them up.
constexpr int32_t flagFixedPitch = 1;
constexpr int32_t flagSymbolic = 4;
constexpr int32_t flagNonsymbolic = 32;
constexpr int32_t flagItalic = 64;
constexpr int32_t flagForceBold = 262144;
// Subset ranges are cut off at the end of the Basic Multilingual Plane.
constexpr int32_t lastRangeCode = 65535;

} // namespace

// Kerning is stored by glyph pair, so both characters are turned into glyphs first, and characters
// that share a glyph share its kerning. A character without a glyph and a pair without an entry
// both give 0.
int32_t TTF::getKerning(int32_t first, int32_t second) {
    const PdfGlyphMetrics a = charToGlyph(first);
    const PdfGlyphMetrics b = charToGlyph(second);
    if (a.empty() || b.empty())
        return 0;
    const auto it =
        kerning.find(kerningKey(static_cast<uint32_t>(a.glyph), static_cast<uint32_t>(b.glyph)));
    return it != kerning.end() ? it->second : 0;
}

// Adds the pair or replaces the value read from the font. The value is stored unscaled, so it has
// to be in thousandths of the em, as parseKerning stores its own. Returns false and stores nothing
// when either character has no glyph.
bool TTF::setKerning(int32_t first, int32_t second, int32_t value) {
    const PdfGlyphMetrics a = charToGlyph(first);
    const PdfGlyphMetrics b = charToGlyph(second);
    if (a.empty() || b.empty())
        return false;
    kerning[kerningKey(static_cast<uint32_t>(a.glyph), static_cast<uint32_t>(b.glyph))] = value;
    return true;
}

// Most cases pick a value in font units, which the last line scales to the size: a cap height of
// 1434 at 2048 units per em and size 12 gives about 8.4. The division is done in floating point,
// so nothing is truncated there. An unknown key gives 0.
double TTF::getFontMetric(int32_t key, double size) {
    double value = 0;
    switch (key) {
    case 1:
        value = os2.sTypoAscender;
        break;
    case 2:
        value = os2.capHeight;
        break;
    case 3:
        value = os2.sTypoDescender;
        break;
    case 4:
        // An angle does not depend on the size, so it leaves here unscaled, rounded to float
        // precision.
        return static_cast<double>(static_cast<float>(italicAngle));
    case 5:
        value = head.xMin;
        break;
    case 6:
        value = head.yMin;
        break;
    case 7:
        value = head.xMax;
        break;
    case 8:
        value = head.yMax;
        break;
    case 13:
        // Half the thickness is an integer division, so an odd thickness loses half a unit.
        value = underlinePosition - underlineThickness / 2;
        break;
    case 14:
        value = underlineThickness;
        break;
    case 15:
        value = os2.yStrikeoutPosition;
        break;
    case 16:
        value = os2.yStrikeoutSize;
        break;
    case 17:
        value = os2.ySubscriptYSize;
        break;
    case 18:
        // The OS/2 table counts the subscript offset downwards as positive; the sign is turned so
        // that down is negative, as for the other vertical metrics.
        value = -os2.ySubscriptYOffset;
        break;
    case 19:
        value = os2.ySuperscriptYSize;
        break;
    case 20:
        value = os2.ySuperscriptYOffset;
        break;
    default:
        return 0;
    }
    return value * size / head.unitsPerEm;
}

void TTF::getSupportedCodePages(std::vector<std::string>& out) {
    // The second range word holds bits 32 to 63, so its bit 1 becomes bit 33 here. The cast comes
    // before the shift so that the shift is done in 64 bits.
    const uint64_t bits = static_cast<uint64_t>(os2.ulCodePageRange2) << 32 | os2.ulCodePageRange1;
    const std::vector<std::string>& names = codePageNames();
    out.clear();
    for (size_t bit = 0; bit < 64 && bit < names.size(); ++bit) {
        // A bit whose entry in the name list is empty is left out even when the font sets it.
        if ((bits >> bit & 1) != 0 && !names[bit].empty())
            out.push_back(names[bit]);
    }
}

// The glyph name is ignored: a TrueType width is found through the character maps alone.
int32_t TTF::getRawWidth(int32_t c, const std::string&) {
    return charToGlyph(c).width;
}

// An empty result means that the character is not in the chosen map, that the font has no glyph
// boxes (no loca table, for one), or that this glyph has none.
void TTF::getRawCharBBox(int32_t c, const std::string& glyphName, std::vector<int32_t>& out) {
    out.clear();
    // Without a glyph name the code is looked up in the symbol map; with one it is taken as a
    // Unicode value, unless the font has no Unicode map to look in.
    const TTFCMap& map = glyphName.empty() || unicodeCMap.empty() ? symbolCMap : unicodeCMap;
    const PdfGlyphMetrics* m = map.find(c);
    if (m == nullptr || glyphBoxes.empty())
        return;
    if (const TTFGlyphBox box = getGlyphBox(m->glyph))
        out.assign(box->begin(), box->end());
}

// Turns lists of range bounds into one flat list of low and high bounds, joining ranges that
// overlap. {20, 10} and {15, 30} become (10, 20) and (15, 30), then {10, 30}. The result is not
// sorted, and ranges that merely touch, such as 10 to 20 and 21 to 30, stay apart; addRangeGlyphs
// only tests membership, so neither matters to it.
std::vector<int32_t> TTF::mergeSubsetRanges(const std::vector<std::vector<int32_t>>& ranges) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const std::vector<int32_t>& list : ranges) {
        // A last bound without a partner is ignored.
        for (size_t k = 0; k + 1 < list.size(); k += 2) {
            // Bounds may come in either order. A range wholly outside 0 to 65535 ends up with its
            // low bound above its high one, so no code matches it.
            const int32_t lo = std::max(std::min(list[k], list[k + 1]), 0);
            const int32_t hi = std::min(std::max(list[k], list[k + 1]), lastRangeCode);
            pairs.emplace_back(lo, hi);
        }
    }
    for (size_t i = 0; i + 1 < pairs.size(); ++i) {
        for (size_t j = i + 1; j < pairs.size();) {
            if (pairs[i].second < pairs[j].first || pairs[i].first > pairs[j].second) {
                ++j;
                continue;
            }
            pairs[i] = {std::min(pairs[i].first, pairs[j].first),
                        std::max(pairs[i].second, pairs[j].second)};
            // The next pair moves into position j, so j is not advanced after the erase.
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    std::vector<int32_t> flat;
    flat.reserve(2 * pairs.size());
    for (const auto& [lo, hi] : pairs) {
        flat.push_back(lo);
        flat.push_back(hi);
    }
    return flat;
}

// Adds the glyphs whose codes lie in the subset ranges to a font that is written with all its
// codes. For a face of a collection without ranges it adds those of every code up to 65535,
// because such a face is rebuilt and would otherwise hold only the glyphs of the simple font's
// codes. When subsetting, the glyphs shown are enough and nothing is added.
void TTF::addRangeGlyphs(PdfGlyphMap& glyphs, bool withMetrics, bool subsetting) const {
    if (subsetting || (subsetRanges.empty() && faceOffset == 0))
        return;
    const std::vector<int32_t> bounds = subsetRanges.empty()
                                            ? std::vector<int32_t>{0, lastRangeCode}
                                            : mergeSubsetRanges(subsetRanges);
    // One map is searched: the one that suits the kind of font, or the other when that one is
    // empty.
    const TTFCMap* map = nullptr;
    if (!fontSpecific && !unicodeCMap.empty())
        map = &unicodeCMap;
    else if (fontSpecific && !symbolCMap.empty())
        map = &symbolCMap;
    else
        map = unicodeCMap.empty() ? &symbolCMap : &unicodeCMap;
    for (const auto& [code, m] : *map) {
        // A glyph already present keeps its entry, so of several codes for one glyph the first one
        // inside the ranges is recorded.
        if (glyphs.count(m.glyph) != 0)
            continue;
        bool inside = false;
        for (size_t k = 0; k + 1 < bounds.size() && !inside; k += 2)
            inside = bounds[k] <= code && code <= bounds[k + 1];
        if (!inside)
            continue;
        // The code is stored along with the metrics for callers that need the way back from glyph
        // to character; writeFont needs the glyph ids alone.
        if (withMetrics)
            glyphs[m.glyph] = {m.glyph, m.width, code};
        else
            glyphs[m.glyph] = {};
    }
}

// Without a rebuild the font's bytes are copied unchanged and the glyph set is not looked at. With
// it, the subsetter builds a new font for the face at faceOffset from the glyphs given.
std::string TTF::fontProgram(const PdfGlyphMap& glyphs, bool rebuild, bool keepCmap,
                             bool keepNames) const {
    if (!rebuild)
        return std::string(fontBytes());
    TTFSubSet subsetter(fileName, fontBytes(), 0, glyphs, faceOffset, keepCmap, keepNames);
    return subsetter.subset();
}

// The bare CFF table, without the OpenType wrapper around it, which is the form a Type1C font file
// stream takes.
std::string TTF::cffTable() const {
    return std::string(
        fontBytes().substr(static_cast<size_t>(cffOffset), static_cast<size_t>(cffLength)));
}

// Writes the font file, the descriptor and any ToUnicode CMap before the font dictionary, because
// each later object refers to the earlier ones. The dictionary goes under the reference that was
// passed in, and its object number is returned.
int32_t TTF::writeFont(PdfEngine& document, PdfEngineRef& reference, bool subsetRequested,
                       PdfFontUse& use) {
    if (use.usedCodes == nullptr)
        throw "TTF::writeFont ::: no used codes";
    // PDF/A wants every font embedded, and a TrueType font that is not symbolic in the
    // WinAnsi or MacRoman encoding: readers find its glyphs through those alone.
    if (document.isPdfA()) {
        if (!embedded)
            throw "TTF::writeFont ::: a font that is not embedded cannot be in a PDF/A document";
        if (!cff && !fontSpecific && encoding != PdfFontNames::winAnsi &&
            encoding != PdfFontNames::macRoman)
            throw "TTF::writeFont ::: a TrueType font in a PDF/A document needs the WinAnsi or "
                  "MacRoman encoding";
    }
    // This is the caller's own list, while first and last are local copies of its bounds.
    std::vector<int32_t>& used = *use.usedCodes;
    int32_t first = use.firstCode;
    int32_t last = use.lastCode;
    // Both the caller and the font have to agree to a subset; otherwise the font is written as if
    // all codes were used.
    const bool subsetting = subsetRequested && isSubset();
    if (!subsetting)
        SimpleFontDict::useAllCodes(first, last, used);

    std::string tag;
    std::unique_ptr<PdfEngineRef> fontFile;
    if (embedded && !cff) {
        // The prefix marks a subset in the font's name, so a font embedded in full goes without
        // one. The same tag has to reach both the descriptor and the font dictionary.
        if (subsetting)
            tag = createSubsetPrefix();
        PdfGlyphMap glyphs;
        for (int32_t c = std::max(first, 0); c <= last && c < 256; ++c) {
            if (static_cast<size_t>(c) >= used.size() || used[static_cast<size_t>(c)] == 0)
                continue;
            PdfGlyphMetrics m;
            // With a special map the code's glyph name leads to the character; otherwise a
            // font-specific font uses the code itself and others use the Unicode value of the
            // encoding. A name that gives 0 leaves m empty, and the code adds no glyph.
            if (specialMap.empty()) {
                m = charToGlyph(fontSpecific ? c : unicodeDifferences[static_cast<size_t>(c)]);
            } else {
                const int32_t value = GlyphList::nameToUnicode(glyphNames[static_cast<size_t>(c)]);
                if (value != 0)
                    m = charToGlyph(value);
            }
            // The subscript alone inserts the glyph id with an empty value, and codes that share a
            // glyph leave one entry.
            if (!m.empty())
                glyphs[m.glyph];
        }
        addRangeGlyphs(glyphs, false, subsetting);
        // A face of a collection is rebuilt even without subsetting, since the file's bytes hold
        // the whole collection and not a single font.
        const bool rebuild = subsetting || faceOffset != 0 || !subsetRanges.empty();
        std::string program = fontProgram(glyphs, rebuild, true, !subsetting);
        // The length is taken before the program is moved into the stream.
        const auto length = static_cast<int32_t>(program.size());
        fontFile = document.addObject(
            std::make_unique<StreamFont>(std::move(program), std::vector<int32_t>{length}));
    } else if (embedded) {
        // CFF outlines are embedded as the whole table whether or not a subset was asked for, so
        // the tag stays empty.
        fontFile = document.addObject(std::make_unique<StreamFont>(cffTable(), "Type1C"));
    }

    std::unique_ptr<PdfEngineRef> descriptor =
        document.addObject(makeFontDescriptor(fontFile.get(), tag, nullptr));
    std::unique_ptr<PdfEngineRef> toUnicode;
    if (hasCharsetRenames(first, last, used)) {
        if (std::unique_ptr<PdfStream> cmap =
                SimpleFontDict::toUnicode(first, last, used, glyphNames, unicodeDifferences))
            toUnicode = document.addObject(std::move(cmap));
    }
    document.setObject(
        makeFontDictionary(descriptor.get(), tag, first, last, used, toUnicode.get()), &reference);
    return reference.getObjectNumber();
}

// Builds the descriptor for simple and composite fonts alike; simple ones pass no CIDSet. Metrics
// are converted to thousandths of the em with integer division, so a cap height of 1434 at 2048
// units gives 700. parseTables' check that unitsPerEm is not 0 keeps these divisions valid.
std::unique_ptr<PdfFrame> TTF::makeFontDescriptor(const PdfElem* fontFile, const std::string& tag,
                                                  const PdfElem* cidSet) const {
    const int32_t units = head.unitsPerEm;
    auto d = std::make_unique<PdfFrame>(PdfNames::FontDescriptor);
    d->set(PdfNames::Ascent, std::make_unique<PdfNumber>(os2.sTypoAscender * 1000 / units));
    d->set(PdfNames::CapHeight, std::make_unique<PdfNumber>(os2.capHeight * 1000 / units));
    d->set(PdfNames::Descent, std::make_unique<PdfNumber>(os2.sTypoDescender * 1000 / units));
    d->set(PdfNames::FontBBox,
           std::make_unique<PdfRectangle>(head.xMin * 1000 / units, head.yMin * 1000 / units,
                                          head.xMax * 1000 / units, head.yMax * 1000 / units, 0));
    if (cidSet != nullptr)
        d->set(PdfNames::CIDSet, cidSet->clone());
    std::string name = fontNameWithStyle(tag);
    if (cff && strStartsWith(encoding, "Identity - "))
        name = tag + postScriptName + " - " + encoding;
    d->set(PdfNames::FontName, std::make_unique<PdfIdentifier>(name, true));
    d->set(PdfNames::ItalicAngle, std::make_unique<PdfNumber>(italicAngle));
    // The tables read by the parser give no stem width, so a fixed value fills this required
    // entry.
    d->set(PdfNames::StemV, std::make_unique<PdfNumber>(80));
    d->set(PdfIdentifier("FontStretch", true), std::make_unique<PdfIdentifier>("Normal", true));
    if (fontFile != nullptr)
        d->set(cff ? PdfNames::FontFile3 : PdfNames::FontFile2, fontFile->clone());
    // Exactly one of symbolic and nonsymbolic is set. A bold italic text font, for example, gets
    // 32 + 64 + 262144 = 262240.
    int32_t flags = fontSpecific ? flagSymbolic : flagNonsymbolic;
    if (fixedPitch)
        flags += flagFixedPitch;
    if ((head.macStyle & 2) != 0)
        flags += flagItalic;
    if ((head.macStyle & 1) != 0)
        flags += flagForceBold;
    d->set(PdfNames::Flags, std::make_unique<PdfNumber>(flags));
    return d;
}

// Marks the codes that are used, have a name from the charset and are flagged as missing from
// WinAnsi's names. The result has 256 entries whatever the range, so callers can index it by code.
std::vector<bool> TTF::winAnsiDifferences(int32_t first, int32_t last,
                                          const std::vector<int32_t>& used) const {
    std::vector<bool> differs(256, false);
    for (int32_t c = std::max(first, 0); c <= last && c < 256; ++c) {
        const auto code = static_cast<size_t>(c);
        differs[code] = code < used.size() && used[code] != 0 && charsetNamed.test(code) &&
                        winAnsiNameMissing.test(code);
    }
    return differs;
}

// Tells writeFont whether a ToUnicode CMap is worth trying. For WinAnsi a single differing code is
// enough; for other encodings it is a used code whose charset name is not the glyph list's name
// for its character.
bool TTF::hasCharsetRenames(int32_t first, int32_t last, const std::vector<int32_t>& used) const {
    // MacRomanEncoding stands as it is: the names do not reach the dictionary.
    if (charsetNamed.none() || fontSpecific || encoding == PdfFontNames::macRoman)
        return false;
    if (encoding == PdfFontNames::winAnsi) {
        const std::vector<bool> differs = winAnsiDifferences(first, last, used);
        return std::find(differs.begin(), differs.end(), true) != differs.end();
    }
    for (int32_t c = std::max(first, 0); c <= last && c < 256; ++c) {
        const auto code = static_cast<size_t>(c);
        if (code < used.size() && used[code] != 0 && charsetNamed.test(code) &&
            glyphNames[code] != GlyphList::unicodeToName(unicodeDifferences[code]))
            return true;
    }
    return false;
}

// The subtype follows the outlines: Type1 for CFF, TrueType otherwise. The references passed in
// are cloned, so the caller keeps its own.
std::unique_ptr<PdfFrame> TTF::makeFontDictionary(const PdfElem* descriptor, const std::string& tag,
                                                  int32_t first, int32_t last,
                                                  const std::vector<int32_t>& used,
                                                  const PdfElem* toUnicode) const {
    auto d = std::make_unique<PdfFrame>(PdfNames::Font);
    d->set(PdfNames::Subtype,
           std::make_unique<PdfIdentifier>(cff ? PdfNames::Type1 : PdfNames::TrueType));
    d->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>(fontNameWithStyle(tag), true));
    // A font-specific font gets no Encoding entry, which leaves its built-in one in force.
    if (!fontSpecific) {
        // This has to come before FirstChar and Widths are set, because the first width belongs to
        // FirstChar.
        first = SimpleFontDict::firstNamedCode(first, last, glyphNames);
        const std::vector<bool> differs = charsetNamed.any() && encoding == PdfFontNames::winAnsi
                                              ? winAnsiDifferences(first, last, used)
                                              : std::vector<bool>();
        if (std::find(differs.begin(), differs.end(), true) != differs.end())
            d->set(PdfNames::Encoding,
                   SimpleFontDict::winAnsiWithDifferences(first, last, differs, glyphNames));
        else
            d->set(PdfNames::Encoding,
                   SimpleFontDict::encoding(encoding, first, last, used, glyphNames));
    }
    d->set(PdfNames::FirstChar, std::make_unique<PdfNumber>(first));
    d->set(PdfNames::LastChar, std::make_unique<PdfNumber>(last));
    d->set(PdfNames::Widths, SimpleFontDict::widths(first, last, used, widths));
    if (descriptor != nullptr)
        d->set(PdfNames::FontDescriptor, descriptor->clone());
    if (toUnicode != nullptr)
        d->set(PdfNames::ToUnicode, toUnicode->clone());
    return d;
}
