// The font base: the base answers of the virtual operations, measuring, and the per-code
// tables of the encoding. The factory and the name readers are in PdfBaseFont_factory.cpp,
// the fonts of a loaded document in PdfBaseFont_document.cpp.
#include "pdf/font/PdfBaseFont.h"

#include "pdf/font/GlyphList.h"
#include "pdf/font/PdfDocFontInfo.h"
#include "pdf/font/PdfEnc.h"
#include "pdf/font/PdfFontNames.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfIdentifier.h"
#include "platform/NumberParse.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <limits>

namespace {

// The single-precision value nearest 0.001, as every width in points is scaled.
constexpr float milli = 0.001f;

// Sums of widths and kernings of outside fonts may pass the 32-bit range: they saturate.
int32_t saturate(int64_t v) {
    // A sum of 2147483657 comes back as 2147483647, where a plain cast would wrap to a negative
    // width.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

PdfBaseFont::PdfBaseFont() = default;

PdfBaseFont::~PdfBaseFont() = default;

std::unique_ptr<DocumentFont> PdfBaseFont::makeDocumentFont(std::unique_ptr<PdfIdentifier> name,
                                                            std::unique_ptr<PdfEngineRef> ref) {
    // The lock yields null unless a shared_ptr owns this object, so the unique_ptr from
    // newEmptyFont must first be turned into a shared_ptr. The record then receives an owning
    // pointer, not a bare this.
    std::shared_ptr<PdfBaseFont> self = weak_from_this().lock();
    if (self == nullptr)
        throw "PdfBaseFont::makeDocumentFont ::: the font should be held by shared ownership";
    return std::make_unique<PdfDocFontInfo>(std::move(name), std::move(ref), std::move(self));
}

// ---- Base answers of the virtual operations ----

int32_t PdfBaseFont::getKerning(int32_t, int32_t) {
    return 0;
}

bool PdfBaseFont::setKerning(int32_t, int32_t, int32_t) {
    return false;
}

int32_t PdfBaseFont::getTextWidth(const std::u16string& text) {
    int64_t total = 0;
    if (fastWinAnsi) {
        for (char16_t c : text) {
            unsigned char code = 0;
            // In Windows-1252 these codes equal their Unicode values, so no lookup is needed. The
            // range 0x80 to 0x9F differs: the euro sign U+20AC has code 0x80 and takes the reverse
            // lookup.
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
                code = static_cast<unsigned char>(c);
            else
                code = PdfEnc::reverseCode(PdfEnc::unicodeToWinAnsi(), c);
            total += widths[code];
        }
        return saturate(total);
    }
    // The vector must start empty, because converting an empty text may leave it unchanged; the
    // sum is then 0.
    std::vector<unsigned char> bytes;
    convertToBytes(text, bytes);
    for (unsigned char b : bytes)
        total += widths[b];
    return saturate(total);
}

int32_t PdfBaseFont::getCharWidth(int32_t c) {
    if (fastWinAnsi) {
        if ((c >= 0 && c < 0x80) || (c >= 0xA0 && c <= 0xFF))
            return widths[static_cast<size_t>(c)];
        return 0;
    }
    std::vector<unsigned char> bytes;
    convertCharToBytes(c, bytes);
    int64_t total = 0;
    for (unsigned char b : bytes)
        total += widths[b];
    return saturate(total);
}

int32_t PdfBaseFont::getTextWidthStrict(const std::u16string&) {
    return 0;
}

void PdfBaseFont::convertCharToBytes(int32_t c, std::vector<unsigned char>& out) {
    // The value is cut to one UTF-16 unit, so 0x1F600 is looked up as 0xF600.
    const auto unit = static_cast<char16_t>(static_cast<uint32_t>(c) & 0xFFFF);
    // Direct conversion wins over the special map, and the map wins over the named encoding.
    // convertToBytes keeps the same order, so that a character gets the same code alone and inside
    // a text.
    if (directTextToBytes) {
        PdfEnc::charToBytes(unit, std::string_view(), out);
        return;
    }
    if (!specialMap.empty()) {
        out.clear();
        auto it = specialMap.find(unit);
        // An unmapped character leaves out empty, which charExists, setCharAdvance and getCharBBox
        // take to mean that the font has no code for it.
        if (it != specialMap.end())
            out.push_back(static_cast<unsigned char>(it->second & 0xFF));
        return;
    }
    PdfEnc::charToBytes(unit, encoding, out);
}

void PdfBaseFont::convertToBytes(const std::u16string& text, std::vector<unsigned char>& out) {
    if (directTextToBytes) {
        PdfEnc::strToBytes(text, std::string_view(), out);
        return;
    }
    if (!specialMap.empty()) {
        out.clear();
        for (char16_t c : text) {
            auto it = specialMap.find(c);
            // Unmapped characters are dropped without a substitute, so out can be shorter than the
            // text and its positions need not match.
            if (it != specialMap.end())
                out.push_back(static_cast<unsigned char>(it->second & 0xFF));
        }
        return;
    }
    PdfEnc::strToBytes(text, encoding, out);
}

int32_t PdfBaseFont::writeFont(PdfEngine&, PdfEngineRef&, bool, PdfFontUse&) {
    return 0;
}

double PdfBaseFont::getFontMetric(int32_t, double) {
    return 0;
}

std::string PdfBaseFont::getPostScriptName() {
    return std::string();
}

void PdfBaseFont::setPostScriptName(const std::string&) {}

void PdfBaseFont::getFullNames(std::vector<NameRow>&) {}

void PdfBaseFont::getAllNames(std::vector<NameRow>&) {}

void PdfBaseFont::getFamilyNames(std::vector<NameRow>&) {}

void PdfBaseFont::getSupportedCodePages(std::vector<std::string>&) {}

// getWidthPointKerned asks this before it reads any pair, so a kind that overrides getKerning has
// to override this too for its pairs to count there.
bool PdfBaseFont::hasKerning() {
    return false;
}

bool PdfBaseFont::charExists(int32_t c) {
    std::vector<unsigned char> bytes;
    convertCharToBytes(c, bytes);
    return !bytes.empty();
}

bool PdfBaseFont::setCharAdvance(int32_t c, int32_t advance) {
    std::vector<unsigned char> bytes;
    convertCharToBytes(c, bytes);
    if (bytes.empty())
        return false;
    // This changes the table of the font object itself: everyone sharing a cached font sees the
    // new width, and so does every other character that converts to the same code.
    widths[bytes[0]] = advance;
    return true;
}

int32_t PdfBaseFont::getRawWidth(int32_t, const std::string&) {
    return 0;
}

void PdfBaseFont::getRawCharBBox(int32_t, const std::string&, std::vector<int32_t>&) {}

void PdfBaseFont::getCharBBox(int32_t c, std::vector<int32_t>& out) {
    std::vector<unsigned char> bytes;
    convertCharToBytes(c, bytes);
    if (bytes.empty()) {
        out.clear();
        return;
    }
    // The copied box can still be empty, when the font gave no box for this code; callers have to
    // check its size.
    out = charBBoxes[bytes[0]];
}

PdfGlyphMetrics PdfBaseFont::getMetrics(int32_t) {
    return PdfGlyphMetrics();
}

PdfGlyphMetrics PdfBaseFont::getMetricsForGlyph(int32_t, int32_t&) {
    return PdfGlyphMetrics();
}

// ---- Measuring ----

double PdfBaseFont::getWidthPoint(const std::u16string& text, double size) {
    // The factor is the float 0.001 widened to double, so 1000 units at size 12 give about
    // 12.00000057, not exactly 12.
    return getTextWidth(text) * static_cast<double>(milli) * size;
}

double PdfBaseFont::getWidthPointStrict(const std::u16string& text, double size) {
    return getTextWidthStrict(text) * static_cast<double>(milli) * size;
}

float PdfBaseFont::getCharWidthPoint(int32_t c, float size) {
    return static_cast<float>(getCharWidth(c)) * milli * size;
}

float PdfBaseFont::getWidthPointKerned(const std::u16string& text, float size) {
    const auto w = static_cast<float>(getTextWidth(text) * static_cast<double>(milli) *
                                      static_cast<double>(size));
    if (!hasKerning())
        return w;
    int64_t kerning = 0;
    // Writing the bound as i + 1 keeps an empty text out of the loop; size() - 1 would wrap around
    // to a huge number.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        kerning += getKerning(text[i], text[i + 1]);
    return static_cast<float>(saturate(kerning)) * milli * size + w;
}

int32_t PdfBaseFont::getAscent(const std::string& text) {
    int32_t top = 0;
    std::vector<int32_t> box;
    for (char b : text) {
        // Where char is signed, the byte 0xE9 would be -23 without the cast, and would be looked
        // up as 0xFFE9.
        getCharBBox(static_cast<unsigned char>(b), box);
        // Index 3 is yMax. The size test skips characters without a box, and starting from 0 keeps
        // a text of low glyphs from giving a negative ascent.
        if (box.size() >= 4 && box[3] > top)
            top = box[3];
    }
    return top;
}

int32_t PdfBaseFont::getDescent(const std::string& text) {
    int32_t bottom = 0;
    std::vector<int32_t> box;
    for (char b : text) {
        getCharBBox(static_cast<unsigned char>(b), box);
        // Index 1 is yMin, negative for a glyph that reaches below the baseline.
        if (box.size() >= 4 && box[1] < bottom)
            bottom = box[1];
    }
    return bottom;
}

float PdfBaseFont::getAscentPoint(const std::string& text, float size) {
    return static_cast<float>(getAscent(text)) * milli * size;
}

float PdfBaseFont::getDescentPoint(const std::string& text, float size) {
    return static_cast<float>(getDescent(text)) * milli * size;
}

void PdfBaseFont::correctArabicAdvance() {
    // Both ends of each range are included. These marks are drawn over the preceding letter, so
    // they must not move the text position; marks without a code are left alone.
    static constexpr std::pair<int32_t, int32_t> combining[] = {{0x064B, 0x0658}, {0x0670, 0x0670},
                                                                {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
                                                                {0x06E7, 0x06E8}, {0x06EA, 0x06ED}};
    for (const auto& [first, last] : combining) {
        for (int32_t c = first; c <= last; ++c)
            setCharAdvance(c, 0);
    }
}

// ---- Fields ----

void PdfBaseFont::addSubsetRange(std::vector<int32_t> range) {
    subsetRanges.push_back(std::move(range));
}

int32_t PdfBaseFont::getUnicodeDifference(int32_t code) const {
    // The array does not check its index, so the range test has to come before the access.
    if (code < 0 || code > 255)
        return 0;
    return unicodeDifferences[static_cast<size_t>(code)];
}

void PdfBaseFont::getWidths(std::vector<int32_t>& out) const {
    out.assign(widths.begin(), widths.end());
}

void PdfBaseFont::getGlyphNames(std::vector<std::string>& out) const {
    out.assign(glyphNames.begin(), glyphNames.end());
}

void PdfBaseFont::getUnicodeDifferences(std::vector<int32_t>& out) const {
    out.assign(unicodeDifferences.begin(), unicodeDifferences.end());
}

// ---- Encoding ----

std::string PdfBaseFont::normalizeEncoding(const std::string& enc) {
    // The match is exact and case-sensitive. The factory builds its cache key from the result, so
    // "" and "winansi" share one entry, and it compares the result with winAnsi to switch on the
    // fast width path.
    if (enc.empty() || enc == "winansi")
        return std::string(PdfFontNames::winAnsi);
    if (enc == "macroman")
        return std::string(PdfFontNames::macRoman);
    return enc;
}

// The encoding and fontSpecific must be set before this call. It relies on the virtual getRawWidth
// and getRawCharBBox, so it has to run in the constructor of the kind that overrides them; during
// the base constructor the base versions would answer.
void PdfBaseFont::createEncoding() {
    auto store = [this](size_t code, const std::string& name, int32_t value) {
        glyphNames[code] = name;
        unicodeDifferences[code] = static_cast<uint16_t>(value);
        widths[code] = getRawWidth(value, name);
        // A new list for each code, since getRawCharBBox may leave it untouched and an old box
        // would otherwise carry over.
        std::vector<int32_t> box;
        getRawCharBBox(value, name, box);
        charBBoxes[code] = std::move(box);
    };

    if (!encoding.empty() && encoding[0] == '#') {
        specialMap.clear();
        std::vector<std::string> tokens;
        strSplit(std::string_view(encoding).substr(1), " ,\t\n\r\f", tokens);
        if (!tokens.empty() && tokens[0] == "full") {
            // Triples of code, glyph name and hex value: "#full 'A A 0041 66 B 0042" fills codes
            // 65 and 66. An incomplete triple at the end is ignored.
            for (size_t k = 1; k + 3 <= tokens.size(); k += 3) {
                const std::string& codeText = tokens[k];
                int32_t code = 0;
                // An apostrophe takes the next byte itself as the code, so '7 means 55 while 7
                // means 7.
                if (codeText[0] == '\'' && codeText.size() > 1)
                    code = static_cast<unsigned char>(codeText[1]);
                else
                    code = parseInt(codeText.c_str());
                // The remainder keeps the sign of the code in C++, hence the second step: -1
                // becomes 255, and 300 becomes 44.
                code = ((code % 256) + 256) % 256;
                const int32_t value = parseHex(tokens[k + 2].c_str()) & 0xFFFF;
                // When a value is listed twice the later code wins for conversion, though the
                // earlier code keeps its width and name.
                specialMap[value] = code;
                store(static_cast<size_t>(code), tokens[k + 1], value);
            }
        } else {
            // The other form has a first word that is not examined, a decimal start code, then hex
            // values for consecutive codes: "#simple 32 0020 0041" puts the space at 32 and A at
            // 33.
            int32_t code = tokens.size() > 1 ? parseInt(tokens[1].c_str()) : 0;
            for (size_t k = 2; k < tokens.size() && code >= 0 && code < 256; ++k) {
                const int32_t value = parseHex(tokens[k].c_str()) & 0xFFFF;
                const std::string name = GlyphList::unicodeToName(value);
                // A value without a glyph name uses up no code, so the next value takes the one it
                // would have had.
                if (name.empty())
                    continue;
                specialMap[value] = code;
                store(static_cast<size_t>(code), name, value);
                ++code;
            }
        }
        // Codes that the encoding did not list still need a name for getGlyphNames.
        for (std::string& name : glyphNames) {
            if (name.empty())
                name = PdfFontNames::notdef;
        }
        return;
    }

    // The raw code is passed in place of a character, with no glyph name. Names and Unicode values
    // are not filled here, so getUnicodeDifference keeps answering 0 for such a font.
    if (fontSpecific) {
        for (size_t code = 0; code < 256; ++code) {
            widths[code] = getRawWidth(static_cast<int32_t>(code), std::string());
            std::vector<int32_t> box;
            getRawCharBBox(static_cast<int32_t>(code), std::string(), box);
            charBBoxes[code] = std::move(box);
        }
        return;
    }

    for (size_t code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        const std::u16string text = PdfEnc::byteToStr(&byte, 1, encoding);
        // Only the first unit of the decoded byte counts, and a byte that decodes to nothing gets
        // the metrics of the question mark.
        const int32_t c = text.empty() ? u'?' : text[0];
        std::string name = GlyphList::unicodeToName(c);
        if (name.empty())
            name = PdfFontNames::notdef;
        // Under "1252" code 0x80 is stored with the value 0x20AC. A character missing from the
        // glyph list keeps its value and is measured under the notdef name.
        store(code, name, c);
    }
}
