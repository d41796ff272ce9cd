/*
 * Builds the parts of a simple font's dictionary that depend on its codes: the encoding, the
 * widths array and the ToUnicode stream. The functions keep no state; they work from a code range,
 * flags for the used codes and 256-entry tables indexed by code. The caller has to settle the
 * range first, with useAllCodes when the whole font is kept or firstNamedCode to skip leading
 * unnamed codes, and then pass the same range on, because the widths array is positioned by its
 * first code. Each result is a new object that the caller owns.
 */
#include "pdf/font/SimpleFontDict.h"

#include "pdf/font/PdfFontNames.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStream.h"
#include "util/NumberText.h"

#include <algorithm>

namespace {

// A code outside 0..255, or beyond the used-code flags, counts as unused.
bool isUsed(const std::vector<int32_t>& used, int32_t code) {
    // The sign is tested before the cast, since a negative code would turn into a huge index.
    // Callers rely on a true result to index their 256-entry tables unchecked.
    return code >= 0 && static_cast<size_t>(code) < used.size() && code < 256 &&
           used[static_cast<size_t>(code)] != 0;
}

// The glyph names of PDF's WinAnsiEncoding by code: its unused codes from 127 up are the
// bullet, 160 is the space and 173 the hyphen.
// clang-format off
constexpr std::array<std::string_view, 256> winAnsiNames = {
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "space", "exclam", "quotedbl", "numbersign", "dollar",
    "percent", "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma",
    "hyphen", "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B",
    "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",
    "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "bullet", "Euro", "bullet", "quotesinglbase", "florin", "quotedblbase",
    "ellipsis", "dagger", "daggerdbl", "circumflex", "perthousand", "Scaron", "guilsinglleft",
    "OE", "bullet", "Zcaron", "bullet", "bullet", "quoteleft", "quoteright", "quotedblleft",
    "quotedblright", "bullet", "endash", "emdash", "tilde", "trademark", "scaron",
    "guilsinglright", "oe", "bullet", "zcaron", "Ydieresis", "space", "exclamdown", "cent",
    "sterling", "currency", "yen", "brokenbar", "section", "dieresis", "copyright", "ordfeminine",
    "guillemotleft", "logicalnot", "hyphen", "registered", "macron", "degree", "plusminus",
    "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered", "cedilla",
    "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters",
    "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE",
    "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex",
    "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis",
    "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn",
    "germandbls", "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae",
    "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex",
    "idieresis", "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis",
    "divide", "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn",
    "ydieresis",
};
// clang-format on

// The code before each run of included codes and the glyph name of each included code.
template <typename Include>
std::unique_ptr<PdfArr> differencesOf(int32_t first, int32_t last, Include include,
                                      const std::array<std::string, 256>& glyphNames) {
    // In a Differences array a number sets the code of the name after it, and further names take
    // the following codes. Codes 65, 66 and 70 named A, B and F therefore give 65 /A /B 70 /F.
    // glyphNames is indexed without a check, so include has to refuse codes outside 0 to 255.
    auto differences = std::make_unique<PdfArr>();
    bool inRun = false;
    for (int32_t c = first; c <= last; ++c) {
        if (!include(c)) {
            // A gap ends the run, so that the next included code writes its number again;
            // otherwise its name would be assigned to the code right after the previous run.
            inRun = false;
            continue;
        }
        if (!inRun)
            differences->add(std::make_unique<PdfNumber>(c));
        inRun = true;
        differences->add(std::make_unique<PdfIdentifier>(glyphNames[static_cast<size_t>(c)], true));
    }
    return differences;
}

// Codes of a ToUnicode CMap block: at most 100 a block.
constexpr size_t codesPerBlock = 100;

// Fills the digits from the right, leaving leading zeros in place: 0x41 in four digits is 0041.
// Bits beyond the requested digits are lost.
std::string hexOf(uint32_t value, int digits) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = hex[value & 0xF];
    return text;
}

} // namespace

int32_t SimpleFontDict::firstNamedCode(int32_t first, int32_t last,
                                       const std::array<std::string, 256>& glyphNames) {
    // If codes 32 to 34 are .notdef and 35 has a name, a range starting at 32 gives 35. When the
    // range holds no named code, first comes back as it was passed, even if negative.
    for (int32_t c = std::max(first, 0); c <= last && c < 256; ++c) {
        if (glyphNames[static_cast<size_t>(c)] != PdfFontNames::notdef)
            return c;
    }
    return first;
}

