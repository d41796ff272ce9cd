/*
 * Serves a TrueType or OpenType font as a PDF composite font whose two-byte codes are glyph ids.
 * The constructor splits the name, checks it and parses the tables; after that, metrics, widths
 * and boxes are looked up by character through the cmap tables, with caches in front. At the end
 * writeFont turns the glyph map into rows of glyph id, width and Unicode value, and from them
 * builds the font program, CIDSet, width array and ToUnicode map. Each object is stored before the
 * one that refers to it, so the Type0 dictionary comes last. Widths live in the cmap entries and
 * glyphMetricsCache, and metricsPages holds copies that must be dropped when a width changes.
 */
#include "pdf/font/TTFUni.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/font/PdfFontNames.h"
#include "pdf/font/StreamFont.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfLiteral.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"
#include "pdf/objects/PdfStream.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <algorithm>

namespace {

constexpr int32_t verticalWidth = 1000;
// Written as DW, while widthArray leaves out glyphs of this width, so both have to use the same
// value.
constexpr int32_t defaultWidth = 1000;
// A CMap allows at most 100 entries between beginbfrange and endbfrange.
constexpr size_t rowsPerBlock = 100;
constexpr int32_t lastUnicode = 0x10FFFF;

// The glyphs that hold outline data in a font file the subsetter made: the slots of its loca.
class ProgramGlyphs : public FontDataReader {
public:
    explicit ProgramGlyphs(std::string_view program) { borrow(program); }

    // Walks the table directory for the four tables it needs, then turns the loca offsets into
    // slot lengths and returns the ids with a length above 0, in ascending order. This finds the
    // components of composite glyphs, which the text itself never named.
    std::vector<int32_t> withData() {
        seek(4);
        const int32_t numTables = readUShort();
        // Steps over searchRange, entrySelector and rangeShift, so that the first directory record
        // comes next.
        skip(6);
        TTFTableEntry head, loca, glyf, maxp;
        for (int32_t i = 0; i < numTables; ++i) {
            const std::string tag = readString(4);
            skip(4);
            // Braces evaluate their parts from left to right, so the offset is read before the
            // length, as they stand in the record; arguments in parentheses would not promise that
            // order.
            TTFTableEntry entry{readULong(), readULong()};
            // The check covers each directory entry, so a bad range in a table not needed here
            // also ends the reading.
            if (!holds(entry.offset, entry.length))
                throw eof;
            if (tag == "head")
                head = entry;
            else if (tag == "loca")
                loca = entry;
            else if (tag == "glyf")
                glyf = entry;
            else if (tag == "maxp")
                maxp = entry;
        }
        constexpr int64_t indexToLocFormat = 50;
        if (head.length < indexToLocFormat + 2)
            throw eof;
        seek(head.offset + indexToLocFormat);
        const bool shortFormat = readShort() == 0;
        const int32_t numGlyphs = readNumGlyphs(maxp.offset, maxp.length);
        // loca has one entry more than there are glyphs: the extra one marks the end of the last
        // glyph.
        const std::vector<uint32_t> offsets = readLocaOffsets(loca.offset, loca.length, shortFormat,
                                                              TTFDttf{}, int64_t{numGlyphs} + 1);
        const std::vector<uint32_t> lengths = glyphSlotLengths(offsets, glyf.length);
        std::vector<int32_t> glyphs;
        // Length 0 means a glyph that was left out or one without an outline, such as a space. A
        // space used in the text still gets into the CIDSet, because embeddedGlyphs adds the ids
        // of the rows as well.
        for (size_t g = 0; g < lengths.size(); ++g)
            if (lengths[g] > 0)
                glyphs.push_back(static_cast<int32_t>(g));
        return glyphs;
    }
};

bool isIdentityEncoding(const std::string& enc) {
    return enc == PdfFontNames::identityH || enc == PdfFontNames::identityV;
}

// The rows with a Unicode value to give: a row of 0 says nothing, and a lone surrogate or a
// value beyond Unicode has no UTF-16 form.
bool mapsToUnicode(const std::vector<int32_t>& row) {
    return row.size() >= 3 && row[2] > 0 && row[2] <= lastUnicode &&
           (row[2] < 0xD800 || row[2] > 0xDFFF);
}

} // namespace

