#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(NumberText, DoubleToStringExamples) {
    struct Row {
        double value;
        const char* text;
    };
    const Row rows[] = {
        {0.5, "0.5"},    {612, "612."},      {1, "1."},
        {0, "0."},       {-0.25, "-0.25"},   {1e-30, "0."},
        {-1e-30, "-0."}, // the C library keeps the sign
        {std::numeric_limits<double>::infinity(), "0"},
        {std::nan(""), "0"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(doubleToString(r.value), r.text) << r.value;
}

TEST(NumberText, IntToString) {
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(intToString(-5), "-5");
    EXPECT_EQ(intToString(2147483647), "2147483647");
    EXPECT_EQ(intToString(-2147483647 - 1), "-2147483648");
}
