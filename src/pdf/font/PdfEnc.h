// Text encodings of the library: conversions between byte strings and UTF-16 text under an
// encoding name, compared exactly:
//   ""           each byte is the character of the same value, and back the low byte;
//   "1252"       WinAnsi through winAnsiToUnicode and its reverse map;
//   "PDF"        PDFDocEncoding through pdfDocToUnicode and its reverse map;
//   "UnicodeBig" text to bytes only: FE FF, then UTF-16BE;
//   "symboltt"   text to bytes only: the low byte of U+0000-U+00FF and U+F000-U+F0FF;
//   "MacRoman"   the Mac Roman character set (code page 10000), as the fonts declare it;
//   any other    the code page whose number atoi reads from the name, 0 (the platform's
//                ANSI code page) for a name that is not a number.
// PDF strings and fonts convert through here. The code tables are constants; the reverse
// maps are built once, when the module loads, and only read afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class PdfEnc {
public:
    // Unicode value to code, for the codes 0x80 to 0xA0 whose table value is not U+FFFD.
    using ReverseMap = std::map<char16_t, unsigned char>;

    // Windows code page 1252; its five undefined codes give U+FFFD.
    static const std::array<char16_t, 256> winAnsiToUnicode;
    // PDFDocEncoding for 0x80 to 0xA0; every other code is its own value (the control
    // characters stay where the standard puts spacing accents).
    static const std::array<char16_t, 256> pdfDocToUnicode;

    static const ReverseMap& unicodeToWinAnsi();
    static const ReverseMap& unicodeToPdfDoc();
    // The code of c in the map, 0 when it has none (the map is not changed).
    static unsigned char reverseCode(const ReverseMap& map, char16_t c);

    // The text of length bytes; empty for a null pointer or a length of 0 or less. The
    // code-page form ends before the first NUL character. Throws the class's message text
    // when the code-page conversion throws.
    static std::u16string byteToStr(const char* bytes, int32_t length, std::string_view encoding);

    // Replaces out by the bytes of the text ("symboltt" appends instead); an empty text
    // leaves out unchanged. Never throws for an encoding problem: characters outside a
    // table encoding are dropped, and a failed code-page conversion gives no bytes.
    static void strToBytes(std::u16string_view text, std::string_view encoding,
                           std::vector<unsigned char>& out);

    // Replaces out by the bytes of the one character; "symboltt" is a code-page name here.
    static void charToBytes(char16_t c, std::string_view encoding, std::vector<unsigned char>& out);
};
