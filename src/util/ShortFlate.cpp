#include "util/ShortFlate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <zlib.h>

namespace {

constexpr int minMatch = 3;
constexpr size_t maxMatch = 258;
// Enough candidates to find nearly what zlib's default level finds in so few bytes.
constexpr int maxChain = 32;
constexpr int hashBits = 10;

constexpr std::array<uint16_t, 29> lengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                 15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances stay below maxInput, so the first 16 distance codes are all that can occur.
constexpr std::array<uint16_t, 16> distanceBase = {1,  2,  3,  4,  5,  7,  9,   13,
                                                   17, 25, 33, 49, 65, 97, 129, 193};
constexpr std::array<uint8_t, 16> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
static_assert(ShortFlate::maxInput <= 256, "distances beyond 256 need more distance codes");

constexpr uint32_t reverseBits(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; ++i, code >>= 1)
        r = (r << 1) | (code & 1);
    return r;
}

// The fixed literal/length code, bit-reversed as the stream sends it, and its length.
struct Code {
    uint16_t bits;
    uint8_t length;
};

constexpr std::array<Code, 288> makeFixedCodes() {
    std::array<Code, 288> codes{};
    for (uint32_t s = 0; s < 288; ++s) {
        uint32_t code = 0;
        int length = 0;
        if (s < 144) {
            code = 0x30 + s;
            length = 8;
        } else if (s < 256) {
            code = 0x190 + (s - 144);
            length = 9;
        } else if (s < 280) {
            code = s - 256;
            length = 7;
        } else {
            code = 0xC0 + (s - 280);
            length = 8;
        }
        codes[s] = {static_cast<uint16_t>(reverseBits(code, length)), static_cast<uint8_t>(length)};
    }
    return codes;
}

constexpr std::array<Code, 288> fixedCodes = makeFixedCodes();

// Bits go out least significant first, 32 at a time as they fill.
class BitWriter {
public:
    explicit BitWriter(unsigned char* o) : out(o) {}
    void put(uint32_t bits, int length) {
        buffer |= static_cast<uint64_t>(bits) << count;
        count += length;
        if (count >= 32) {
            for (int i = 0; i < 4; ++i)
                *out++ = static_cast<unsigned char>(buffer >> (8 * i));
            buffer >>= 32;
            count -= 32;
        }
    }
    // Up to the byte boundary; the end of the written bytes.
    unsigned char* flush() {
        for (; count > 0; count -= 8, buffer >>= 8)
            *out++ = static_cast<unsigned char>(buffer);
        count = 0;
        buffer = 0;
        return out;
    }

private:
    unsigned char* out;
    uint64_t buffer = 0;
    int count = 0;
};

uint32_t hash3(const unsigned char* p) {
    const uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    return (v * 2654435761u) >> (32 - hashBits);
}

// A match's length and distance codes with their extra bits, as the bits of one put.
struct MatchCodes {
    std::array<uint32_t, maxMatch + 1> lengthBits{};
    std::array<uint8_t, maxMatch + 1> lengthCount{};
    std::array<uint32_t, ShortFlate::maxInput + 1> distanceBits{};
    std::array<uint8_t, ShortFlate::maxInput + 1> distanceCount{};
};

constexpr MatchCodes makeMatchCodes() {
    MatchCodes m;
    for (size_t length = minMatch; length <= maxMatch; ++length) {
        size_t l = lengthBase.size() - 1;
        while (lengthBase[l] > length)
            --l;
        const Code& c = fixedCodes[257 + l];
        m.lengthBits[length] = c.bits | static_cast<uint32_t>(length - lengthBase[l]) << c.length;
        m.lengthCount[length] = static_cast<uint8_t>(c.length + lengthExtra[l]);
    }
    for (size_t distance = 1; distance <= ShortFlate::maxInput; ++distance) {
        size_t d = distanceBase.size() - 1;
        while (distanceBase[d] > distance)
            --d;
        m.distanceBits[distance] = reverseBits(static_cast<uint32_t>(d), 5) |
                                   static_cast<uint32_t>(distance - distanceBase[d]) << 5;
        m.distanceCount[distance] = static_cast<uint8_t>(5 + distanceExtra[d]);
    }
    return m;
}