TTFUni::TTFUni(const std::string& name, const std::string& enc, bool embed,
               const std::vector<unsigned char>& fontBytes) {
    initCodePageNames();
    directTextToBytes = false;
    vertical = false;
    subset = true;
    const std::string base = getBaseName(name);
    if (base.size() < name.size())
        styleSuffix = name.substr(base.size());
    fileName = stripTtcIndex(base);
    // The + 1 steps over the separator: with a base of "a.ttc,1" and a file name of "a.ttc", the
    // index text is "1".
    if (fileName.size() < base.size())
        faceIndexText = base.substr(fileName.size() + 1);
    encoding = enc;
    embedded = embed;
    fontType = kindUnicodeTrueType;
    const bool known = strEndsWith(fileName, ".ttf") || strEndsWith(fileName, ".otf") ||
                       strEndsWith(fileName, ".ttc");
    // Refused before any parsing. Identity codes are glyph ids of this very font program, so they
    // mean nothing unless it is embedded.
    if (!known || !isIdentityEncoding(encoding) || !embedded)
        throw "TTFUni::TTFUni ::: wrong TTFU";
    ParseFontInToTables(fontBytes);
    // Set only after parsing, which finds out whether the font is symbolic: what counts is whether
    // the cmap for that kind of font is empty.
    directTextToBytes =
        (!fontSpecific && unicodeCMap.empty()) || (fontSpecific && symbolCMap.empty());
    if (fontSpecific) {
        // The codes 0 to 255 get Unicode values and glyph names, which the document record
        // writes into the glyph map.
        const std::string kept = encoding;
        // createEncoding runs with no encoding name and with fontSpecific off. Both are put back
        // afterwards, because lookUpMetrics and the font dictionaries depend on the real values.
        encoding.clear();
        fontSpecific = false;
        createEncoding();
        encoding = kept;
        fontSpecific = true;
    }
    // Kept false until here, so that a width asked for during construction is the horizontal one.
    // Of the two encodings let through, only Identity-V ends in V.
    vertical = strEndsWith(encoding, "V");
}

TTFUni::~TTFUni() = default;

// Creates the cache entry for glyph 0 on first use and answers from it afterwards, so an advance
// that setCharAdvance puts there lasts. A font without widths gives width 0.
PdfGlyphMetrics TTFUni::glyphZero() {
    const auto cached = glyphMetricsCache.find(0);
    if (cached != glyphMetricsCache.end())
        return cached->second;
    const PdfGlyphMetrics zero{0, glyphWidths.empty() ? 0 : glyphWidths[0]};
    glyphMetricsCache.emplace(0, zero);
    return zero;
}

// Codes up to 0xFFFF are cached in 256 pages of 256 slots, each page made on first use: 0x4E2D is
// slot 0x2D of page 0x4E. Other codes are looked up each time.
PdfGlyphMetrics TTFUni::getMetrics(int32_t c) {
    if (c < 0 || c > 0xFFFF)
        return lookUpMetrics(c);
    if (metricsPages.empty())
        metricsPages.resize(256);
    std::unique_ptr<MetricsPage>& page = metricsPages[static_cast<size_t>(c >> 8)];
    if (page == nullptr)
        page = std::make_unique<MetricsPage>();
    const auto slot = static_cast<size_t>(c & 0xFF);
    // A separate flag is needed because empty metrics are a valid answer too, and a miss should
    // not be looked up again.
    if (!page->known[slot]) {
        page->metrics[slot] = lookUpMetrics(c);
        page->known[slot] = true;
    }
    return page->metrics[slot];
}

// The first table that applies decides alone. A filled ucs4CMap or a symbol font gives empty
// metrics for an unknown code, while the plain Unicode cmap falls back to glyph 0. setCharAdvance
// repeats this order and has to change with it.
PdfGlyphMetrics TTFUni::lookUpMetrics(int32_t c) {
    if (!ucs4CMap.empty()) {
        const PdfGlyphMetrics* m = ucs4CMap.find(c);
        return m != nullptr ? *m : PdfGlyphMetrics{};
    }
    if (fontSpecific) {
        // Symbol fonts are reached by the plain byte or by its alias in the private use area: 0x41
        // and 0xF041 both find entry 0x41.
        if (c <= 0xFF || (c & ~0xFF) == 0xF000) {
            if (const PdfGlyphMetrics* m = symbolCMap.find(c & 0xFF))
                return *m;
        }
        return {};
    }
    if (const PdfGlyphMetrics* m = unicodeCMap.find(c))
        return *m;
    return glyphZero();
}

