/*
 * Checks the conversion between bytes and UTF-16 text in both directions, with the encoding chosen
 * by a string, and the code tables and reverse maps used for it. Small wrappers turn the
 * pointer-and-length and output-parameter calls into functions that return a value, so expected
 * results can be compared directly. The broad cases are rows run by one loop, each with a reason
 * printed on failure. The last test feeds the result of decoding back into encoding.
 */
#include "pdf/font/PdfEnc.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;
using Bytes = std::vector<unsigned char>;

namespace {

// The length is passed explicitly, so a NUL inside the bytes reaches the converter instead of
// ending the input here.
std::u16string decode(const std::string& bytes, std::string_view encoding) {
    return PdfEnc::byteToStr(bytes.data(), static_cast<int32_t>(bytes.size()), encoding);
}

// The earlier content comes in by value and is returned after the call, so a row can tell
// replacing, appending and leaving alone apart: {7} survives in front under symboltt, while {9} is
// gone under 1250.
Bytes encode(std::u16string_view text, std::string_view encoding, Bytes out = {}) {
    PdfEnc::strToBytes(text, encoding, out);
    return out;
}

Bytes encodeChar(char16_t c, std::string_view encoding, Bytes out = {}) {
    PdfEnc::charToBytes(c, encoding, out);
    return out;
}

} // namespace

TEST(PdfEnc, CodeTables) {
    // WinAnsi is the Windows table with U+FFFD for its five undefined codes; every code
    // outside 0x80-0x9F is its own value.
    const unsigned undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (unsigned code : undefined)
        EXPECT_EQ(PdfEnc::winAnsiToUnicode[code], u'\uFFFD') << code;
    EXPECT_EQ(PdfEnc::winAnsiToUnicode[0x80], u'\u20AC');
    EXPECT_EQ(PdfEnc::winAnsiToUnicode[0x8C], u'\u0152');
    EXPECT_EQ(PdfEnc::winAnsiToUnicode[0x9F], u'\u0178');
    for (unsigned code = 0; code < 256; ++code)
        if (code < 0x80 || code >= 0xA0) {
            EXPECT_EQ(PdfEnc::winAnsiToUnicode[code], code) << code;
        }

    // PDFDocEncoding keeps the control characters and changes only 0x80-0xA0.
    EXPECT_EQ(PdfEnc::pdfDocToUnicode[0x18], u'\u0018');
    EXPECT_EQ(PdfEnc::pdfDocToUnicode[0x7F], u'\u007F');
    EXPECT_EQ(PdfEnc::pdfDocToUnicode[0xAD], u'\u00AD');
    EXPECT_EQ(PdfEnc::pdfDocToUnicode[0x80], u'\u2022');
    EXPECT_EQ(PdfEnc::pdfDocToUnicode[0x93], u'\uFB01');
    EXPECT_EQ(PdfEnc::pdfDocToUnicode[0x9E], u'\u017E');
    // The one code from 0x80 to 0xA0 without a character, hence the 33 - 1 entries of the reverse
    // map.
    EXPECT_EQ(PdfEnc::pdfDocToUnicode[0x9F], u'\uFFFD');
    // The euro sits at 0xA0 here, where WinAnsi keeps U+00A0. That is why the loop below starts
    // its own-value check above 0xA0 and the WinAnsi loop starts at 0xA0.
    EXPECT_EQ(PdfEnc::pdfDocToUnicode[0xA0], u'\u20AC');
    for (unsigned code = 0; code < 256; ++code)
        if (code < 0x80 || code > 0xA0) {
            EXPECT_EQ(PdfEnc::pdfDocToUnicode[code], code) << code;
        }
}

TEST(PdfEnc, WinAnsiTableAgreesWithTheCodePage) {
    // The table form and the code-page form of 1252 give the same text for every byte
    // but NUL, where the code-page form stops.
    for (unsigned code = 1; code < 256; ++code) {
        // Where char is signed, codes from 0x80 up become negative here; the converter must still
        // read them as 128 to 255.
        std::string byte(1, static_cast<char>(code));
        // "UNICODE" is not a number and so selects code page 0, which makes this comparison depend
        // on the ANSI code page being 1252.
        EXPECT_EQ(decode(byte, "1252"), decode(byte, "UNICODE")) << code;
        EXPECT_EQ(decode(byte, "1252"), std::u16string(1, PdfEnc::winAnsiToUnicode[code])) << code;
    }
}

