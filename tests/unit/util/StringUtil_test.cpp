/*
 * Pins the string helpers with small literal cases: UTF-8 to UTF-16 and back, byte widening and
 * narrowing, trimming, prefix and suffix tests, and splitting. Both UTF conversions return an
 * empty string for malformed input, so a caller can't tell that from empty input by the result
 * alone.
 */
#include "util/StringUtil.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(StringUtil, Utf8ToWide) {
    struct Row {
        std::string in;
        std::u16string out;
        const char* why;
    };
    // Malformed rows expect nothing at all, not a partial result or a replacement character. ED A0
    // 80 would decode to D800, a surrogate, and F5 would start a value above 10FFFF.
    const Row rows[] = {
        {"", u"", "empty"},
        {"abc", u"abc", "exactly three characters"},
        {"\xC3\xA9", u"\u00E9", "two bytes, one character"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", "a surrogate pair"},
        {"a\0b"s, u"a\0b"s, "an embedded NUL is a character"},
        {"\xC3", u"", "incomplete at the end"},
        {"\xC0\x80", u"", "overlong"},
        {"\xF5\x80\x80\x80", u"", "lead above F4"},
        {"\xED\xA0\x80", u"", "encoded surrogate"},
        {"\xED\x41\x80", u"", "bad continuation after ED"},
        {"\xF4\x41\x80\x80", u"", "bad continuation after F4"},
        {"ok\xFF", u"", "one bad byte spoils all"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(utf8ToWide(r.in), r.out) << r.why;
}

TEST(StringUtil, WideToUtf8) {
    EXPECT_EQ(wideToUtf8(u"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(wideToUtf8(u""), "");
    EXPECT_EQ(wideToUtf8(u"\U0001F600\u20AC"), "\xF0\x9F\x98\x80\xE2\x82\xAC");
    EXPECT_EQ(wideToUtf8(std::u16string(1, char16_t(0xD800))), "");
    // An unpaired surrogate discards the valid "ab" before it too.
    EXPECT_EQ(wideToUtf8(u"ab"s + char16_t(0xDC00)), "");
    // The worst case of three bytes per unit fits.
    std::u16string euros(1000, u'\u20AC');
    // A surrogate pair needs 4 bytes for two units, so 3 bytes per unit is the upper bound.
    EXPECT_EQ(wideToUtf8(euros).size(), 3000u);
    EXPECT_EQ(utf8ToWide(wideToUtf8(euros)), euros);
}

TEST(StringUtil, WidenAndNarrowBytes) {
    // The byte must widen as unsigned; sign extension would give FFE9.
    EXPECT_EQ(widenBytes("\xE9"), u"\u00E9");
    EXPECT_EQ(widenBytes("a\0\xFF"s), u"a\0\u00FF"s);
    // Narrowing keeps the low byte: 20AC becomes AC, and 0141 becomes 41, the letter A.
    EXPECT_EQ(narrowBytes(u"\u20AC"), "\xAC");
    EXPECT_EQ(narrowBytes(u"A\u0141"), "A\x41");
}

TEST(StringUtil, TrimStartsEndsSplit) {
    // The second argument is a set of characters, stripped from both ends; inner spaces stay.
    EXPECT_EQ(strTrim(" 12 ", " "), "12");
    EXPECT_EQ(strTrim("   ", " "), "");
    EXPECT_EQ(strTrim("", " "), "");
    EXPECT_EQ(strTrim("\t x y\r\n", " \t\r\n"), "x y");
    EXPECT_EQ(strTrim("abc", ""), "abc");

    EXPECT_TRUE(strEndsWith("abc", "bc"));
    EXPECT_TRUE(strEndsWith("abc", "abc"));
    EXPECT_TRUE(strEndsWith("abc", ""));
    // A suffix longer than the text must give false, without the length difference wrapping
    // around.
    EXPECT_FALSE(strEndsWith("abc", "xabc"));
    EXPECT_FALSE(strEndsWith("abcbc", "cb"));
    EXPECT_TRUE(strEndsWith("file.TIF", std::string(".TIF")));

    EXPECT_TRUE(strStartsWith("D:2024", "D:"));
    EXPECT_FALSE(strStartsWith("xD:", "D:"));
    EXPECT_TRUE(strStartsWith("x", ""));
    EXPECT_FALSE(strStartsWith("D", "D:"));

    // strSplit appends to the vector, hence the surviving "kept" and the clear() calls between
    // cases. Empty pieces are dropped, and each character of the second argument separates on its
    // own.
    std::vector<std::string> out = {"kept"};
    strSplit(",a,,b,", ",", out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "a", "b"}));
    out.clear();
    strSplit("a b\tc", " \t", out);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c"}));
    out.clear();
    strSplit(",,,", ",", out);
    EXPECT_TRUE(out.empty());
    strSplit("whole", ",", out);
    EXPECT_EQ(out, std::vector<std::string>{"whole"});
}