// Searches the cmaps backwards, entry by entry, so its cost grows with their size. The character
// is left untouched if no entry has the glyph; the width then comes from the font's own table, and
// an id outside that table gives empty metrics.
PdfGlyphMetrics TTFUni::getMetricsForGlyph(int32_t glyph, int32_t& character) {
    auto search = [glyph](const TTFCMap& map) -> const TTFCMap::value_type* {
        for (const auto& entry : map)
            if (entry.second.glyph == glyph)
                return &entry;
        return nullptr;
    };
    auto ownWidth = [this, glyph]() -> PdfGlyphMetrics {
        if (glyph < 0 || static_cast<size_t>(glyph) >= glyphWidths.size())
            return {};
        // The cache is shared with glyphZero, so a changed advance of glyph 0 shows here too.
        const auto cached = glyphMetricsCache.find(glyph);
        if (cached != glyphMetricsCache.end())
            return cached->second;
        const PdfGlyphMetrics m{glyph, glyphWidths[static_cast<size_t>(glyph)]};
        glyphMetricsCache.emplace(glyph, m);
        return m;
    };
    // Unlike in lookUpMetrics, a miss here does not end the search; the smaller cmaps are still
    // tried.
    if (!ucs4CMap.empty()) {
        if (const TTFCMap::value_type* hit = search(ucs4CMap)) {
            character = hit->first;
            return hit->second;
        }
    }
    if (!fontSpecific) {
        if (const TTFCMap::value_type* hit = search(unicodeCMap)) {
            character = hit->first;
            return hit->second;
        }
        return ownWidth();
    }
    // A code outside 0 to 0xFF and 0xF000 to 0xF0FF is noted in character, but the search goes on
    // for one inside them.
    for (const auto& [code, m] : symbolCMap) {
        if (m.glyph != glyph)
            continue;
        character = code;
        if (code <= 0xFF || (code >> 8) == 0xF0)
            return m;
    }
    return ownWidth();
}

int32_t TTFUni::getCharWidth(int32_t c) {
    if (vertical)
        return verticalWidth;
    // Only high bytes 0x00 and 0xF0 belong to a symbol font's codes: 0xF041 is measured as 0x41,
    // and 0x0141 has width 0.
    if (fontSpecific) {
        const int32_t high = (c >> 8) & 0xFF;
        if (high != 0x00 && high != 0xF0)
            return 0;
        return getCodeWidth(c & 0xFF);
    }
    return getCodeWidth(c);
}

int32_t TTFUni::getTextWidth(const std::u16string& text) {
    // Summed in 64 bits and clamped on return, so a very long text cannot overflow the 32-bit
    // result.
    int64_t total = 0;
    for (char16_t unit : text) {
        if (vertical) {
            total += verticalWidth;
        } else if (!fontSpecific) {
            total += getCodeWidth(unit);
        } else {
            const int32_t high = unit >> 8;
            if (high == 0x00 || high == 0xF0)
                total += getCodeWidth(unit & 0xFF);
        }
    }
    return clampToInt32(static_cast<double>(total));
}

// Follows the same rules for vertical and symbol text as getTextWidth, but takes the widths from
// getGlyphWidthOrZero; a change to the rules belongs in both.
int32_t TTFUni::getTextWidthStrict(const std::u16string& text) {
    int64_t total = 0;
    for (char16_t unit : text) {
        if (vertical) {
            total += verticalWidth;
        } else if (!fontSpecific) {
            total += getGlyphWidthOrZero(unit);
        } else {
            const int32_t high = unit >> 8;
            if (high == 0x00 || high == 0xF0)
                total += getGlyphWidthOrZero(unit & 0xFF);
        }
    }
    return clampToInt32(static_cast<double>(total));
}

bool TTFUni::charExists(int32_t c) {
    return !getMetrics(c).empty();
}

