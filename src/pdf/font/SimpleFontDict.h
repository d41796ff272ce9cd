// The parts that the simple fonts' dictionaries (Type 1 from AFM metrics, TrueType) share:
// the encoding entry, the code range that starts at the first named code, and the widths of
// the codes used.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PdfArr;
class PdfElem;

struct SimpleFontDict {
    // The first code from first to last whose glyph name is not ".notdef"; first when none is.
    static int32_t firstNamedCode(int32_t first, int32_t last,
                                  const std::array<std::string, 256>& glyphNames);
    // /WinAnsiEncoding for "1252", /MacRomanEncoding for "MacRoman", else an encoding
    // dictionary whose /Differences hold the code before each run of used codes and the glyph
    // name of each used code.
    static std::unique_ptr<PdfElem> encoding(const std::string& encodingName, int32_t first,
                                             int32_t last, const std::vector<int32_t>& used,
                                             const std::array<std::string, 256>& glyphNames);
    // One width per code from first to last: the code's width when it is used, else 0.
    static std::unique_ptr<PdfArr> widths(int32_t first, int32_t last,
                                          const std::vector<int32_t>& used,
                                          const std::array<int32_t, 256>& widths);
    // When the font is not subset: the whole code range, every code used.
    static void useAllCodes(int32_t& first, int32_t& last, std::vector<int32_t>& used);
};
