/*
 * Converts between bytes and UTF-16 along a path chosen by the encoding name: plain copying of
 * values, one of two 256-entry tables, or the platform's code pages. Decoding indexes a table by
 * the byte; encoding goes through tableCode, which answers identical codes directly and consults a
 * reverse map for the rest. The maps are derived from the tables, so a changed table entry within
 * 0x80 to 0xA0 carries over to both directions.
 */
#include "pdf/font/PdfEnc.h"

#include "pdf/font/PdfFontNames.h"
#include "pdf/objects/PdfNames.h"
#include "platform/CodePage.h"
#include "platform/NumberParse.h"

#include <cstddef>

namespace {

const std::string& encodingNone = PdfNames::encodingNone;
const std::string& encodingPdf = PdfNames::encodingPdf;
const std::string& encodingUnicode = PdfNames::encodingUnicode;
constexpr std::string_view encodingSymbol = "symboltt";

// Every code its own value, except the 33 codes 0x80 to 0xA0.
constexpr std::array<char16_t, 256> tableWithHighCodes(const std::array<char16_t, 33>& high) {
    std::array<char16_t, 256> t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<char16_t>(i);
    for (size_t i = 0; i < high.size(); ++i)
        t[0x80 + i] = high[i];
    return t;
}

// Covers just the range that can differ from the identity, since tableCode settles the other codes
// itself. U+FFFD marks an undefined code and is skipped; otherwise a U+FFFD in a text would be
// encoded as one of those codes.
PdfEnc::ReverseMap reverseOf(const std::array<char16_t, 256>& table) {
    PdfEnc::ReverseMap map;
    for (size_t code = 0x80; code <= 0xA0; ++code)
        if (table[code] != u'\uFFFD')
            map[table[code]] = static_cast<unsigned char>(code);
    return map;
}

// atoi of the name; a name that is not a number is code page 0, except "MacRoman": the Mac
// Roman character set, which fonts of that encoding declare (/MacRomanEncoding), so that
// their codes are the ones readers look up.
int32_t codePageOf(std::string_view encoding) {
    constexpr int32_t macRoman = 10000;
    if (encoding == PdfFontNames::macRoman)
        return macRoman;
    return parseInt(std::string(encoding).c_str());
}

// The one code of c in a table encoding, 0 for none.
unsigned char tableCode(char16_t c, const PdfEnc::ReverseMap& reverse) {
    // U+0041 is its own code, while U+20AC comes from the map as 0x80 for WinAnsi and 0xA0 for
    // PDFDocEncoding. U+0080 to U+00A0 go to the map too, because those codes mostly stand for
    // other characters: U+0085 has no entry and gives 0. U+0000 also gives 0, so a caller cannot
    // tell it from a character without a code.
    if (c < 0x80 || (c > 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    return PdfEnc::reverseCode(reverse, c);
}

void codePageBytes(std::u16string_view text, std::string_view encoding,
                   std::vector<unsigned char>& out) {
    out.clear();
    std::string bytes;
    // The platform conversion writes into room for two bytes per character; a text that
    // needs more does not fit and gives nothing.
    if (!CodePage::fromWide(codePageOf(encoding), text, bytes) || bytes.size() > 2 * text.size())
        return;
    out.assign(bytes.begin(), bytes.end());
}

void appendUnicodeBig(char16_t c, std::vector<unsigned char>& out) {
    out.push_back(static_cast<unsigned char>(c >> 8));
    out.push_back(static_cast<unsigned char>(c & 0xFF));
}

// Built when the module loads, like every other table of the encodings.
[[maybe_unused]] const bool reverseMapsBuilt =
    (PdfEnc::unicodeToWinAnsi(), PdfEnc::unicodeToPdfDoc(), true);

} // namespace

// Constant initialisation matters here: reverseMapsBuilt reads this table and the next one during
// dynamic initialisation, when both must already hold their values.
constinit const std::array<char16_t, 256> PdfEnc::winAnsiToUnicode = tableWithHighCodes({
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178, // 0x98
    0x00A0,                                                         // 0xA0
});

constinit const std::array<char16_t, 256> PdfEnc::pdfDocToUnicode = tableWithHighCodes({
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, // 0x80
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, // 0x88
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, // 0x90
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, // 0x98
    0x20AC,                                                         // 0xA0
});

const PdfEnc::ReverseMap& PdfEnc::unicodeToWinAnsi() {
    static const ReverseMap map = reverseOf(winAnsiToUnicode);
    return map;
}

const PdfEnc::ReverseMap& PdfEnc::unicodeToPdfDoc() {
    static const ReverseMap map = reverseOf(pdfDocToUnicode);
    return map;
}

unsigned char PdfEnc::reverseCode(const ReverseMap& map, char16_t c) {
    auto it = map.find(c);
    return it != map.end() ? it->second : 0;
}

std::u16string PdfEnc::byteToStr(const char* bytes, int32_t length, std::string_view encoding) {
    if (bytes == nullptr || length <= 0)
        return {};
    const size_t n = static_cast<size_t>(length);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    try {
        if (encoding == encodingNone || encoding == PdfFontNames::winAnsi ||
            encoding == encodingPdf) {
            const std::array<char16_t, 256>* table = nullptr;
            if (encoding == PdfFontNames::winAnsi)
                table = &winAnsiToUnicode;
            else if (encoding == encodingPdf)
                table = &pdfDocToUnicode;
            std::u16string text(n, u'\0');
            // Each byte gives one unit, NUL included, so the text is as long as the input. Byte
            // 0x80 becomes U+20AC through the WinAnsi table, U+2022 through the PDF one and U+0080
            // without a table.
            for (size_t i = 0; i < n; ++i)
                text[i] = table != nullptr ? (*table)[b[i]] : static_cast<char16_t>(b[i]);
            return text;
        }
        std::u16string text;
        CodePage::toWideCString(codePageOf(encoding), std::string_view(bytes, n), text);
        return text;
    } catch (...) {
        throw "PdfEnc::byteToStr ::: Error while converting bytes to txt string in specified "
              "encoding in PdfEnc::byteToStr";
    }
}

void PdfEnc::strToBytes(std::u16string_view text, std::string_view encoding,
                        std::vector<unsigned char>& out) {
    if (text.empty())
        return;
    // This form returns before anything clears out, which is why earlier contents survive. U+F041
    // and U+0041 both give 0x41; U+20AC gives nothing.
    if (encoding == encodingSymbol) {
        for (char16_t c : text)
            if ((c >> 8) == 0x00 || (c >> 8) == 0xF0)
                out.push_back(static_cast<unsigned char>(c & 0xFF));
        return;
    }
    if (encoding == encodingNone) {
        out.clear();
        for (char16_t c : text)
            out.push_back(static_cast<unsigned char>(c & 0xFF));
        return;
    }
    if (encoding == PdfFontNames::winAnsi || encoding == encodingPdf) {
        const ReverseMap& reverse =
            encoding == encodingPdf ? unicodeToPdfDoc() : unicodeToWinAnsi();
        out.clear();
        // A character whose code is 0 is skipped, so the output can be shorter than the text and
        // positions in the two need not match.
        for (char16_t c : text)
            if (unsigned char code = tableCode(c, reverse); code != 0)
                out.push_back(code);
        return;
    }
    if (encoding == encodingUnicode) {
        // assign drops the old contents and puts the byte order mark first: "A" becomes FE FF 00
        // 41. A surrogate pair needs no special care, as UTF-16BE is its two units in order.
        out.assign({0xFE, 0xFF});
        for (char16_t c : text)
            appendUnicodeBig(c, out);
        return;
    }
    codePageBytes(text, encoding, out);
}

// Works on one UTF-16 unit, so a character that needs a surrogate pair cannot be converted here as
// a whole. out is cleared before the branches, hence a character without a code leaves it empty
// rather than unchanged.
void PdfEnc::charToBytes(char16_t c, std::string_view encoding, std::vector<unsigned char>& out) {
    out.clear();
    if (encoding == encodingNone) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
    } else if (encoding == PdfFontNames::winAnsi || encoding == encodingPdf) {
        unsigned char code =
            tableCode(c, encoding == encodingPdf ? unicodeToPdfDoc() : unicodeToWinAnsi());
        if (code != 0)
            out.push_back(code);
    } else if (encoding == encodingUnicode) {
        out.assign({0xFE, 0xFF});
        appendUnicodeBig(c, out);
    } else {
        codePageBytes(std::u16string_view(&c, 1), encoding, out);
    }
}