bool TTFUni::setCharAdvance(int32_t c, int32_t advance) {
    if (getMetrics(c).empty())
        return false;
    // The entry that getMetrics answered from.
    PdfGlyphMetrics* entry = nullptr;
    if (!ucs4CMap.empty())
        entry = ucs4CMap.find(c);
    else if (fontSpecific)
        entry = symbolCMap.find(c & 0xFF);
    else
        entry = unicodeCMap.find(c);
    // The character has no entry of its own and was answered with glyph 0. Calling glyphZero first
    // makes sure that the cache entry exists with its real values. The new advance then holds for
    // every character that falls back to glyph 0.
    if (entry == nullptr) {
        glyphZero();
        entry = &glyphMetricsCache[0];
    }
    entry->width = advance;
    // The pages hold copies of the old width, and several characters may share the changed entry,
    // so all are dropped; getMetrics builds them again.
    metricsPages.clear();
    return true;
}

void TTFUni::getCharBBox(int32_t c, std::vector<int32_t>& out) {
    out.clear();
    if (glyphBoxes.empty())
        return;
    const PdfGlyphMetrics m = getMetrics(c);
    if (m.empty())
        return;
    if (const TTFGlyphBox box = getGlyphBox(m.glyph))
        out.assign(box->begin(), box->end());
}

// The CIDFont and Type0 dictionaries both take their name from here. A CFF font adds the encoding:
// "X" becomes "X-Identity-H".
std::string TTFUni::cidFontName(const std::string& tag) const {
    if (cff)
        return tag + postScriptName + "-" + encoding;
    return tag + postScriptName;
}

std::vector<int32_t> TTFUni::embeddedGlyphs(const Rows& rows, bool whole,
                                            const std::string& program) const {
    std::vector<int32_t> glyphs;
    if (whole) {
        // Every glyph of the font program: as many as maxp counts (the glyph box table's size
        // when loca holds more), ids 0 to 65535.
        int32_t count = std::min(getNumGlyphs(), 65536);
        if (!glyphBoxes.empty())
            count =
                std::max(count, static_cast<int32_t>(std::min<size_t>(glyphBoxes.size(), 65536)));
        // At least one entry, so that glyph 0 is listed even if the counts are 0.
        glyphs.resize(static_cast<size_t>(std::max(count, 1)));
        for (size_t g = 0; g < glyphs.size(); ++g)
            glyphs[g] = static_cast<int32_t>(g);
        return glyphs;
    }
    // The subsetter keeps glyph 0 whether or not the text uses it.
    glyphs.push_back(0);
    for (const std::vector<int32_t>& row : rows)
        glyphs.push_back(row[0]);
    if (!program.empty()) {
        ProgramGlyphs reader(program);
        for (int32_t g : reader.withData())
            glyphs.push_back(g);
    }
    // Rows and program name many of the same glyphs, so duplicates are removed after sorting.
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    return glyphs;
}

// One bit per glyph id, the highest bit of each byte first. Glyphs 0, 3 and 9 need 9 / 8 + 1 = 2
// bytes: 0x80 | 0x10 = 0x90, then 0x40. An empty list gives the bit of glyph 0 alone.
std::string TTFUni::cidSetBits(const std::vector<int32_t>& glyphs) {
    if (glyphs.empty())
        return std::string(1, '\x80');
    const int32_t highest = *std::max_element(glyphs.begin(), glyphs.end());
    std::string bits(static_cast<size_t>(highest / 8 + 1), '\0');
    for (int32_t g : glyphs) {
        if (g < 0)
            continue;
        bits[static_cast<size_t>(g / 8)] = static_cast<char>(
            static_cast<unsigned char>(bits[static_cast<size_t>(g / 8)]) | (0x80 >> (g % 8)));
    }
    return bits;
}

