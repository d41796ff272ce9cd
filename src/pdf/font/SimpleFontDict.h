// The parts that the simple fonts' dictionaries (Type 1 from AFM metrics, TrueType) share:
// the encoding entry, the code range that starts at the first named code, the widths of the
// codes used, and the ToUnicode CMap of a font whose glyph names a reader may not know.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PdfArr;
class PdfElem;
class PdfStream;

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
    // WinAnsiEncoding over the base with /Differences for the codes from first to last that
    // differ (the code before each run and the glyph name of each such code).
    static std::unique_ptr<PdfElem>
    winAnsiWithDifferences(int32_t first, int32_t last, const std::vector<bool>& differs,
                           const std::array<std::string, 256>& glyphNames);
    // The glyph name that PDF's WinAnsiEncoding gives a code; "" for the codes below 32.
    static std::string_view winAnsiName(int32_t code);
    // A one-byte ToUnicode CMap of the used codes from first to last that have a glyph name
    // other than ".notdef" and a Unicode value (not 0, not a surrogate); null when none has.
    static std::unique_ptr<PdfStream> toUnicode(int32_t first, int32_t last,
                                                const std::vector<int32_t>& used,
                                                const std::array<std::string, 256>& glyphNames,
                                                const std::array<uint16_t, 256>& values);
    // One width per code from first to last: the code's width when it is used, else 0.
    static std::unique_ptr<PdfArr> widths(int32_t first, int32_t last,
                                          const std::vector<int32_t>& used,
                                          const std::array<int32_t, 256>& widths);
    // When the font is not subset: the whole code range, every code used.
    static void useAllCodes(int32_t& first, int32_t& last, std::vector<int32_t>& used);
};