std::unique_ptr<PdfElem> SimpleFontDict::encoding(const std::string& encodingName, int32_t first,
                                                  int32_t last, const std::vector<int32_t>& used,
                                                  const std::array<std::string, 256>& glyphNames) {
    // The two predefined encodings are written as plain names, and the range, the flags and the
    // glyph names play no part. For other encodings the dictionary has no base encoding and spells
    // out each used code of the range.
    if (encodingName == PdfFontNames::winAnsi)
        return std::make_unique<PdfIdentifier>(PdfNames::WinAnsiEncoding);
    if (encodingName == PdfFontNames::macRoman)
        return std::make_unique<PdfIdentifier>(PdfNames::MacRomanEncoding);
    auto differences = differencesOf(
        first, last, [&used](int32_t c) { return isUsed(used, c); }, glyphNames);
    auto dict = std::make_unique<PdfFrame>(PdfNames::Encoding);
    dict->set(PdfNames::Differences, std::move(differences));
    return dict;
}

std::unique_ptr<PdfElem>
SimpleFontDict::winAnsiWithDifferences(int32_t first, int32_t last,
                                       const std::vector<bool>& differs,
                                       const std::array<std::string, 256>& glyphNames) {
    // With WinAnsi as the base, just the codes flagged in differs are listed and the rest keep
    // their WinAnsi glyphs. The flags are checked against their own size alone, so differs must
    // not have more than 256 entries.
    auto dict = std::make_unique<PdfFrame>(PdfNames::Encoding);
    dict->set(PdfIdentifier("BaseEncoding", true),
              std::make_unique<PdfIdentifier>(PdfNames::WinAnsiEncoding));
    dict->set(PdfNames::Differences, differencesOf(
                                         first, last,
                                         [&differs](int32_t c) {
                                             return c >= 0 &&
                                                    static_cast<size_t>(c) < differs.size() &&
                                                    differs[static_cast<size_t>(c)];
                                         },
                                         glyphNames));
    return dict;
}

std::string_view SimpleFontDict::winAnsiName(int32_t code) {
    // An empty view is the answer both for a code out of range and for the codes below 32, which
    // have no WinAnsi name.
    return code >= 0 && code < 256 ? winAnsiNames[static_cast<size_t>(code)] : std::string_view();
}

std::unique_ptr<PdfStream> SimpleFontDict::toUnicode(int32_t first, int32_t last,
                                                     const std::vector<int32_t>& used,
                                                     const std::array<std::string, 256>& glyphNames,
                                                     const std::array<uint16_t, 256>& values) {
    std::vector<int32_t> codes;
    // Keeps used codes that have a glyph name and a value. A value from 0xD800 to 0xDFFF is half
    // of a surrogate pair and no character by itself, so it is left out. If no code remains, the
    // result is null and there is no stream to refer to.
    for (int32_t c = std::max(first, 0); c <= last && c < 256; ++c) {
        const uint16_t value = values[static_cast<size_t>(c)];
        if (isUsed(used, c) && glyphNames[static_cast<size_t>(c)] != PdfFontNames::notdef &&
            value != 0 && (value < 0xD800 || value > 0xDFFF))
            codes.push_back(c);
    }
    if (codes.empty())
        return nullptr;
    std::string text = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo\n<< /Registry (Adobe)\n/Ordering (UCS)\n/Supplement 0\n"
                       ">> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<00><FF>\nendcodespacerange\n";
    // The count must stand ahead of its block, so the codes are gathered beforehand: 230 codes
    // make blocks of 100, 100 and 30.
    for (size_t i = 0; i < codes.size(); i += codesPerBlock) {
        const size_t n = std::min(codesPerBlock, codes.size() - i);
        text += intToString(static_cast<int32_t>(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            const auto c = static_cast<size_t>(codes[k]);
            // Codes take two hex digits to match the one-byte codespace range <00><FF>, values
            // four for one UTF-16 unit: code 0x80 with value 0x20AC gives <80> <20AC>.
            text += "<" + hexOf(static_cast<uint32_t>(c), 2) + "> <" + hexOf(values[c], 4) + ">\n";
        }
        text += "endbfchar\n";
    }
    text += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    auto stream = std::make_unique<PdfStream>(std::move(text));
    stream->zip();
    return stream;
}

// Unused codes get a 0 instead of being left out, because a reader finds a width by its distance
// from the first code. With 65 and 67 used at widths 722 and 600, the range 65 to 67 gives 722 0
// 600. Codes outside 0 to 255 also give 0, without touching the table.
std::unique_ptr<PdfArr> SimpleFontDict::widths(int32_t first, int32_t last,
                                               const std::vector<int32_t>& used,
                                               const std::array<int32_t, 256>& widths) {
    auto array = std::make_unique<PdfArr>();
    for (int32_t c = first; c <= last; ++c)
        array->add(
            std::make_unique<PdfNumber>(isUsed(used, c) ? widths[static_cast<size_t>(c)] : 0));
    return array;
}

// Overwrites the caller's range and flags together so that they agree: 256 flags give 0 to 255,
// all set. With no flags last becomes -1, an empty range for the loops above.
void SimpleFontDict::useAllCodes(int32_t& first, int32_t& last, std::vector<int32_t>& used) {
    first = 0;
    last = static_cast<int32_t>(used.size()) - 1;
    for (int32_t& u : used)
        u = 1;
}
