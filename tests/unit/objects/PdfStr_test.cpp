/*
 * Checks PDF strings: escaping for the literal form, the hex form, and conversion between stored
 * bytes and UTF-16 text. A string keeps its raw bytes as the value, and writing wraps them in
 * parentheses with escapes or in angle brackets as hex digits. The encoding name decides how
 * toWString reads the bytes, either as big-endian UTF-16 after a mark or as Windows-1252. A text
 * set separately takes precedence over the value when writing.
 */
#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfStr.h"

#include "WriteText.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(PdfStr, LiteralEscaping) {
    struct Row {
        std::string bytes;
        std::string written;
        const char* why;
    };
    // Both columns are std::string because a NUL is legal content and would cut a C string short.
    // Escaping every parenthesis, paired or not, means the writer need not check that they
    // balance.
    const Row rows[] = {
        {"", "()", "empty"},
        {"a(b)\\", "(a\\(b\\)\\\\)", "parentheses and backslash"},
        {"\r\n\t\b\f", "(\\r\\n\\t\\b\\f)", "line ends and control escapes"},
        {"\0\xFF\x01\x0B\x1F"s, "(\0\xFF\x01\x0B\x1F)"s, "other bytes unchanged"},
        {"((", "(\\(\\()", "unbalanced parentheses stay valid"},
    };
    for (const Row& r : rows) {
        PdfStr s(r.bytes);
        EXPECT_EQ(writeText(s), r.written) << r.why;
        EXPECT_EQ(PdfStr::escapeLiteral(r.bytes), r.written) << r.why;
        EXPECT_EQ(s.getKind(), 2);
    }
}

TEST(PdfStr, HexForm) {
    PdfStr empty;
    empty.setHex(true);
    EXPECT_TRUE(empty.isHex());
    EXPECT_EQ(writeText(empty), "<>");
    PdfStr s("\x00\xAB"s);
    s.setHex(true);
    EXPECT_EQ(writeText(s), "<00ab>");
    std::string out = "x";
    PdfStr::appendHex(out, 0x0F);
    // Each byte always gives two digits and is appended, so 0x0F keeps its leading zero; dropping
    // it would shift the digits that follow.
    PdfStr::appendHex(out, 0xF0);
    EXPECT_EQ(out, "x0ff0");
}

TEST(PdfStr, UnicodeText) {
    PdfStr ab(u"Ab", PdfNames::encodingUnicode);
    EXPECT_EQ(ab.getValue(), "\xFE\xFF\x00\x41\x00\x62"s);
    EXPECT_EQ(writeText(ab), "(\xFE\xFF\x00\x41\x00\x62)"s);
    PdfStr paren(u"(", PdfNames::encodingUnicode);
    // Escaping runs over the encoded bytes, not the characters: "(" is 00 28, and the backslash
    // goes between the two, before the 28.
    EXPECT_EQ(writeText(paren), "(\xFE\xFF\x00\\()"s);
    EXPECT_EQ(ab.toWString(), u"Ab");
    PdfStr high(u"\u20AC\U0001F600", PdfNames::encodingUnicode);
    // U+1F600 lies beyond 16 bits and is stored as the surrogate pair D83D DE00, high byte first.
    EXPECT_EQ(high.getValue(), "\xFE\xFF\x20\xAC\xD8\x3D\xDE\x00"s);
    EXPECT_EQ(high.toWString(), u"\u20AC\U0001F600");
}

namespace {
// A "UnicodeBig" string holding exactly the given bytes, as a file may carry them.
struct RawUnicodeStr : PdfStr {
    // The base constructor is called for its encoding name only; the value it builds is then
    // overwritten, which allows malformed bytes that encoding real text would not produce.
    explicit RawUnicodeStr(const std::string& bytes) : PdfStr(u"", PdfNames::encodingUnicode) {
        value = bytes;
    }
};
} // namespace

TEST(PdfStr, ToWStringFromBytes) {
    struct Row {
        std::string value;
        std::u16string text;
    };
    // Short input must not be read past its end: a lone FE or an empty value gives empty text, and
    // the single byte 41 after the mark becomes 0x4100.
    const Row rows[] = {
        {"\xFE\xFF\x00\xE9"s, u"\u00E9"},
        {"\xFE\xFF\x00\x41\x00\x00\x00\x42"s, u"A"}, // ends before the first 0 unit
        {"\xFE\xFF\x41"s, u"\u4100"},                // an odd last byte is the high half
        {"\xFE\xFF\xD8\x3D\xDE\x00"s, u"\U0001F600"},
        {"\xFE\xFF"s, u""},
        {"\xFE"s, u""},
        {""s, u""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(RawUnicodeStr(r.value).toWString(), r.text);
}

TEST(PdfStr, ToWStringThroughTheAnsiCodePage) {
    // Any encoding but "UnicodeBig" reads the bytes as Windows-1252 text up to a NUL.
    struct Row {
        std::string value;
        std::u16string text;
        const char* why;
    };
    // Codes 80 to 9F need a table, as 0x80 is the euro sign U+20AC there; a code with no
    // character, such as 0x81, becomes U+FFFD.
    const Row rows[] = {
        {"caf\xE9", u"caf\u00E9", "Latin-1 range"},
        {"\x80\x8C\x9F", u"\u20AC\u0152\u0178", "where 1252 differs from Latin-1"},
        {"a\x81z", u"a\uFFFDz", "an undefined code"},
        {"ab\0cd"s, u"ab", "ends before the first NUL"},
        {"", u"", "empty"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PdfStr(r.value).toWString(), r.text) << r.why;
    // Text stored as FE FF and UTF-16BE under another encoding name reads as bytes too.
    EXPECT_EQ(PdfStr(u"A", PdfNames::encodingNone).toWString(), u"\u00FE\u00FF");
}

TEST(PdfStr, TextOverridesValue) {
    PdfStr s("value");
    // With no text set, getText falls back to the value. Once set, the text is what gets written,
    // while getValue still returns the original bytes.
    EXPECT_EQ(s.getText(), "value");
    EXPECT_EQ(s.toString(), ""); // the diagnostic text is the (empty) stored text
    s.setText("over");
    EXPECT_EQ(s.getText(), "over");
    EXPECT_EQ(writeText(s), "(over)");
    EXPECT_EQ(s.getValue(), "value");
}

TEST(PdfStr, EngineWithoutHandlerWritesPlainBytes) {
    PdfEngine engine;
    PdfStr s("a)b");
    std::string out;
    s.write(&out, &engine);
    EXPECT_EQ(out, "(a\\)b)");
    // A null output has to be accepted with an engine present too, and the clone below shows that
    // the string is unchanged by it.
    s.write(nullptr, &engine);
    std::unique_ptr<PdfElem> c = s.clone();
    EXPECT_EQ(writeText(*c), "(a\\)b)");
}
