// A character map of a TrueType font: character codes to glyph ids and their widths, in
// ascending order of code (widths in 1/1000 em). A sorted vector rather than a tree: the maps of a
// CJK font hold tens of thousands of codes, read once in ascending order and then only looked up.
#pragma once

#include "pdf/font/PdfBaseFont.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TTFCMap {
public:
    using value_type = std::pair<int32_t, PdfGlyphMetrics>;
    using const_iterator = std::vector<value_type>::const_iterator;

    // The entry of code, or nullptr.
    const PdfGlyphMetrics* find(int32_t code) const;
    // The same, to change the width of the entry (a character's advance set by the caller).
    PdfGlyphMetrics* find(int32_t code) {
        return const_cast<PdfGlyphMetrics*>(static_cast<const TTFCMap*>(this)->find(code));
    }
    bool contains(int32_t code) const { return find(code) != nullptr; }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

    // Adds the entries of one subtable in the order read: of two entries under one code the
    // later wins, also over what the map held before. The map keeps at most cap codes (the
    // lowest).
    void merge(std::vector<value_type> added, size_t cap);

private:
    std::vector<value_type> entries;
};
