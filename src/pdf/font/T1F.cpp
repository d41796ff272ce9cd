/*
 * Turns the text of an AFM file into metrics and kerning lookups, and writes the matching PDF font
 * dictionary. The constructor does the reading: it loads the text, parses it into maps by code, by
 * glyph name and by Unicode value, lets createEncoding run, and then replaces listed glyph names
 * with the font's own. Width and kerning queries afterwards only search those maps. When the
 * document is written, writeFont settles the code range, adds a descriptor object for a font that
 * is not standard, and stores the dictionary under the caller's reference.
 */
#include "pdf/font/T1F.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/font/GlyphList.h"
#include "pdf/font/PdfFontNames.h"
#include "pdf/font/SimpleFontDict.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfRectangle.h"
#include "platform/NumberParse.h"
#include "platform/RegularFile.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <set>
#include <string_view>

namespace {

// The header's separators; the character lines' fields split at ";" and then at these.
constexpr std::string_view headerDelimiters = " ,\n\r\t\f";
// Has no comma, unlike headerDelimiters, so a comma stays part of a token in the lines split with
// it.
constexpr std::string_view blanks = " \t\r\n\f";

std::string& standardFolder() {
    // One string for the whole process, built at first use. A constructor reads it when it loads
    // its file, so a change affects only fonts made afterwards.
    static std::string folder = "/standartfonts/";
    return folder;
}

bool isStandardName(const std::string& name) {
    static const std::set<std::string_view> names(PdfFontNames::standardFonts.begin(),
                                                  PdfFontNames::standardFonts.end());
    return names.count(name) != 0;
}

// The lines of the AFM text; a line longer than the bound ends the text.
class AfmLines {
public:
    explicit AfmLines(const std::string& text) : text(text) {}

    // The line handed out is a view into the text, so it holds only while the text is unchanged.
    // The '\n' is left out, but a '\r' before it stays and goes when the caller splits the line.
    bool next(std::string_view& line) {
        if (ended || position >= text.size())
            return false;
        size_t end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size();
        // 8191 characters still pass. A longer line makes this and each later call return false,
        // so the parser misses the end marker it is looking for and throws.
        if (end - position > T1F::maxLineLength) {
            ended = true;
            return false;
        }
        line = std::string_view(text).substr(position, end - position);
        position = end + 1;
        return true;
    }

private:
    const std::string& text;
    size_t position = 0;
    bool ended = false;
};

std::vector<std::string> split(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> tokens;
    strSplit(text, delimiters, tokens);
    return tokens;
}

// atof of the token, truncated toward zero and kept in 32 bits.
int32_t truncated(const std::string& token) {
    return clampToInt32(parseDouble(token.c_str()));
}

std::string readAfm(const std::string& path) {
    std::string data;
    RegularFile::Stage stage;
    int error = 0;
    // Asking for one byte more than the bound shows an oversized file without reading it all:
    // 16777216 bytes pass the check below, 16777217 fail it.
    if (!RegularFile::readHead(path, T1F::maxFileSize + 1, data, stage, error))
        throw "T1F::T1F ::: error while creating std T1F";
    if (data.size() > T1F::maxFileSize)
        throw "T1F::T1F ::: error while creating std T1F";
    return data;
}

} // namespace

const std::string& T1F::getStandardFontFolder() {
    return standardFolder();
}

void T1F::setStandardFontFolder(const std::string& folder) {
    standardFolder() = folder;
}

T1F::T1F(const std::string& name, const std::string& enc, bool embed,
         const std::vector<unsigned char>* afmBytes,
         const std::vector<unsigned char>* secondArray) {
    // An empty afmBytes counts as none: embed then needs no second array, and secondBytes stays
    // empty.
    const bool bytesGiven = afmBytes != nullptr && !afmBytes->empty();
    if (embed && bytesGiven && secondArray == nullptr)
        throw "T1F::T1F ::: 2 byte arrays should be specified in T1F";
    if (bytesGiven && secondArray != nullptr)
        secondBytes = *secondArray;
    encoding = enc;
    embedded = embed;
    afmName = name;
    fontType = kindType1;

    const bool standard = isStandardName(name);
    // A standard name such as "Helvetica" becomes folder + "Helvetica.afm" and loses the embed
    // flag; a name ending in ".afm" is itself the path. With other names nothing is read, and
    // encodingScheme stays "FontSpecific".
    if (standard || strEndsWith(name, ".afm")) {
        if (standard) {
            embedded = false;
            standardFont = true;
        }
        try {
            afmText = readAfm(standard ? standardFolder() + name + ".afm" : name);
            ParseFontInToTables();
        } catch (...) {
            // Replaces whatever was thrown inside, the parser's more exact messages included, so
            // callers of the constructor see this one text.
            throw "T1F::T1F ::: error while creating std T1F";
        }
    }

    const std::string scheme = strTrim(encodingScheme, blanks);
    // Clearing fontSpecific has later effects: makeFontDictionary then writes an Encoding entry,
    // and makeFontDescriptor starts its flags at 32 instead of 4.
    if (scheme == "AdobeStandardEncoding" || scheme == "StandardEncoding")
        fontSpecific = false;
    createEncoding();
    useOwnGlyphNames();
}

