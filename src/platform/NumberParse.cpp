#include "platform/NumberParse.h"

#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

// The "C" locale, made once; strtod_l and strtol_l never consult the global locale.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

int32_t clampToInt32(long long v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

double parseDouble(const char* text) {
    if (text == nullptr)
        return 0.0;
    return strtod_l(text, nullptr, cLocale());
}

int32_t parseInt(const char* text) {
    if (text == nullptr)
        return 0;
    // strtoll_l already saturates at the 64-bit limits; narrow by clamping.
    return clampToInt32(strtoll_l(text, nullptr, 10, cLocale()));
}

int32_t parseHex(const char* text, bool* found) {
    if (found != nullptr)
        *found = false;
    if (text == nullptr)
        return 0;
    // "%x" matches what strtoul accepts with base 16; the signed form saturates instead.
    char* end = nullptr;
    long long v = strtoll_l(text, &end, 16, cLocale());
    if (found != nullptr)
        *found = end != text;
    return clampToInt32(v);
}
