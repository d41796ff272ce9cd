// Conversion between the bytes of a Windows code page and UTF-16 text, through iconv with
// one cached descriptor per code page and direction. Code page n is iconv's "CP<n>",
// except 65001 (UTF-8), 1200 and 1201 (UTF-16LE and BE) and 10000 (MACINTOSH); 0 is the
// platform's ANSI code page, 1252. Used from the host's script thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CodePage {
public:
    static constexpr int32_t ansi = 1252;

    // The iconv name of a code page number.
    static std::string iconvName(int32_t codePage);

    // Bytes in the code page to UTF-16. A byte sequence that is invalid or undefined in the
    // code page (as CP1252's 0x81, 0x8D, 0x8F, 0x90 and 0x9D) becomes U+FFFD and the
    // conversion goes on. False, with out empty, when the code page is unknown.
    static bool toWide(int32_t codePage, std::string_view bytes, std::u16string& out);
    // The same, read as a C string: the text ends before its first NUL character.
    static bool toWideCString(int32_t codePage, std::string_view bytes, std::u16string& out);

    // UTF-16 to bytes in the code page. A character the code page lacks, and a lone
    // surrogate, becomes the code page's default character: "?" in that code page, or
    // U+FFFD for the Unicode forms. False, with out empty, when the code page is unknown.
    static bool fromWide(int32_t codePage, std::u16string_view text, std::string& out);
};
