// The process-wide map between glyph names and Unicode values, read from the text file
// "./glyphlist.txt" of the current directory when the module loads (lines "name;hex",
// "#" comments, LF or CR LF line ends). A missing or unreadable file leaves it empty, and
// then every lookup answers "" or 0. Read-only after loading, except through the internal
// loaders that tests use to point it at another file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class GlyphList {
public:
    // The glyph name of a Unicode value; "" when the list has none.
    static std::string unicodeToName(int32_t value);
    // The Unicode value of a glyph name; 0 when the list has none.
    static int32_t nameToUnicode(const std::string& name);

    // Internal, for tests: replace the list by the one read from path (empty when the file
    // cannot be read), or by the one parsed from text.
    static void loadFile(const std::string& path);
    static void loadText(const std::string& text);

private:
    GlyphList() = default;
    static GlyphList& instance();
    void parse(const std::string& text);

    std::map<std::string, int32_t> nameToValue;
    std::map<int32_t, std::string> valueToName;
};
