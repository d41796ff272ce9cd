/*
 * Checks conversion between bytes in a numbered code page and UTF-16 text, in both directions.
 * Malformed or inexpressible input still succeeds, with a replacement character in its place,
 * while an unknown code page returns false and leaves empty output. Outputs start as "stale" in
 * many tests, which shows that old content is replaced and not appended to.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Bytes in a code page and the text they convert to.
struct TextRow {
    int32_t codePage;
    std::string bytes;
    std::u16string text;
    const char* why;
};

} // namespace

TEST(CodePage, IconvNames) {
    // Code page 0 gives the same converter as 1252.
    EXPECT_EQ(CodePage::iconvName(0), "CP1252");
    EXPECT_EQ(CodePage::iconvName(1252), "CP1252");
    EXPECT_EQ(CodePage::iconvName(1250), "CP1250");
    EXPECT_EQ(CodePage::iconvName(65001), "UTF-8");
    EXPECT_EQ(CodePage::iconvName(1200), "UTF-16LE");
    EXPECT_EQ(CodePage::iconvName(1201), "UTF-16BE");
    EXPECT_EQ(CodePage::iconvName(10000), "MACINTOSH");
}

TEST(CodePage, RefusedAndIncompleteInput) {
    // Each byte of the encoded surrogate ED A0 80 gives its own U+FFFD, while a sequence cut at
    // the end gives one. The literal after \xFF is split because the following b would be read as
    // another hex digit.
    const TextRow rows[] = {
        {1252, "\x81\x8D\x8F\x90\x9D", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", "undefined in 1252"},
        {1252, "a\0b"s, u"a\0b"s, "NUL is converted like any byte"},
        {65001,
         "a\xFF"
         "b\xC3",
         u"a\uFFFDb\uFFFD", "a bad byte, then a sequence cut at the end"},
        {65001, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "an encoded surrogate"},
        {1200,
         "A\0\0\xD8"s
         "B\0"s,
         u"A\uFFFDB", "a lone surrogate costs one unit"},
        {1201, "\0A\0"s, u"A\uFFFD", "an odd last byte"},
        {932, "\x82\xA0\x82", u"\u3042\uFFFD", "a lead byte at the end"},
    };
    for (const TextRow& r : rows) {
        std::u16string out = u"stale";
        EXPECT_TRUE(CodePage::toWide(r.codePage, r.bytes, out)) << r.why;
        EXPECT_EQ(out, r.text) << r.why;
    }
}

TEST(CodePage, CStringEndsAtTheFirstNulCharacter) {
    // The end is judged in whole characters. In UTF-16LE the bytes 41 00 00 01 contain two zeros
    // side by side, yet they are A and U+0100; only 00 00 on a unit boundary ends the text.
    const TextRow rows[] = {
        {0, "a\0b"s, u"a", "the ANSI code page"},
        {1200, "A\0\0\x01\0\0B\0"s, u"A\u0100", "a NUL character, not a NUL byte"},
        {65001, "\0abc"s, u"", "NUL first"},
        {1252, "abc", u"abc", "no NUL"},
    };
    for (const TextRow& r : rows) {
        std::u16string out = u"stale";
        EXPECT_TRUE(CodePage::toWideCString(r.codePage, r.bytes, out)) << r.why;
        EXPECT_EQ(out, r.text) << r.why;
    }
    std::u16string out = u"stale";
    EXPECT_FALSE(CodePage::toWideCString(99999, "abc", out));
    EXPECT_EQ(out, u"");
}

TEST(CodePage, DefaultCharacter) {
    struct Row {
        int32_t codePage;
        std::u16string text;
        std::string bytes;
        const char* why;
    };
    const Row rows[] = {
        {1252, u"a\u0141b", "a?b", "a character 1252 lacks"},
        {1252, u"\u0081", "?", "undefined in 1252 both ways"},
        {1252, u"\U0001F600x", "?x", "a surrogate pair is one character"},
        {1252, u"x"s + char16_t(0xDC00) + u"y", "x?y", "a lone low surrogate"},
        {1252, u"x"s + char16_t(0xD800), "x?", "a high surrogate at the end"},
        {65001, u"x"s + char16_t(0xD800) + u"y", "x\xEF\xBF\xBDy", "U+FFFD in UTF-8"},
        {1200, std::u16string(1, char16_t(0xDC00)), "\xFD\xFF", "U+FFFD in UTF-16LE"},
        {1201, u"A", "\0A"s, "UTF-16BE"},
        {932, u"\u3042\u0141", "\x82\xA0?", "a double-byte code page"},
    };
    for (const Row& r : rows) {
        std::string out = "stale";
        EXPECT_TRUE(CodePage::fromWide(r.codePage, r.text, out)) << r.why;
        EXPECT_EQ(out, r.bytes) << r.why;
    }
}

TEST(CodePage, UnknownCodePage) {
    std::u16string wide = u"stale";
    std::string bytes = "stale";
    EXPECT_FALSE(CodePage::toWide(99999, "abc", wide));
    EXPECT_FALSE(CodePage::fromWide(-1, u"abc", bytes));
    EXPECT_EQ(wide, u"");
    EXPECT_EQ(bytes, "");
    // Asked again, from the cache.
    EXPECT_FALSE(CodePage::toWide(99999, "abc", wide));
}

TEST(CodePage, LongTextAndReusedDescriptors) {
    // Far more than one output buffer of iconv, in both directions.
    std::string bytes(100000, '\xE9');
    std::u16string wide;
    ASSERT_TRUE(CodePage::toWide(1252, bytes, wide));
    EXPECT_EQ(wide, std::u16string(100000, u'\u00E9'));
    std::string back;
    ASSERT_TRUE(CodePage::fromWide(1252, wide, back));
    EXPECT_EQ(back, bytes);

    std::u16string euros(50000, u'\u20AC');
    ASSERT_TRUE(CodePage::fromWide(65001, euros, back));
    // The euro sign takes three bytes in UTF-8, so 50000 of them give 150000.
    EXPECT_EQ(back.size(), 150000u);

    // A conversion cut inside a sequence leaves nothing behind for the next one.
    ASSERT_TRUE(CodePage::toWide(932, "\x82", wide));
    ASSERT_TRUE(CodePage::toWide(932, "A", wide));
    EXPECT_EQ(wide, u"A");
    // E2 82 AC together would be a euro sign. Split over two calls it must not be joined again:
    // the second call sees AC alone, a bad byte.
    ASSERT_TRUE(CodePage::toWide(65001, "\xE2\x82", wide));
    ASSERT_TRUE(CodePage::toWide(65001, "\xAC", wide));
    EXPECT_EQ(wide, u"\uFFFD");
}
