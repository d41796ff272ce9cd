// Text helpers every subsystem uses: strict UTF-8 <-> UTF-16 conversion (scripts hand
// over UTF-8; paths and document text are UTF-16), byte <-> wide copies, and a few
// byte-string helpers. Byte-wise and case-sensitive throughout; no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Strict conversions: any invalid input (bad or incomplete UTF-8, a lone surrogate)
// gives the empty string; a valid one exactly the converted text.
std::u16string utf8ToWide(std::string_view utf8);
std::string wideToUtf8(std::u16string_view wide);

// Each byte becomes the character of the same value (0 to 255), and back: each
// character becomes its low 8 bits.
std::u16string widenBytes(std::string_view bytes);
std::string narrowBytes(std::u16string_view wide);

// The text without leading and trailing bytes that belong to `set`.
std::string strTrim(std::string_view text, std::string_view set);

bool strStartsWith(std::string_view text, std::string_view prefix);
bool strEndsWith(std::string_view text, std::string_view suffix);

// Appends the tokens of the text separated by runs of delimiter bytes; no token is
// empty, and out is not cleared first.
void strSplit(std::string_view text, std::string_view delimiters, std::vector<std::string>& out);