int32_t TTFUni::writeFont(PdfEngine& document, PdfEngineRef& reference, bool, PdfFontUse& use) {
    if (use.glyphMap == nullptr)
        throw "TTFUni::writeFont ::: no glyph map";
    PdfGlyphMap& glyphMap = *use.glyphMap;
    const bool subsetting = isSubset();
    // Has to run before the rows and the font program are made, as both are taken from this map
    // and must agree on the glyphs.
    addRangeGlyphs(glyphMap, true, subsetting);
    Rows rows;
    rows.reserve(glyphMap.size());
    for (const auto& [glyph, row] : glyphMap) {
        std::vector<int32_t> r = row;
        // A glyph recorded without its row (a simple font's map) still has its id.
        if (r.size() < 3)
            r = {glyph, 0, 0};
        rows.push_back(std::move(r));
    }

    // The font file, built before the CIDSet that describes it; stored in the order the
    // objects are written: CIDSet, font file, descriptor, CIDFont, ToUnicode, Type0.
    std::unique_ptr<StreamFont> fontFile;
    bool whole = false;
    std::string program;
    if (cff) {
        // The subsetter handles TrueType outlines only, so the CFF table goes in whole and the
        // CIDSet covers all glyphs.
        whole = true;
        fontFile = std::make_unique<StreamFont>(cffTable(), "CIDFontType0C");
    } else {
        // A face of a collection is rebuilt even without subsetting, because an embedded font file
        // holds a single font.
        const bool rebuild = subsetting || faceOffset != 0;
        whole = !rebuild;
        program = fontProgram(glyphMap, rebuild, false, false);
        const auto length = static_cast<int32_t>(program.size());
        // Copied before the program is moved into the stream, since the CIDSet is worked out from
        // these bytes later. A whole font needs no copy: its glyphs are simply counted.
        std::string bytes = rebuild ? program : std::string();
        fontFile = std::make_unique<StreamFont>(std::move(program), std::vector<int32_t>{length});
        program = std::move(bytes);
    }

    std::unique_ptr<PdfEngineRef> cidSet;
    if (document.isPdfA()) {
        // With no rows and no whole font only glyph 0 is marked, and that single byte is not worth
        // compressing.
        auto stream = std::make_unique<PdfStream>(
            rows.empty() && !whole ? std::string(1, '\x80')
                                   : cidSetBits(embeddedGlyphs(rows, whole, program)));
        if (!(rows.empty() && !whole))
            stream->zip();
        cidSet = document.addObject(std::move(stream));
    }
    std::unique_ptr<PdfEngineRef> fontFileRef = document.addObject(std::move(fontFile));
    // Made once and passed to the descriptor, the CIDFont and the Type0 dictionary, so that their
    // names carry the same prefix.
    const std::string tag = subsetting ? createSubsetPrefix() : std::string();
    std::unique_ptr<PdfEngineRef> descriptor =
        document.addObject(makeFontDescriptor(fontFileRef.get(), tag, cidSet.get()));
    std::unique_ptr<PdfEngineRef> cidFont =
        document.addObject(getCIDFontDict(descriptor.get(), tag, rows));
    std::unique_ptr<PdfEngineRef> toUnicode;
    if (std::unique_ptr<PdfStream> cmap = getToUnicode(rows))
        toUnicode = document.addObject(std::move(cmap));
    // Stored under the reference passed in, so whatever already points to it finds the finished
    // font.
    document.setObject(getType0FontDict(cidFont.get(), tag, toUnicode.get()), &reference);
    return reference.getObjectNumber();
}

// Builds the W array as text, joining neighbouring ids into one run. Rows (3, 500), (4, 600), (5,
// 1000), (7, 250) give "[3[500 600]7[250]]": glyph 5 has the default width and is left out, which
// also ends the run.
std::string TTFUni::widthArray(const Rows& rows) {
    std::string w = "[";
    int32_t lastGlyph = -10;
    bool open = false;
    for (const std::vector<int32_t>& row : rows) {
        const int32_t glyph = row[0];
        const int32_t width = row[1];
        if (width == defaultWidth)
            continue;
        if (open && glyph == lastGlyph + 1) {
            w += " " + intToString(width);
        } else {
            if (open)
                w += "]";
            w += intToString(glyph) + "[" + intToString(width);
            open = true;
        }
        lastGlyph = glyph;
    }
    // Only the opening bracket is there, so every width was the default and the caller leaves W
    // out.
    if (w.size() == 1)
        return std::string();
    return w + "]]";
}

