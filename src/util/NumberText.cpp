#include "util/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

std::string formatDouble(double value, int precision) {
    if (!std::isfinite(value))
        return "0";
    if (precision < 0)
        precision = 0;
    // A double below 1.8e308 has at most 309 integer digits.
    std::string text(340 + static_cast<size_t>(precision), '\0');
    auto res = std::to_chars(text.data(), text.data() + text.size(), value,
                             std::chars_format::fixed, precision);
    if (res.ec != std::errc())
        return "0";
    text.resize(static_cast<size_t>(res.ptr - text.data()));
    if (text.find('.') == std::string::npos)
        text.push_back('.'); // "#" flag: the point is always there
    while (text.size() > 2 && text.back() == '0')
        text.pop_back();
    return text;
}

std::string doubleToString(double value) {
    return formatDouble(value, 20);
}

std::string intToString(int32_t value) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

int32_t clampToInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
