// ICC profiles for the tests: synthetic ones built byte by byte (header, tag table,
// tag data), and the real profiles that Debian installs.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace icc {

inline const char* const srgbPath = "/usr/share/color/icc/sRGB.icc";
inline const char* const grayPath = "/usr/share/color/icc/Gray.icc";
inline const char* const cmykPath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
inline const char* const labPath = "/usr/share/color/icc/CineLogCurve.icc";

inline void putBigEndian32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}

struct Tag {
    uint32_t offset;
    uint32_t size;
};

// A profile with the colour space signature and a tag table; without tags it gets one
// 8-byte tag after the table. The stated size is the profile's own length.
inline std::vector<uint8_t> makeProfile(const char* colourSpace, std::vector<Tag> tags = {}) {
    const uint32_t tableEnd = 132 + 12 * static_cast<uint32_t>(tags.empty() ? 1 : tags.size());
    if (tags.empty())
        tags.push_back({tableEnd, 8});
    uint32_t end = tableEnd;
    for (const Tag& t : tags) {
        if (t.offset + static_cast<uint64_t>(t.size) > end &&
            t.offset + static_cast<uint64_t>(t.size) < 1u << 20)
            end = t.offset + t.size;
    }
    std::vector<uint8_t> b(end, 0);
    putBigEndian32(b, 0, end);
    std::memcpy(&b[4], "none", 4);
    putBigEndian32(b, 8, 0x02100000);
    std::memcpy(&b[12], "mntr", 4);
    std::memcpy(&b[16], colourSpace, 4);
    std::memcpy(&b[20], "XYZ ", 4);
    std::memcpy(&b[36], "acsp", 4);
    putBigEndian32(b, 128, static_cast<uint32_t>(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i) {
        std::memcpy(&b[132 + 12 * i], "desc", 4);
        putBigEndian32(b, 136 + 12 * i, tags[i].offset);
        putBigEndian32(b, 140 + 12 * i, tags[i].size);
    }
    return b;
}

inline std::string asString(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

} // namespace icc
