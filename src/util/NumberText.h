// Text of real and whole numbers in PDF values and content streams, and the 32-bit clamp of
// computed numbers. Never depends on the process locale: a host may have called setlocale.
#pragma once

#include <cstdint>
#include <string>

// Fixed notation with `precision` decimals (C's "%#-.*f"), trailing zeros removed,
// the decimal point kept; "0" for an infinite or undefined value.
std::string formatDouble(double value, int precision);

// formatDouble with 20 decimals: every real operand and value of the library.
std::string doubleToString(double value);

std::string intToString(int32_t value);

// The same texts appended to out, without a string of their own: the content builder writes
// numbers by the hundred thousand.
void appendDouble(std::string& out, double value);
void appendInt(std::string& out, int32_t value);

// A computed number as a 32-bit integer: truncated toward zero, clamped to the range, 0 when
// undefined.
int32_t clampToInt32(double value);
