// Number parsing with the C library's atof/atoi semantics (leading white space, optional
// sign, longest valid prefix, 0 when there is none), independent of the process locale:
// a host may have called setlocale with a decimal-comma locale.
#pragma once

#include <cstdint>

// atof: decimal (or hexadecimal) floating-point prefix of a NUL-terminated text.
double parseDouble(const char* text);

// atoi: decimal integer prefix of a NUL-terminated text, clamped to the 32-bit range
// instead of wrapping.
int32_t parseInt(const char* text);

// C's formatted input with "%x": leading white space, optional sign, optional 0x or 0X,
// the longest run of hexadecimal digits; clamped to the 32-bit range instead of wrapping.
// found (when given) tells whether a number was read; without one the value is 0.
int32_t parseHex(const char* text, bool* found = nullptr);