TEST(PdfEnc, ReverseMaps) {
    const PdfEnc::ReverseMap& win = PdfEnc::unicodeToWinAnsi();
    const PdfEnc::ReverseMap& pdf = PdfEnc::unicodeToPdfDoc();
    // Codes 0x80 to 0xA0 whose value is not U+FFFD: 33 - 5 and 33 - 1.
    EXPECT_EQ(win.size(), 28u);
    EXPECT_EQ(pdf.size(), 32u);
    EXPECT_EQ(PdfEnc::reverseCode(win, u'\u20AC'), 0x80);
    // U+00A0 has its own value as its WinAnsi code, yet it is in the map, because the mapped range
    // runs through 0xA0.
    EXPECT_EQ(PdfEnc::reverseCode(win, u'\u00A0'), 0xA0);
    EXPECT_EQ(PdfEnc::reverseCode(pdf, u'\u20AC'), 0xA0);
    EXPECT_EQ(PdfEnc::reverseCode(pdf, u'\u0141'), 0x95);
    // Going back through the forward table finds a wrong code for characters the single checks
    // above do not name.
    for (const auto& [value, code] : win)
        EXPECT_EQ(PdfEnc::winAnsiToUnicode[code], value);
    for (const auto& [value, code] : pdf)
        EXPECT_EQ(PdfEnc::pdfDocToUnicode[code], value);
    // A lookup that finds nothing adds nothing.
    EXPECT_EQ(PdfEnc::reverseCode(win, u'\uFFFD'), 0);
    // Code 0xA0 belongs to the euro in PDFDocEncoding, which leaves U+00A0 without a code.
    EXPECT_EQ(PdfEnc::reverseCode(pdf, u'\u00A0'), 0);
    EXPECT_EQ(win.size(), 28u);
    EXPECT_EQ(pdf.size(), 32u);
}

