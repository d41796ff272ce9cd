/*
 * Drives the conversions between UTF-8, UTF-16 and UTF-32 with short sequences and checks the
 * result code, the text written and where each side stopped. The converters receive the addresses
 * of the source and target pointers and advance them, so lengths come from pointer differences.
 * The flags decide how surrogates are handled: strict conversion reports them as illegal, while
 * lenient conversion encodes or copies them, or puts U+FFFD when going from UTF-32 to UTF-16.
 */
#include "util/ConvertUtf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct U8To16 {
    ConversionResult result;
    std::u16string out;
    // Counted in source bytes, so a stop inside a character can be told from a stop at its start.
    size_t consumed;
};

// The room is counted in UTF-16 units and becomes the target's end pointer, so a small value
// forces targetExhausted. Afterwards the string is shortened to the units really written.
U8To16 utf8To16(const Bytes& in, size_t room, ConversionFlags flags) {
    std::u16string out(room, u'\0');
    const unsigned char* src = in.data();
    char16_t* dst = out.data();
    ConversionResult r = convertUtf8ToUtf16(&src, in.data() + in.size(), &dst, dst + room, flags);
    out.resize(static_cast<size_t>(dst - out.data()));
    return {r, out, static_cast<size_t>(src - in.data())};
}

} // namespace

TEST(ConvertUtf, Utf8LegalityIsStrict) {
    struct Row {
        Bytes bytes;
        bool legal;
        const char* why;
    };
    // The refused forms follow from decoding: E0 9F 80 would be U+07C0, which fits in two bytes,
    // ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be 0x110000, one past the last
    // code point.
    const Row rows[] = {
        {{0x41}, true, "ASCII"},
        {{0xC3, 0xA9}, true, "U+00E9"},
        {{0xE2, 0x82, 0xAC}, true, "U+20AC"},
        {{0xF0, 0x9F, 0x98, 0x80}, true, "U+1F600"},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true, "U+10FFFF"},
        {{0x80}, false, "continuation byte as lead"},
        {{0xC0, 0x80}, false, "overlong two-byte form"},
        {{0xC1, 0xBF}, false, "overlong two-byte form"},
        {{0xE0, 0x9F, 0x80}, false, "overlong three-byte form"},
        {{0xED, 0xA0, 0x80}, false, "encoded surrogate"},
        {{0xED, 0x41, 0x80}, false, "second byte not a continuation"},
        {{0xF4, 0x41, 0x80, 0x80}, false, "second byte not a continuation"},
        {{0xF0, 0x8F, 0x80, 0x80}, false, "overlong four-byte form"},
        {{0xF4, 0x90, 0x80, 0x80}, false, "above U+10FFFF"},
        {{0xF5, 0x80, 0x80, 0x80}, false, "lead above F4"},
        {{0xE2, 0x82, 0x41}, false, "third byte not a continuation"},
        {{0xE2, 0xC2, 0xAC}, false, "continuation above BF"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(isLegalUtf8(r.bytes.data(), static_cast<int>(r.bytes.size())), r.legal) << r.why;
        // This function gets an end pointer instead of a length, so it must tell from the bytes
        // how long the character is. Both functions have to agree on each row.
        EXPECT_EQ(isLegalUtf8Sequence(r.bytes.data(), r.bytes.data() + r.bytes.size()), r.legal)
            << r.why;
    }
    const Bytes two = {0xC3, 0xA9};
    EXPECT_FALSE(isLegalUtf8Sequence(two.data(), two.data() + 1)); // incomplete before end
    // The bytes form a valid character, so the length alone, outside 1 to 4, is the reason for
    // these two refusals.
    EXPECT_FALSE(isLegalUtf8(two.data(), 0));
    EXPECT_FALSE(isLegalUtf8(two.data(), 5));
}