std::unique_ptr<PdfFrame> TTFUni::getCIDFontDict(const PdfElem* descriptor, const std::string& tag,
                                                 const Rows& rows) const {
    auto d = std::make_unique<PdfFrame>(PdfNames::Font);
    d->set(PdfNames::Subtype,
           std::make_unique<PdfIdentifier>(cff ? PdfNames::CIDFontType0 : PdfNames::CIDFontType2));
    d->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>(cidFontName(tag), true));
    if (descriptor != nullptr)
        d->set(PdfNames::FontDescriptor, descriptor->clone());
    // Only CIDFontType2 has this entry; Identity says that a CID is the glyph id itself.
    if (!cff)
        d->set(PdfNames::CIDToGIDMap, std::make_unique<PdfIdentifier>(PdfNames::Identity));
    auto info = std::make_unique<PdfFrame>();
    info->set(PdfNames::Registry, std::make_unique<PdfStr>(std::string("Adobe")));
    info->set(PdfNames::Ordering, std::make_unique<PdfStr>(std::string("Identity")));
    info->set(PdfNames::Supplement, std::make_unique<PdfNumber>(0));
    d->set(PdfNames::CIDSystemInfo, std::move(info));
    // Vertical fonts get neither DW nor W, which leaves the PDF default width of 1000.
    if (!vertical) {
        d->set(PdfNames::DW, std::make_unique<PdfNumber>(defaultWidth));
        const std::string w = widthArray(rows);
        if (!w.empty())
            d->set(PdfNames::W, std::make_unique<PdfLiteral>(w));
    }
    return d;
}

std::unique_ptr<PdfFrame> TTFUni::getType0FontDict(const PdfElem* descendant,
                                                   const std::string& tag,
                                                   const PdfElem* toUnicode) const {
    auto d = std::make_unique<PdfFrame>(PdfNames::Font);
    d->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Type0));
    d->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>(cidFontName(tag), true));
    d->set(PdfNames::Encoding, std::make_unique<PdfIdentifier>(encoding, true));
    // PDF wants an array here, although a Type0 font has just one descendant.
    auto descendants = std::make_unique<PdfArr>();
    if (descendant != nullptr)
        descendants->add(descendant->clone());
    d->set(PdfNames::DescendantFonts, std::move(descendants));
    if (toUnicode != nullptr)
        d->set(PdfNames::ToUnicode, toUnicode->clone());
    return d;
}

// Fills four digits from the right using the low 16 bits only, so larger values have to be split
// first, as toUnicodeHex does.
std::string TTFUni::toHex4(int32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string hex(4, '0');
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        hex[3 - i] = digits[(v >> (4 * i)) & 0xF];
    return hex;
}

std::string TTFUni::toUnicodeHex(int32_t value) {
    if (value < 0x10000)
        return "<" + toHex4(value) + ">";
    // Splits the value into a UTF-16 surrogate pair: 0x1F600 less 0x10000 is 62976, which gives 61
    // and remainder 512, so 0xD83D and 0xDE00, written "[<d83dde00>]". The brackets are the array
    // form that bfrange allows as a target.
    const int32_t high = (value - 0x10000) / 1024 + 0xD800;
    const int32_t low = (value - 0x10000) % 1024 + 0xDC00;
    return "[<" + toHex4(high) + toHex4(low) + ">]";
}

std::unique_ptr<PdfStream> TTFUni::getToUnicode(const Rows& rows) {
    std::vector<const std::vector<int32_t>*> mapped;
    for (const std::vector<int32_t>& row : rows)
        if (mapsToUnicode(row))
            mapped.push_back(&row);
    // Without a usable Unicode value there is no stream, and the Type0 dictionary gets no
    // ToUnicode entry.
    if (mapped.empty())
        return nullptr;
    std::string text = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo\n<< /Registry (TTX+0)\n/Ordering (T42UV)\n/Supplement 0\n"
                       ">> def\n/CMapName /TTX+0 def\n/CMapType 2 def\n1 begincodespacerange\n"
                       "<0000><FFFF>\nendcodespacerange\n";
    for (size_t i = 0; i < mapped.size(); ++i) {
        // A block must state its number of entries up front: 250 rows become blocks of 100, 100
        // and 50.
        if (i % rowsPerBlock == 0) {
            if (i > 0)
                text += "endbfrange\n";
            const size_t n = std::min(rowsPerBlock, mapped.size() - i);
            text += intToString(static_cast<int32_t>(n)) + " beginbfrange\n";
        }
        const std::vector<int32_t>& row = *mapped[i];
        const std::string glyph = toUnicodeHex(row[0]);
        // Each range covers one glyph, so both of its ends are the same: glyph 36 for "A" gives
        // "<0024><0024><0041>".
        text += glyph + glyph + toUnicodeHex(row[2]) + "\n";
    }
    // Closes the last block, which is sure to be open because an empty list returned earlier.
    text += "endbfrange\nendcmap\nCMapName currentdict/CMap defineresource pop\nend end\n";
    auto stream = std::make_unique<PdfStream>(std::move(text));
    stream->zip();
    return stream;
}
