// The glyph names of a CFF font program (the bare CFF table of an OpenType font with CFF
// outlines), by glyph id, as its charset gives them: a simple font that embeds the program
// selects its glyphs by these names, so its encoding must use them. The program is outside
// data: every offset and count is checked against it, every loop is bounded by the data or the
// glyph count, and damage fails with a message text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class CffCharset {
public:
    // One name per glyph (the CharStrings count), glyph 0 ".notdef". The views point into the
    // program or into the standard strings, so they are valid while the program's bytes are.
    // A glyph past the end of a predefined charset has an empty name. Throws
    // "CffCharset::glyphNames ::: ..." for damaged data and for a CID-keyed font, whose
    // charset holds CIDs instead of names.
    static std::vector<std::string_view> glyphNames(std::string_view program);

    // The standard string of a string id below standardStringCount.
    static constexpr uint32_t standardStringCount = 391;
    static std::string_view standardString(uint32_t sid);
};
