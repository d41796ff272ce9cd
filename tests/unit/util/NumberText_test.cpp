/*
 * Checks the conversion of doubles and integers to text, and the clamping of doubles to 32-bit
 * integers. The text tests run once for each locale in a shared list, because the output must use
 * '.' even where the C library writes a comma. Fixed examples cover signs, rounding and values
 * that are not finite, and a random sample is compared with snprintf through referenceText().
 */
#include "util/NumberText.h"

#include "LocaleGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace {

class NumberTextInLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        guard = std::make_unique<LocaleGuard>(GetParam());
        // A locale missing on the machine skips the test instead of failing it.
        if (!guard->ok())
            GTEST_SKIP() << "locale " << GetParam() << " is not available";
        if (std::strcmp(GetParam(), "C") != 0) { // the point of the test: a decimal comma
            ASSERT_STREQ(std::localeconv()->decimal_point, ",");
        }
    }
    // Held by the fixture, which the framework creates anew for each test, so the guard lives
    // through the whole test body.
    std::unique_ptr<LocaleGuard> guard;
};

// C's "%#.20f" with the trailing zeros removed as formatDouble does, read with a '.'
// whatever the locale's decimal separator.
std::string referenceText(double v) {
    // The longest finite value needs a sign, 309 digits, the separator, 20 decimals and the
    // terminator, 332 characters in all.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%#.20f", v);
    std::string s(buf);
    std::replace(s.begin(), s.end(), ',', '.');
    // The loop ends at the point at the latest, so zeros of the whole part survive: 100 becomes
    // "100." and not "1".
    while (s.size() > 2 && s.back() == '0')
        s.pop_back();
    return s;
}

} // namespace

TEST_P(NumberTextInLocale, DoubleToStringExamples) {
    struct Row {
        double value;
        const char* text;
    };
    // Values are rounded to 20 decimals, which is why 0.1 shows the digits of its binary form and
    // 1e-30 becomes zero. Infinities and NaN give a plain "0" without a point.
    const Row rows[] = {
        {0.5, "0.5"},
        {612, "612."},
        {1, "1."},
        {0, "0."},
        {-0.25, "-0.25"},
        {1e-30, "0."},
        {-1e-30, "-0."}, // the C library keeps the sign
        {-0.0, "-0."},
        {0.1, "0.10000000000000000555"},
        {99999999999999.5, "99999999999999.5"}, // just below the supported limit
        {-9999999999999.75, "-9999999999999.75"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
        {std::nan(""), "0"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(doubleToString(r.value), r.text) << r.value;
}

TEST_P(NumberTextInLocale, OutOfRangeValuesStillGiveCorrectText) {
    // The historical fixed buffer cannot hold these; the text must still be right.
    for (double v : {1e14, -1e13, 1e20, -3.5e100, std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::lowest()})
        EXPECT_EQ(doubleToString(v), referenceText(v)) << v;
    EXPECT_EQ(doubleToString(1e14), "100000000000000.");
    // 309 digits and the point.
    EXPECT_EQ(doubleToString(std::numeric_limits<double>::max()).size(), 310u);
    std::string out;
    appendDouble(out, std::numeric_limits<double>::lowest());
    appendDouble(out, std::nan(""));
    EXPECT_EQ(out, referenceText(std::numeric_limits<double>::lowest()) + "0");
}

TEST_P(NumberTextInLocale, DoubleToStringAgreesWithPrintfOnRandomSample) {
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 13);
    std::uniform_real_distribution<double> page(-2000.0, 2000.0);
    int mismatches = 0;
    // Stops after about ten mismatches, so a broken conversion does not flood the log.
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        // A third of the values lie between -2000 and 2000; the others spread over powers of ten
        // from -40 to 13, including many that round to zero at 20 decimals.
        double v = (i % 3 == 0) ? page(rng) : mantissa(rng) * std::pow(10.0, exponent(rng));
        if (i % 7 == 0)
            v = std::round(v * 100.0) / 100.0; // typical two-decimal geometry
        std::string got = doubleToString(v);
        std::string want = referenceText(v);
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << "value " << v << ": got " << got << ", printf gives " << want;
        }
        // The content builder's form appends the same text.
        std::string appended = "x";
        appendDouble(appended, v);
        if (appended != "x" + want) {
            ++mismatches;
            ADD_FAILURE() << "value " << v << ": appended " << appended << ", printf gives "
                          << want;
        }
    }
}

// The point stays even with no decimals, and trailing zeros go at any precision: 10 with three
// decimals is "10.000" before trimming.
TEST_P(NumberTextInLocale, FormatDoubleOtherPrecisions) {
    EXPECT_EQ(formatDouble(2.5, 0), "2."); // round half to even, as printf
    EXPECT_EQ(formatDouble(3.5, 0), "4.");
    EXPECT_EQ(formatDouble(100, 0), "100.");
    EXPECT_EQ(formatDouble(1.25, 1), "1.2");
    EXPECT_EQ(formatDouble(0.125, 5), "0.125");
    EXPECT_EQ(formatDouble(10, 3), "10.");
}

TEST_P(NumberTextInLocale, IntToString) {
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(intToString(-5), "-5");
    EXPECT_EQ(intToString(2147483647), "2147483647");
    // The smallest int has no positive counterpart in 32 bits, so a conversion that simply negates
    // its input would overflow here.
    EXPECT_EQ(intToString(-2147483647 - 1), "-2147483648");
    std::string out = "J";
    appendInt(out, -2147483647 - 1);
    appendInt(out, 7);
    EXPECT_EQ(out, "J-21474836487");
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberTextInLocale, ::testing::ValuesIn(kNumberTestLocales),
                         localeTestName<::testing::TestParamInfo<const char*>>);

// Fractions are dropped towards zero, so -300.9 gives -300. Converting a NaN or an out-of-range
// double to an integer is undefined in C++, so such values need a fixed result: the nearer limit,
// or 0 for NaN.
TEST(NumberText, ComputedNumbersClampToThirtyTwoBits) {
    struct Row {
        double value;
        int32_t expected;
    } rows[] = {
        {0.0, 0},
        {300.9, 300},
        {-300.9, -300},
        {2147483647.0, INT_MAX},
        {2147483648.0, INT_MAX},
        {1e300, INT_MAX},
        {INFINITY, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-1e300, INT_MIN},
        {-INFINITY, INT_MIN},
        {NAN, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(clampToInt32(r.value), r.expected) << r.value;
}