TEST(ConvertUtf, Utf8ToUtf16ResultsAndStopPositions) {
    // One, two and four bytes give the 7 consumed; the output is four units, as the last character
    // takes a surrogate pair.
    U8To16 ok = utf8To16({'a', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}, 8, strictConversion);
    EXPECT_EQ(ok.result, conversionOK);
    EXPECT_EQ(ok.out, std::u16string(u"a\u00E9\U0001F600"));
    EXPECT_EQ(ok.consumed, 7u);

    U8To16 cut = utf8To16({'a', 0xC3}, 8, strictConversion);
    EXPECT_EQ(cut.result, sourceExhausted);
    EXPECT_EQ(cut.out, u"a");
    EXPECT_EQ(cut.consumed, 1u); // left on the incomplete sequence

    U8To16 bad = utf8To16({'a', 0xC0, 0x80, 'b'}, 8, strictConversion);
    EXPECT_EQ(bad.result, sourceIllegal);
    // The source stays on the illegal sequence, so the 'b' behind it is not reached.
    EXPECT_EQ(bad.consumed, 1u);

    // No room for the pair: the source steps back to the start of the character.
    U8To16 full = utf8To16({'a', 0xF0, 0x9F, 0x98, 0x80}, 2, strictConversion);
    // After 'a' one unit is left and the pair needs two; half a pair must not be written.
    EXPECT_EQ(full.result, targetExhausted);
    EXPECT_EQ(full.out, u"a");
    EXPECT_EQ(full.consumed, 1u);
}

TEST(ConvertUtf, Utf16ToUtf8Surrogates) {
    // Returns the result code and the number of UTF-16 units consumed. The output is filled anew
    // on each call, so one vector can serve all the cases.
    auto run = [](const std::u16string& in, ConversionFlags flags, size_t room,
                  Bytes& out) -> std::pair<ConversionResult, size_t> {
        out.assign(room, 0);
        const char16_t* src = in.data();
        unsigned char* dst = out.data();
        ConversionResult r =
            convertUtf16ToUtf8(&src, in.data() + in.size(), &dst, out.data() + room, flags);
        out.resize(static_cast<size_t>(dst - out.data()));
        return {r, static_cast<size_t>(src - in.data())};
    };
    Bytes out;
    auto r = run(u"\U0001F600", strictConversion, 8, out);
    EXPECT_EQ(r.first, conversionOK);
    EXPECT_EQ(out, (Bytes{0xF0, 0x9F, 0x98, 0x80}));

    const std::u16string loneHigh = {u'a', char16_t(0xD800), u'b'};
    r = run(loneHigh, strictConversion, 8, out);
    EXPECT_EQ(r.first, sourceIllegal);
    EXPECT_EQ(r.second, 1u);
    r = run(loneHigh, lenientConversion, 8, out);
    EXPECT_EQ(r.first, conversionOK);
    EXPECT_EQ(out, (Bytes{'a', 0xED, 0xA0, 0x80, 'b'})); // the unit encoded as it is

    const std::u16string highAtEnd = {u'a', char16_t(0xDBFF)};
    r = run(highAtEnd, lenientConversion, 8, out);
    // Even lenient conversion stops here: a high surrogate in last place may be the first half of
    // a pair whose second half has not arrived, so the source is left on it.
    EXPECT_EQ(r.first, sourceExhausted);
    EXPECT_EQ(r.second, 1u);

    const std::u16string loneLow = {char16_t(0xDC00)};
    EXPECT_EQ(run(loneLow, strictConversion, 8, out).first, sourceIllegal);

    r = run(u"a\u20AC", strictConversion, 3, out); // the euro needs three bytes
    EXPECT_EQ(r.first, targetExhausted);
    EXPECT_EQ(r.second, 1u);
    EXPECT_EQ(out, Bytes{'a'});
}

