/*
 * Keeps a vector sorted by code with one entry per code, which find's binary search relies on;
 * merge restores that order for new entries before joining them to the old ones in one pass.
 */
#include "pdf/font/TTFCMap.h"

#include <algorithm>

namespace {

// A function object rather than a function, so that the sorts and searches inline it.
constexpr auto byCode = [](const TTFCMap::value_type& a, const TTFCMap::value_type& b) {
    return a.first < b.first;
};

} // namespace

const PdfGlyphMetrics* TTFCMap::find(int32_t code) const {
    const auto it = std::lower_bound(entries.begin(), entries.end(), value_type{code, {}}, byCode);
    return it != entries.end() && it->first == code ? &it->second : nullptr;
}

void TTFCMap::merge(std::vector<value_type> added, size_t cap) {
    // Stable, so that entries under one code keep their reading order and the last of a run is the
    // latest.
    if (!std::is_sorted(added.begin(), added.end(), byCode))
        std::stable_sort(added.begin(), added.end(), byCode);
    // Of a run under one code the last one read stays.
    size_t kept = 0;
    // Codes 5, 5, 9 leave the second 5 and the 9.
    for (size_t i = 0; i < added.size(); ++i) {
        if (i + 1 < added.size() && added[i + 1].first == added[i].first)
            continue;
        if (kept != i)
            added[kept] = added[i];
        ++kept;
    }
    added.resize(kept);
    if (entries.empty()) {
        entries = std::move(added);
    } else {
        std::vector<value_type> merged;
        merged.reserve(entries.size() + added.size());
        auto a = entries.begin();
        auto b = added.begin();
        while (a != entries.end() || b != added.end()) {
            if (b == added.end() || (a != entries.end() && a->first < b->first)) {
                merged.push_back(*a++);
            } else {
                // On equal codes the old entry is passed over, so the added one replaces it.
                if (a != entries.end() && a->first == b->first)
                    ++a;
                merged.push_back(*b++);
            }
        }
        entries = std::move(merged);
    }
    if (entries.size() > cap)
        entries.resize(cap);
}