void T1F::useOwnGlyphNames() {
    // The glyph list names a value by one of its names, the last it lists (U+0020
    // "spacehackarabic", U+20AC "euro"), which need not be the font's (space, Euro): a code
    // named so takes the font's own name for the value, so that the encoding's differences
    // name a glyph the font has.
    for (size_t code = 0; code < 256; ++code) {
        std::string& name = glyphNames[code];
        if (name.empty() || name == PdfFontNames::notdef || metricsByName.count(name) != 0)
            continue;
        const int32_t value = unicodeDifferences[code];
        auto own = namesByUnicode.find(value);
        // Only a name equal to the list's answer for the value is replaced. Another name stays as
        // it is, even though the font has no metrics for it.
        if (own != namesByUnicode.end() && name == GlyphList::unicodeToName(value))
            name = own->second;
    }
}

T1F::~T1F() = default;

// Makes one pass in four stages: header, character metrics, search for the kerning section,
// kerning pairs. Each stage continues with the same reader where the last one stopped, so the
// sections must come in this order.
void T1F::ParseFontInToTables() {
    AfmLines lines(afmText);
    std::string_view line;

    bool started = false;
    while (!started && lines.next(line)) {
        // The value kept for a text key is one token: "FullName Times Roman" stores "Times".
        const std::vector<std::string> t = split(line, headerDelimiters);
        // Lines with too few values for their key say nothing.
        if (t.empty())
            continue;
        const std::string& key = t[0];
        if (key == "StartCharMetrics") {
            started = true;
        } else if (t.size() < 2) {
            continue;
        } else if (key == "FontName") {
            fontName = t[1];
        } else if (key == "FullName") {
            fullName = t[1];
        } else if (key == "FamilyName") {
            familyName = t[1];
        } else if (key == "Weight") {
            weight = t[1];
        } else if (key == "CharacterSet") {
            characterSet = t[1];
        } else if (key == "EncodingScheme") {
            encodingScheme = t[1];
        } else if (key == "ItalicAngle") {
            italicAngle = static_cast<float>(parseDouble(t[1].c_str()));
        } else if (key == "IsFixedPitch") {
            fixedPitch = t[1] == "true";
        } else if (key == "FontBBox") {
            // The box is taken only with all four numbers; otherwise the default -50, -200, 1000,
            // 900 stays whole.
            if (t.size() >= 5) {
                llx = truncated(t[1]);
                lly = truncated(t[2]);
                urx = truncated(t[3]);
                ury = truncated(t[4]);
            }
        } else if (key == "UnderlinePosition") {
            underlinePosition = truncated(t[1]);
        } else if (key == "UnderlineThickness") {
            underlineThickness = truncated(t[1]);
        } else if (key == "CapHeight") {
            capHeight = truncated(t[1]);
        } else if (key == "XHeight") {
            xHeight = truncated(t[1]);
        } else if (key == "Ascender") {
            ascender = truncated(t[1]);
        } else if (key == "Descender") {
            descender = truncated(t[1]);
        } else if (key == "StdHW") {
            stemH = truncated(t[1]);
        } else if (key == "StdVW") {
            stemV = truncated(t[1]);
        }
    }
    if (!started)
        throw "T1F::ParseFontInToTables ::: StartCharMetrics should be in T1F";

    bool ended = false;
    size_t metricLines = 0;
    while (!ended && lines.next(line)) {
        const std::vector<std::string> first = split(line, blanks);
        if (first.empty())
            continue;
        if (strStartsWith(first[0], "EndCharMetrics")) {
            ended = true;
            break;
        }
        if (++metricLines > maxCharMetrics)
            throw "T1F::ParseFontInToTables ::: too many character metrics in T1F";
        // "C 32 ; WX 278 ; N space ; B 0 0 0 0 ;" gives code 32, width 278 and name "space".
        // Fields may come in any order, unknown keys are passed over, and a missing one leaves its
        // default, such as width 250.
        CharMetric m;
        for (const std::string& field : split(line, ";")) {
            const std::vector<std::string> t = split(field, blanks);
            if (t.size() < 2)
                continue;
            if (t[0] == "C") {
                m.code = parseInt(t[1].c_str());
            } else if (t[0] == "WX") {
                m.width = truncated(t[1]);
            } else if (t[0] == "N") {
                m.name = t[1];
            } else if (t[0] == "B" && t.size() >= 5) {
                m.box = {parseInt(t[1].c_str()), parseInt(t[2].c_str()), parseInt(t[3].c_str()),
                         parseInt(t[4].c_str())};
            }
        }
        // A character without a code (-1) can be found by name only. This copy has to come before
        // the move below, which empties m. A later line with the same code or name replaces the
        // earlier one.
        if (m.code >= 0)
            metricsByCode[m.code] = m;
        metricsByName[m.name] = std::move(m);
    }
    if (!ended)
        throw "T1F::ParseFontInToTables ::: EndCharMetrics should be in T1F";

    // The copied metric keeps "space" as its own name, so getKerning uses the pairs of the space
    // for it. The entry is added before the loop below so that it can be indexed by value as well.
    if (metricsByName.count("nonbreakingspace") == 0) {
        auto space = metricsByName.find("space");
        if (space != metricsByName.end())
            metricsByName["nonbreakingspace"] = space->second;
    }
    for (const auto& [glyph, metric] : metricsByName) {
        const int32_t value = GlyphList::nameToUnicode(glyph);
        // emplace keeps the first name for a value, and the map runs in byte order: if "Euro" and
        // "euro" had the same value, "Euro" would win.
        if (value != 0)
            namesByUnicode.emplace(value, glyph);
    }

    bool kerning = false;
    while (!kerning && lines.next(line)) {
        const std::vector<std::string> t = split(line, blanks);
        if (t.empty())
            continue;
        // The regular end of a font without kerning: kerningPairs stays empty and hasKerning() is
        // false.
        if (strStartsWith(t[0], "EndFontMetrics"))
            return;
        kerning = strStartsWith(t[0], "StartKernPairs");
    }
    if (!kerning)
        throw "T1F::ParseFontInToTables ::: EndFontMetrics should be in T1F";

    size_t pairs = 0;
    while (lines.next(line)) {
        const std::vector<std::string> t = split(line, blanks);
        if (t.empty())
            continue;
        // Whatever follows the pairs is not read, so EndFontMetrics is not required after them.
        if (strStartsWith(t[0], "EndKernPairs"))
            return;
        if (t[0] != "KPX" || t.size() < 4)
            continue;
        if (++pairs > maxKernPairs)
            throw "T1F::ParseFontInToTables ::: too many kerning pairs in T1F";
        // "KPX A V -70.5" adds ("V", -70) to the list of "A". Lines with another key were skipped
        // above and do not count toward the bound.
        kerningPairs[t[1]].emplace_back(t[2], truncated(t[3]));
    }
    throw "T1F::ParseFontInToTables ::: EndKernPairs should be in T1F";
}