TEST(ConvertUtf, Utf32ToUtf16Table) {
    struct Row {
        char32_t in;
        ConversionFlags flags;
        ConversionResult result;
        std::u16string out;
    };
    const Row rows[] = {
        {0x41, strictConversion, conversionOK, u"A"},
        {0x1F600, strictConversion, conversionOK, u"\U0001F600"},
        {0xD800, lenientConversion, conversionOK, u"\uFFFD"},
        {0x110000, lenientConversion, conversionOK, u"\uFFFD"},
        {0xD800, strictConversion, sourceIllegal, u""},
        {0x110000, strictConversion, sourceIllegal, u""},
    };
    for (const Row& r : rows) {
        char16_t buf[4];
        // The single value is treated as an array of one, with its end one past it.
        const char32_t* src = &r.in;
        char16_t* dst = buf;
        EXPECT_EQ(convertUtf32ToUtf16(&src, &r.in + 1, &dst, buf + 4, r.flags), r.result)
            << std::hex << static_cast<uint32_t>(r.in);
        EXPECT_EQ(std::u16string(buf, dst), r.out) << std::hex << static_cast<uint32_t>(r.in);
    }
    // Strict, above U+10FFFF: nothing is written for it and the conversion goes on.
    const char32_t seq[] = {0x110000, 0x42};
    char16_t buf[4];
    const char32_t* src = seq;
    char16_t* dst = buf;
    // The result reports an illegal character although the source was read to its end, so it does
    // not mark the place of the stop here.
    EXPECT_EQ(convertUtf32ToUtf16(&src, seq + 2, &dst, buf + 4, strictConversion), sourceIllegal);
    EXPECT_EQ(std::u16string(buf, dst), u"B");
}

TEST(ConvertUtf, Utf32ToUtf8AndBack) {
    const char32_t seq[] = {0x41, 0xE9, 0x20AC, 0x1F600, 0x110000, 0x42};
    unsigned char buf[32];
    const char32_t* src = seq;
    unsigned char* dst = buf;
    // Above U+10FFFF becomes U+FFFD with result 3, and the conversion goes on.
    EXPECT_EQ(convertUtf32ToUtf8(&src, seq + 6, &dst, buf + sizeof buf, strictConversion),
              sourceIllegal);
    EXPECT_EQ(Bytes(buf, dst), (Bytes{0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80,
                                      0xEF, 0xBF, 0xBD, 0x42}));

    const char32_t sur = 0xDFFF;
    src = &sur;
    dst = buf;
    EXPECT_EQ(convertUtf32ToUtf8(&src, &sur + 1, &dst, buf + 8, strictConversion), sourceIllegal);
    EXPECT_EQ(dst, buf);
    // The source pointer is not set again: the strict call left it on the surrogate, and this call
    // converts that same character.
    EXPECT_EQ(convertUtf32ToUtf8(&src, &sur + 1, &dst, buf + 8, lenientConversion), conversionOK);
    EXPECT_EQ(Bytes(buf, dst), (Bytes{0xED, 0xBF, 0xBF}));

    const Bytes in = {'a', 0xF0, 0x9F, 0x98, 0x80, 0xED, 0xA0, 0x80};
    char32_t out[8];
    const unsigned char* s8 = in.data();
    char32_t* d32 = out;
    EXPECT_EQ(convertUtf8ToUtf32(&s8, in.data() + in.size(), &d32, out + 8, strictConversion),
              sourceIllegal);
    EXPECT_EQ(std::u32string(out, d32), U"a\U0001F600");
    // One byte for 'a' and four for the emoji; the encoded surrogate after them is not consumed.
    EXPECT_EQ(s8 - in.data(), 5);

    const std::u16string pair = u"x\U0001F600";
    const char16_t* s16 = pair.data();
    d32 = out;
    EXPECT_EQ(convertUtf16ToUtf32(&s16, pair.data() + pair.size(), &d32, out + 8, strictConversion),
              conversionOK);
    EXPECT_EQ(std::u32string(out, d32), U"x\U0001F600");
    const std::u16string lone = {char16_t(0xDC01)};
    s16 = lone.data();
    d32 = out;
    EXPECT_EQ(convertUtf16ToUtf32(&s16, lone.data() + 1, &d32, out + 8, lenientConversion),
              conversionOK);
    EXPECT_EQ(out[0], char32_t(0xDC01)); // copied as it is
}
