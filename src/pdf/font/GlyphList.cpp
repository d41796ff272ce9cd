#include "pdf/font/GlyphList.h"

#include "platform/NumberParse.h"
#include "util/FileUtil.h"
#include "util/StringUtil.h"

#include <vector>

namespace {

const char* const startupPath = "./glyphlist.txt";

// Read when the module loads, so that the list comes from the directory current then.
[[maybe_unused]] const bool loadedAtStart = (GlyphList::nameToUnicode(""), true);

} // namespace

GlyphList& GlyphList::instance() {
    static GlyphList list = [] {
        GlyphList l;
        try {
            l.parse(readTextFile(startupPath));
        } catch (...) {
            // Running out of memory while the module loads leaves the list empty.
            l = GlyphList();
        }
        return l;
    }();
    return list;
}

void GlyphList::parse(const std::string& text) {
    nameToValue.clear();
    valueToName.clear();
    std::vector<std::string> lines;
    strSplit(text, "\r\n", lines);
    for (const std::string& line : lines) {
        if (line[0] == '#')
            continue;
        size_t semicolon = line.find(';');
        std::string name = line.substr(0, semicolon);
        const char* valueText =
            semicolon == std::string::npos ? line.c_str() : line.c_str() + semicolon + 1;
        bool found = false;
        int32_t value = parseHex(valueText, &found);
        // A line whose value part does not start with a hexadecimal number says nothing.
        if (!found)
            continue;
        nameToValue[name] = value;
        valueToName[value] = name;
    }
}

std::string GlyphList::unicodeToName(int32_t value) {
    const GlyphList& l = instance();
    auto it = l.valueToName.find(value);
    return it != l.valueToName.end() ? it->second : std::string();
}

int32_t GlyphList::nameToUnicode(const std::string& name) {
    const GlyphList& l = instance();
    auto it = l.nameToValue.find(name);
    return it != l.nameToValue.end() ? it->second : 0;
}

void GlyphList::loadFile(const std::string& path) {
    loadText(readTextFile(path));
}

void GlyphList::loadText(const std::string& text) {
    GlyphList l;
    l.parse(text);
    instance() = std::move(l);
}