int32_t T1F::getAscender() const {
    // Without an Ascender line, a box of -10 -20 990 850 gives 850. An Ascender of 0 counts as
    // given.
    return ascender.value_or(ury);
}

// For value 32 with the list name "spacehackarabic", a font that has only "space" is found through
// namesByUnicode. The pointer refers into metricsByName, so it lasts only while that entry does.
const T1F::CharMetric* T1F::metricOfUnicode(int32_t value, const std::string& listName) const {
    auto named = metricsByName.find(listName);
    if (named != metricsByName.end())
        return &named->second;
    auto other = namesByUnicode.find(value);
    if (other == namesByUnicode.end())
        return nullptr;
    named = metricsByName.find(other->second);
    return named != metricsByName.end() ? &named->second : nullptr;
}

int32_t T1F::getRawWidth(int32_t c, const std::string& glyphName) {
    // Here c is a code of the font's own encoding; with a glyph name it is a Unicode value
    // instead. A character not found has width 0 either way.
    if (glyphName.empty()) {
        auto it = metricsByCode.find(c);
        return it != metricsByCode.end() ? it->second.width : 0;
    }
    if (glyphName == PdfFontNames::notdef)
        return 0;
    const CharMetric* m = metricOfUnicode(c, glyphName);
    return m != nullptr ? m->width : 0;
}

int32_t T1F::getKerning(int32_t first, int32_t second) {
    const std::string firstListed = GlyphList::unicodeToName(first);
    const std::string secondListed = GlyphList::unicodeToName(second);
    if (firstListed.empty() || secondListed.empty())
        return 0;
    const CharMetric* a = metricOfUnicode(first, firstListed);
    const CharMetric* b = metricOfUnicode(second, secondListed);
    // The pairs are keyed by the names in the AFM file, so the metric's own name goes before the
    // list's. The list's name serves only when the font has no such glyph.
    const std::string& firstName = a != nullptr ? a->name : firstListed;
    const std::string& secondName = b != nullptr ? b->name : secondListed;
    auto pairs = kerningPairs.find(firstName);
    if (pairs == kerningPairs.end())
        return 0;
    // The pairs are searched in file order, so the first of two equal pairs counts.
    for (const auto& [name, value] : pairs->second) {
        if (name == secondName)
            return value;
    }
    return 0;
}

