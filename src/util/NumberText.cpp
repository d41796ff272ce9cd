/*
 * Writes doubles and 32-bit integers as text with std::to_chars, which ignores the locale, and
 * clamps doubles to 32 bits. The double writers share formatInto, which fills a buffer its caller
 * has sized and returns length 0 for a value without text; each caller then supplies the "0"
 * itself.
 */
#include "util/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <cstring>

namespace {

// The text of formatDouble into buf, which holds 340 + precision bytes; its length, 0 for "0"
// of a value that has no text.
size_t formatInto(char* buf, size_t size, double value, int precision) {
    if (!std::isfinite(value))
        return 0;
    auto res = std::to_chars(buf, buf + size, value, std::chars_format::fixed, precision);
    if (res.ec != std::errc())
        return 0;
    size_t n = static_cast<size_t>(res.ptr - buf);
    // With precision 0 to_chars writes no point. Adding it also stops the trimming below, which
    // would otherwise cut 100 down to 10.
    if (std::memchr(buf, '.', n) == nullptr)
        buf[n++] = '.'; // "#" flag: the point is always there
    while (n > 2 && buf[n - 1] == '0')
        --n;
    return n;
}

// A double below 1.8e308 has at most 309 integer digits.
constexpr size_t integerRoom = 340;

} // namespace

std::string formatDouble(double value, int precision) {
    if (precision < 0)
        precision = 0;
    std::string text(integerRoom + static_cast<size_t>(precision), '\0');
    size_t n = formatInto(text.data(), text.size(), value, precision);
    if (n == 0)
        return "0";
    text.resize(n);
    return text;
}

std::string doubleToString(double value) {
    return formatDouble(value, 20);
}

void appendDouble(std::string& out, double value) {
    // The longest text, a negative 309-digit number, takes 1 + 309 + 1 + 20 = 331 of these 360
    // bytes.
    char buf[integerRoom + 20];
    size_t n = formatInto(buf, sizeof buf, value, 20);
    if (n == 0)
        out += '0';
    else
        out.append(buf, n);
}

void appendInt(std::string& out, int32_t value) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

std::string intToString(int32_t value) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

int32_t clampToInt32(double value) {
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