TEST(PdfEnc, ByteToStr) {
    struct Row {
        // A std::string keeps its length, so literals with the s suffix can carry a NUL; without
        // the suffix the text would end there.
        std::string bytes;
        const char* encoding;
        std::u16string text;
        const char* why;
    };
    // The literal with \xFF is split before the b because a hex escape takes in every hex digit
    // that follows, and b is one.
    const Row rows[] = {
        {"\xE9", "", u"\u00E9", "empty encoding: the byte's own value"},
        {"a\0b"s, "", u"a\0b"s, "empty encoding keeps NUL"},
        {"\x80\x81", "1252", u"\u20AC\uFFFD", "WinAnsi table"},
        {"a\0b"s, "1252", u"a\0b"s, "table forms keep NUL"},
        {"\x18\x9F\xA0", "PDF", u"\u0018\uFFFD\u20AC", "PDFDocEncoding table"},
        {"a\0b"s, "1250", u"a", "code page form stops at the first NUL"},
        {"\xA3\xB9", "1250", u"\u0141\u0105", "Central European code page"},
        {"\xC0", "1251", u"\u0410", "Cyrillic code page"},
        {"\x80\x81", "UNICODE", u"\u20AC\uFFFD", "not a number: the ANSI code page"},
        {"\x80\x8E", "MacRoman", u"\u00C4\u00E9", "MacRoman: the Mac Roman character set"},
        {"\x80\xDB", "10000", u"\u00C4\u20AC", "the Mac Roman code page by number"},
        {"\x80", "winansi", u"\u20AC", "names are case-sensitive: code page 0"},
        {"\xC3\xA9\xE2\x82\xAC", "65001", u"\u00E9\u20AC", "UTF-8"},
        {"a\xFF"
         "b",
         "65001", u"a\uFFFDb", "an invalid UTF-8 byte is replaced and the rest kept"},
        {"\xF0\x9F\x98\x80", "65001", u"\U0001F600", "UTF-8 to a surrogate pair"},
        {"A\0B\0"s, "1200", u"AB", "UTF-16LE"},
        {"\0A\0\0\0B"s, "1201", u"A", "UTF-16BE, stops at the NUL unit"},
        {"\x82\xA0", "932", u"\u3042", "a double-byte code page"},
        {"\x82", "932", u"\uFFFD", "a lead byte without its trail byte"},
        {"abc", "99999", u"", "an unknown code page gives nothing"},
        {"abc", "-1252", u"", "a negative code page is unknown"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(decode(r.bytes, r.encoding), r.text) << r.why;

    // A null pointer gives empty text even with a positive length, and so does a length of zero or
    // below.
    EXPECT_EQ(PdfEnc::byteToStr(nullptr, 3, ""), u"");
    EXPECT_EQ(PdfEnc::byteToStr("abc", 0, ""), u"");
    EXPECT_EQ(PdfEnc::byteToStr("abc", -1, "1252"), u"");
    // The length bounds the input, not the terminator: 2 of the 3 characters are converted.
    EXPECT_EQ(PdfEnc::byteToStr("abc", 2, "1250"), u"ab");
    // Code 0 of a code-page font: the conversion stops at once and gives nothing.
    EXPECT_EQ(PdfEnc::byteToStr("\0", 1, "1250"), u"");
}

// Output is replaced, except that symboltt appends and an empty text changes nothing. A code page
// conversion has room for two bytes per UTF-16 unit of the whole text, and one that does not fit
// leaves the output empty. In UTF-8 a lone U+20AC needs 3 bytes and has 2, so it fails; followed
// by "ab" it needs 5 and has 6, so it fits.
TEST(PdfEnc, StrToBytes) {
    struct Row {
        std::u16string text;
        const char* encoding;
        Bytes before;
        Bytes after;
        const char* why;
    };
    // Under symboltt U+F041 gives 0x41 and B gives 0x42, but U+0141 gives nothing, although its
    // low byte is 0x41 too. The UnicodeBig pair for U+1F600 is D83D DE00, written high byte first.
    const Row rows[] = {
        {u"A\u20AC\u0141", "1252", {9, 9, 9, 9}, {0x41, 0x80}, "U+0141 has no WinAnsi code"},
        {u"\u00A0\u20AC", "PDF", {}, {0xA0}, "no PDFDocEncoding code maps to U+00A0"},
        {u"\u00E9\u00AD\u007F", "PDF", {}, {0xE9, 0xAD, 0x7F}, "PDF codes of their own value"},
        {u"\0A"s, "1252", {}, {0x41}, "U+0000 vanishes in WinAnsi"},
        {u"\0A"s, "PDF", {}, {0x41}, "U+0000 vanishes in PDFDocEncoding"},
        {u"\u0081\u0178", "1252", {}, {0x9F}, "U+0081 is no WinAnsi character"},
        {u"\uF041B\u0141", "symboltt", {7}, {7, 0x41, 0x42}, "symboltt appends"},
        {u"AB", "UnicodeBig", {9}, {0xFE, 0xFF, 0, 0x41, 0, 0x42}, "FE FF and UTF-16BE"},
        {u"\U0001F600", "UnicodeBig", {}, {0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}, "pair kept"},
        {u"\u0141A\0"s, "", {9}, {0x41, 0x41, 0}, "empty encoding: low bytes"},
        {u"\u0141\u00E9", "1250", {9}, {0xA3, 0xE9}, "code page"},
        {u"\u20AC\u0141", "UNICODE", {}, {0x80, '?'}, "ANSI code page, default character"},
        {u"\u20AC", "Cp1257", {}, {0x80}, "not a number: the ANSI code page"},
        {u"\u00C4", "10000", {}, {0x80}, "Mac Roman by number"},
        {u"\u00E9", "65001", {}, {0xC3, 0xA9}, "UTF-8 within two bytes per character"},
        {u"\u20ACab", "65001", {}, {0xE2, 0x82, 0xAC, 'a', 'b'}, "the room is for the text"},
        {u"\u20AC", "65001", {9}, {}, "more than two bytes per character: nothing"},
        {u"A", "1201", {}, {0, 0x41}, "UTF-16BE code page"},
        {u"\u3042", "932", {}, {0x82, 0xA0}, "a double-byte code page"},
        {u"abc", "99999", {9}, {}, "unknown code page: the output is emptied"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(encode(r.text, r.encoding, r.before), r.after) << r.why;

    // An empty text leaves the output untouched, whatever the encoding.
    for (const char* encoding : {"", "1252", "PDF", "UnicodeBig", "symboltt", "1250", "99999"})
        EXPECT_EQ(encode(u"", encoding, {1, 2}), (Bytes{1, 2})) << encoding;
}

// One UTF-16 unit is converted at a time, so half of a surrogate pair can arrive alone. Unlike the
// string form, symboltt has no rule of its own here: U+F041 goes to code page 0 and comes back as
// a question mark.
TEST(PdfEnc, CharToBytes) {
    struct Row {
        char16_t c;
        const char* encoding;
        Bytes after;
        const char* why;
    };
    const Row rows[] = {
        {u'\u0141', "1252", {}, "no WinAnsi code: no byte"},
        {u'\u20AC', "1252", {0x80}, "WinAnsi"},
        {u'\u20AC', "PDF", {0xA0}, "PDFDocEncoding"},
        {u'\0', "PDF", {}, "code 0 gives no byte"},
        {u'\u0141', "", {0x41}, "empty encoding: the low byte"},
        {u'\0', "", {0}, "empty encoding: always exactly one byte"},
        {u'A', "UnicodeBig", {0xFE, 0xFF, 0, 0x41}, "FE FF, high byte, low byte"},
        {u'\uF041', "symboltt", {'?'}, "no symboltt rule: code page 0"},
        {u'\u0141', "1250", {0xA3}, "code page"},
        {u'\u20AC', "65001", {}, "three bytes do not fit in two"},
        {char16_t(0xD800), "65001", {}, "a lone surrogate gives U+FFFD, which does not fit"},
    };
    // Each row starts with {5, 5} in the output and none expects it back, so old content must go
    // even when the character gives no byte.
    for (const Row& r : rows)
        EXPECT_EQ(encodeChar(r.c, r.encoding, {5, 5}), r.after) << r.why;
}

TEST(PdfEnc, RoundTrips) {
    // Every byte but NUL survives the way through each table encoding and back.
    for (const char* encoding : {"", "1252", "PDF"}) {
        // Starts at 1 because U+0000 gives no byte in 1252 and PDF, so code 0 could not come back.
        for (unsigned code = 1; code < 256; ++code) {
            std::string byte(1, static_cast<char>(code));
            std::u16string text = decode(byte, encoding);
            // Undefined codes all decode to U+FFFD, which has no code to return to: five are
            // skipped for 1252, one for PDF and none for the empty encoding.
            if (text == u"\uFFFD")
                continue;
            EXPECT_EQ(encode(text, encoding), Bytes{static_cast<unsigned char>(code)})
                << encoding << " " << code;
        }
    }
}