int32_t T1F::writeFont(PdfEngine& document, PdfEngineRef& reference, bool subsetRequested,
                       PdfFontUse& use) {
    if (use.usedCodes == nullptr)
        throw "T1F::writeFont ::: no used codes";
    int32_t first = use.firstCode;
    int32_t last = use.lastCode;
    // Without subsetting, the caller's list of used codes is itself rewritten, while first and
    // last are local copies and leave use.firstCode and use.lastCode alone.
    if (!(subsetRequested && isSubset()))
        SimpleFontDict::useAllCodes(first, last, *use.usedCodes);
    // The descriptor is added first because the font dictionary needs its reference. For a
    // standard font the reference stays null.
    std::unique_ptr<PdfEngineRef> descriptorRef;
    if (std::unique_ptr<PdfFrame> descriptor = makeFontDescriptor(nullptr))
        descriptorRef = document.addObject(std::move(descriptor));
    document.setObject(makeFontDictionary(descriptorRef.get(), first, last, *use.usedCodes),
                       &reference);
    return reference.getObjectNumber();
}

std::unique_ptr<PdfFrame> T1F::makeFontDescriptor(const PdfElem* fontFile) const {
    if (standardFont)
        return nullptr;
    auto d = std::make_unique<PdfFrame>(PdfNames::FontDescriptor);
    d->set(PdfNames::Ascent, std::make_unique<PdfNumber>(getAscender()));
    d->set(PdfNames::CapHeight, std::make_unique<PdfNumber>(capHeight));
    d->set(PdfNames::Descent, std::make_unique<PdfNumber>(descender));
    d->set(PdfNames::FontBBox, std::make_unique<PdfRectangle>(llx, lly, urx, ury, 0));
    d->set(PdfNames::FontName, std::make_unique<PdfIdentifier>(fontName, true));
    d->set(PdfNames::ItalicAngle, std::make_unique<PdfNumber>(static_cast<double>(italicAngle)));
    d->set(PdfNames::StemV, std::make_unique<PdfNumber>(stemV));
    if (fontFile != nullptr)
        d->set(PdfNames::FontFile, fontFile->clone());
    // Each amount added is a separate bit, so the sum works as a bitwise or: a fixed-pitch "Bold"
    // font with a negative angle and standard encoding gets 32 + 1 + 64 + 262144 = 262241. The
    // weight must be exactly "Bold".
    int32_t flags = fontSpecific ? 4 : 32;
    if (fixedPitch)
        flags += 1;
    if (italicAngle < 0)
        flags += 64;
    if (fontName.find("Caps") != std::string::npos || strEndsWith(fontName, "SC"))
        flags += 131072;
    if (weight == "Bold")
        flags += 262144;
    d->set(PdfNames::Flags, std::make_unique<PdfNumber>(flags));
    return d;
}

std::unique_ptr<PdfFrame> T1F::makeFontDictionary(const PdfElem* descriptor, int32_t first,
                                                  int32_t last,
                                                  const std::vector<int32_t>& used) const {
    auto d = std::make_unique<PdfFrame>(PdfNames::Font);
    d->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Type1));
    // A standard font is known to readers by its standard name alone (it carries no widths
    // and no descriptor), whatever name the AFM file in the folder gives it.
    d->set(PdfNames::BaseFont,
           std::make_unique<PdfIdentifier>(standardFont ? afmName : fontName, true));
    const bool customMap = !specialMap.empty();
    if (!fontSpecific || customMap) {
        // Changes first for the rest of the method, so this must run before FirstChar and Widths
        // are written. With codes 32 to 90 and ".notdef" up to 64, first becomes 65 and Widths has
        // 26 entries.
        first = SimpleFontDict::firstNamedCode(first, last, glyphNames);
        d->set(PdfNames::Encoding,
               SimpleFontDict::encoding(encoding, first, last, used, glyphNames));
    }
    // Widths are left out only when a reader can know them itself: a standard font without a
    // custom map or forced widths, in its own encoding or one of the two named here.
    const bool knownWidths =
        standardFont && !customMap && !forceWidths &&
        (fontSpecific || encoding == PdfFontNames::winAnsi || encoding == PdfFontNames::macRoman);
    if (!knownWidths) {
        d->set(PdfNames::FirstChar, std::make_unique<PdfNumber>(first));
        d->set(PdfNames::LastChar, std::make_unique<PdfNumber>(last));
        // Entry i belongs to code first + i, so the array must be built from the same first and
        // last as the two entries above.
        d->set(PdfNames::Widths, SimpleFontDict::widths(first, last, used, widths));
    }
    if (!standardFont && descriptor != nullptr)
        d->set(PdfNames::FontDescriptor, descriptor->clone());
    return d;
}
