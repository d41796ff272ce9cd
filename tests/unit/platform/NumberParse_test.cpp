/*
 * Checks parseDouble, parseInt and parseHex against tables of texts; for hex within the 32-bit
 * range, the C library's sscanf supplies the expected answers. The decimal and integer tests run
 * under the locales in kNumberTestLocales, which the fixture sets up before the body starts,
 * because a number must read the same whatever decimal sign the locale uses. The hex test runs
 * once, without the fixture.
 */
#include "platform/NumberParse.h"

#include "LocaleGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

class NumberParseInLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        guard = std::make_unique<LocaleGuard>(GetParam());
        // Skipping in SetUp keeps the test body from running, so a machine without the locale
        // reports a skip, not a failure.
        if (!guard->ok())
            GTEST_SKIP() << "locale " << GetParam() << " is not available";
    }
    std::unique_ptr<LocaleGuard> guard;
};

} // namespace

TEST_P(NumberParseInLocale, ParseDoubleHasAtofSemantics) {
    struct Row {
        const char* text;
        double value;
    };
    const Row rows[] = {
        {"1.5", 1.5},           // a decimal-comma locale must not stop at the point
        {"  \t\n-2.25", -2.25}, // leading white space and sign
        {"+3", 3.0},
        {"12abc", 12.0}, // longest valid prefix
        {"1,5", 1.0},    // a comma is never a decimal separator here
        {".5", 0.5},
        {"1e3", 1000.0},
        {"", 0.0},
        {"abc", 0.0},
        {"- 1", 0.0},
        {"612.", 612.0},
    };
    // The expected values are exact in binary, so plain equality needs no tolerance.
    for (const Row& r : rows)
        EXPECT_EQ(parseDouble(r.text), r.value) << '"' << r.text << '"';
    EXPECT_EQ(parseDouble(nullptr), 0.0);
}

TEST_P(NumberParseInLocale, ParseIntHasAtoiSemanticsAndClamps) {
    struct Row {
        const char* text;
        int32_t value;
    };
    const Row rows[] = {
        {"0", 0},
        {"  -17", -17},
        {"+42xyz", 42},
        {"12.9", 12},
        {"", 0},
        {"x1", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647}, // clamps instead of wrapping
        {"-2147483649", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
        {"-99999999999999999999999", -2147483647 - 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(parseInt(r.text), r.value) << '"' << r.text << '"';
    EXPECT_EQ(parseInt(nullptr), 0);
}

TEST(NumberParse, ParseHexReadsWhatScanfReads) {
    // Within the 32-bit range the value and the "found" answer are those of "%x".
    const char* const texts[] = {"0020",     "  \t\n41", "0041 0301", "+1f",   "-1",
                                 "0x41",     "0X1a",     "0xg",       "ffff",  "FFFF",
                                 "7fffffff", "",         "zz",        ";0041", "-"};
    for (const char* text : texts) {
        unsigned expected = 0;
        // sscanf returns 0 for a mismatch such as "zz" and EOF for "", so only 1 means found. "-1"
        // gives 0xffffffff, which the cast below turns into -1.
        bool expectedFound = std::sscanf(text, "%x", &expected) == 1;
        // Starts as true so that a parser which leaves the flag alone fails on texts without
        // digits.
        bool found = true;
        int32_t value = parseHex(text, &found);
        EXPECT_EQ(found, expectedFound) << '"' << text << '"';
        EXPECT_EQ(value, expectedFound ? static_cast<int32_t>(expected) : 0) << '"' << text << '"';
    }
    // Outside it, clamped instead of wrapped.
    EXPECT_EQ(parseHex("80000000"), 2147483647);
    EXPECT_EQ(parseHex("FFFFFFFFFFFFFFFFFFFF"), 2147483647);
    EXPECT_EQ(parseHex("-80000001"), -2147483647 - 1);
    EXPECT_EQ(parseHex(nullptr), 0);
}

// Google Test allows only letters, digits and underscores in test names, hence a name function for
// the locales.
INSTANTIATE_TEST_SUITE_P(Locales, NumberParseInLocale, ::testing::ValuesIn(kNumberTestLocales),
                         localeTestName<::testing::TestParamInfo<const char*>>);