constexpr MatchCodes matchCodes = makeMatchCodes();

void putMatch(BitWriter& w, size_t length, size_t distance) {
    // At most 13 + 11 bits.
    w.put(matchCodes.lengthBits[length] | matchCodes.distanceBits[distance]
                                              << matchCodes.lengthCount[length],
          matchCodes.lengthCount[length] + matchCodes.distanceCount[distance]);
}

// The deflate data of one final fixed-code block of in, appended to out.
size_t fixedBlock(const unsigned char* in, size_t n, unsigned char* out) {
    std::array<int16_t, size_t{1} << hashBits> head;
    head.fill(-1);
    std::array<int16_t, ShortFlate::maxInput> prev;
    BitWriter w(out);
    w.put(1, 1); // last block
    w.put(1, 2); // fixed codes

    // The longest earlier match at pos (0 when shorter than minMatch), its distance in dist.
    auto longest = [&](size_t pos, size_t& dist) -> size_t {
        if (pos + minMatch > n)
            return 0;
        const size_t most = std::min(maxMatch, n - pos);
        size_t best = 0;
        int chain = maxChain;
        for (int32_t c = head[hash3(in + pos)]; c >= 0 && chain-- > 0; c = prev[c]) {
            const unsigned char* a = in + c;
            const unsigned char* b = in + pos;
            if (a[best] != b[best])
                continue;
            size_t len = 0;
            while (len < most && a[len] == b[len])
                ++len;
            if (len > best) {
                best = len;
                dist = pos - static_cast<size_t>(c);
                if (len == most)
                    break;
            }
        }
        return best >= minMatch ? best : 0;
    };
    auto insert = [&](size_t pos) {
        if (pos + minMatch > n)
            return;
        int16_t& h = head[hash3(in + pos)];
        prev[pos] = h;
        h = static_cast<int16_t>(pos);
    };

    size_t i = 0;
    while (i < n) {
        size_t dist = 0;
        const size_t len = longest(i, dist);
        insert(i);
        if (len > 0) {
            // One step of lazy matching: a longer match at the next byte wins over a short one.
            size_t nextDist = 0;
            if (len < 32 && longest(i + 1, nextDist) > len) {
                const Code& c = fixedCodes[in[i]];
                w.put(c.bits, c.length);
                ++i;
                continue;
            }
            putMatch(w, len, dist);
            for (size_t k = 1; k < len; ++k)
                insert(i + k);
            i += len;
        } else {
            const Code& c = fixedCodes[in[i]];
            w.put(c.bits, c.length);
            ++i;
        }
    }
    const Code& end = fixedCodes[256];
    w.put(end.bits, end.length);
    return static_cast<size_t>(w.flush() - out);
}

} // namespace

namespace ShortFlate {

bool compress(std::string_view in, std::string& out) {
    const size_t n = in.size();
    if (n > maxInput)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    // At most 9 bits a byte (a literal; a match takes less) and 10 bits of block frame.
    unsigned char block[(9 * maxInput + 10 + 7) / 8];
    const size_t length = fixedBlock(bytes, n, block);
    // A 32 KB window as zlib declares by default; "fast" as the level.
    out.assign("\x78\x5E", 2);
    if (length <= n + 5) {
        out.append(reinterpret_cast<const char*>(block), length);
    } else {
        // Bytes that do not compress (random data) go in a stored block: 5 bytes over them.
        out.push_back(1); // last block, stored, up to the byte boundary
        out.push_back(static_cast<char>(n & 0xFF));
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(~n & 0xFF));
        out.push_back(static_cast<char>((~n >> 8) & 0xFF));
        out.append(in);
    }
    const uLong sum = adler32(adler32(0, nullptr, 0), bytes, static_cast<uInt>(n));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((sum >> shift) & 0xFF));
    return true;
}

} // namespace ShortFlate
