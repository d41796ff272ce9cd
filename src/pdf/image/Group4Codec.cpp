#include "pdf/image/Group4Codec.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

// The code tables of T.4, written as the standard prints them, are turned once into the
// encoder's codes and the decoder's lookup tables (indexed by the next 7, 12 or 13 bits).
namespace {

struct Code {
    uint16_t bits = 0;
    uint8_t length = 0;
};

Code codeOf(const char* text) {
    Code c;
    for (; *text != '\0'; ++text) {
        c.bits = static_cast<uint16_t>(c.bits << 1 | (*text == '1' ? 1 : 0));
        ++c.length;
    }
    return c;
}

// Runs 0 to 63.
constexpr const char* whiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};

constexpr const char* blackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};

// Runs 64 to 1728 in steps of 64.
constexpr const char* whiteMakeup[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};

constexpr const char* blackMakeup[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101"};

// Runs 1792 to 2560 in steps of 64, the same for both colours.
constexpr const char* extendedMakeup[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111"};

// The modes, in the order of the vertical offsets -3 to 3 (a1 - b1), then pass and
// horizontal.
enum Mode : uint8_t { vertical0 = 0, pass = 7, horizontal = 8, invalid = 9 };
constexpr const char* verticalCodes[7] = {"0000010", "000010", "010",    "1",
                                          "011",     "000011", "0000011"};
constexpr const char* passCode = "0001";
constexpr const char* horizontalCode = "001";
constexpr uint32_t endOfLine = 1; // twelve bits: 000000000001
constexpr unsigned endOfLineLength = 12;

constexpr unsigned whiteLookupBits = 12;
constexpr unsigned blackLookupBits = 13;
constexpr unsigned modeLookupBits = 7;

struct RunEntry {
    uint16_t run = 0;
    uint8_t length = 0; // 0: no code starts with these bits
};

struct ModeEntry {
    uint8_t mode = invalid;
    uint8_t length = 0;
};

struct Tables {
    // Encoder: terminating codes 0..63, then makeup codes of 64 * 1 .. 64 * 40.
    std::array<Code, 104> white{};
    std::array<Code, 104> black{};
    Code modes[9];
    std::array<RunEntry, 1u << whiteLookupBits> whiteLookup{};
    std::array<RunEntry, 1u << blackLookupBits> blackLookup{};
    std::array<ModeEntry, 1u << modeLookupBits> modeLookup{};

    Tables() {
        for (size_t i = 0; i < 64; ++i) {
            white[i] = codeOf(whiteTerminating[i]);
            black[i] = codeOf(blackTerminating[i]);
        }
        for (size_t i = 0; i < 27; ++i) {
            white[64 + i] = codeOf(whiteMakeup[i]);
            black[64 + i] = codeOf(blackMakeup[i]);
        }
        for (size_t i = 0; i < 13; ++i)
            white[91 + i] = black[91 + i] = codeOf(extendedMakeup[i]);
        for (size_t i = 0; i < 7; ++i)
            modes[i] = codeOf(verticalCodes[i]);
        modes[pass] = codeOf(passCode);
        modes[horizontal] = codeOf(horizontalCode);

        for (size_t i = 0; i < white.size(); ++i) {
            const auto run = static_cast<uint16_t>(i < 64 ? i : (i - 63) * 64);
            fill(whiteLookup.data(), whiteLookupBits, white[i], RunEntry{run, white[i].length});
            fill(blackLookup.data(), blackLookupBits, black[i], RunEntry{run, black[i].length});
        }
        for (uint8_t m = 0; m < 9; ++m)
            fill(modeLookup.data(), modeLookupBits, modes[m], ModeEntry{m, modes[m].length});
    }

    // Every entry whose leading bits are the code's.
    template <class Entry>
    static void fill(Entry* table, unsigned lookupBits, Code code, Entry entry) {
        const unsigned free = lookupBits - code.length;
        const uint32_t first = uint32_t{code.bits} << free;
        for (uint32_t k = 0; k < (1u << free); ++k)
            table[first + k] = entry;
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

uint64_t loadBigEndian(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little)
        w = __builtin_bswap64(w);
    return w;
}

constexpr size_t sentinels = 3;

void endRow(std::vector<uint32_t>& row, uint32_t width) {
    row.insert(row.end(), sentinels, width);
}

// The index of b1 in the reference row: its first changing element right of a0 whose colour is
// the opposite of a0's (the elements alternate, starting with black); b2 is the next one. b1
// never lies more than one element left of the last one, whose index is `last`.
inline size_t findB1(const uint32_t* ref, size_t last, int64_t a0, unsigned colour) {
    size_t bi = last > 0 ? last - 1 : 0;
    while (static_cast<int64_t>(ref[bi]) <= a0)
        ++bi;
    if ((bi & 1) != colour)
        ++bi;
    return bi;
}

} // namespace

Group4Decoder::Group4Decoder(std::string_view bytes, uint32_t w, bool lsbFirst)
    : data(bytes), width(w) {
    tables();
    if (lsbFirst) {
        reversed.resize(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            auto b = static_cast<unsigned char>(bytes[i]);
            b = static_cast<unsigned char>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
            b = static_cast<unsigned char>((b & 0xCC) >> 2 | (b & 0x33) << 2);
            b = static_cast<unsigned char>((b & 0xAA) >> 1 | (b & 0x55) << 1);
            reversed[i] = static_cast<char>(b);
        }
        data = reversed;
    }
    reference.assign(sentinels, width);
    current.reserve(64);
}

namespace {

// The decoder's reading position, kept in registers while a row is decoded: the bits that
// follow it in `window` from the highest, `bits` of them taken from the data (fewer than 0
// once the codes have read past the data's end, where zero bits stand).
struct BitReader {
    const unsigned char* p;
    size_t size;
    size_t next;
    uint64_t window;
    int bits;

    void refill() {
        if (bits > 56)
            return;
        if (next + 8 <= size) {
            // The whole bytes that fit; the first bits of the next byte come along in their
            // place, and are set to the same values when that byte is taken.
            const auto take = static_cast<unsigned>(64 - bits) / 8;
            window |= loadBigEndian(p + next) >> bits;
            next += take;
            bits += static_cast<int>(take * 8);
            return;
        }
        for (; bits <= 56 && next < size; bits += 8)
            window |= uint64_t{p[next++]} << (56 - bits);
    }
    // At most 25 bits, after refill().
    uint32_t peek(unsigned n) const { return static_cast<uint32_t>(window >> (64 - n)); }
    void skip(unsigned n) {
        window <<= n;
        bits -= static_cast<int>(n);
    }
};

// A run of the colour: makeup codes, then a terminating code; -1 when invalid.
int64_t readRun(BitReader& r, const Tables& t, bool black, uint32_t width) {
    int64_t total = 0;
    for (;;) {
        r.refill();
        const RunEntry e =
            black ? t.blackLookup[r.peek(blackLookupBits)] : t.whiteLookup[r.peek(whiteLookupBits)];
        if (e.length == 0)
            return -1;
        r.skip(e.length);
        total += e.run;
        // Makeup codes add up; none may run past the row, which also ends the loop.
        if (total > width)
            return -1;
        if (e.run < 64)
            return total;
    }
}

} // namespace

bool Group4Decoder::nextRow() {
    if (failed)
        return false;
    const Tables& t = tables();
    BitReader r{reinterpret_cast<const unsigned char*>(data.data()), data.size(), nextByte, window,
                windowBits};
    current.clear();
    const uint32_t* ref = reference.data();
    // a0 is -1 before the row's first code: a white pixel stands left of the row.
    int64_t a0 = -1;
    unsigned colour = 0;
    size_t bi = 0;
    auto fail = [this] {
        failed = true;
        return false;
    };
    while (a0 < static_cast<int64_t>(width)) {
        bi = findB1(ref, bi, a0, colour);
        const uint32_t b1 = ref[bi], b2 = ref[bi + 1];

        r.refill();
        const ModeEntry m = t.modeLookup[r.peek(modeLookupBits)];
        if (m.length == 0)
            return fail(); // an extension, a line end, or no code at all
        r.skip(m.length);
        if (m.mode == pass) {
            if (b2 >= width)
                return fail();
            a0 = b2;
        } else if (m.mode == horizontal) {
            const int64_t first = readRun(r, t, colour != 0, width);
            const int64_t second = first < 0 ? -1 : readRun(r, t, colour == 0, width);
            if (second < 0)
                return fail();
            const int64_t a1 = (a0 < 0 ? 0 : a0) + first;
            const int64_t a2 = a1 + second;
            // Only the row's first run may be empty, and the last one when it ends the row.
            if (a2 > width || (a0 >= 0 && first == 0) || (second == 0 && a2 < width))
                return fail();
            if (a1 < width)
                current.push_back(static_cast<uint32_t>(a1));
            if (a2 < width)
                current.push_back(static_cast<uint32_t>(a2));
            a0 = a2;
        } else {
            const int64_t a1 = static_cast<int64_t>(b1) + m.mode - 3;
            if (a1 <= a0 || a1 > width)
                return fail();
            if (a1 < width)
                current.push_back(static_cast<uint32_t>(a1));
            a0 = a1;
            colour ^= 1;
        }
    }
    // A row that needed bits past the data's end is not there.
    if (r.bits < 0)
        return fail();
    nextByte = r.next;
    window = r.window;
    windowBits = r.bits;
    referenceCount = current.size();
    endRow(current, width);
    std::swap(reference, current);
    return true;
}

bool Group4Decoder::atEndOfBlock() const {
    constexpr uint32_t endOfBlock = endOfLine << endOfLineLength | endOfLine;
    constexpr int length = 2 * endOfLineLength;
    // The bits left: those in the window and the bytes not yet taken.
    if (failed || windowBits + 8 * static_cast<int64_t>(data.size() - nextByte) < length)
        return false;
    BitReader r{reinterpret_cast<const unsigned char*>(data.data()), data.size(), nextByte, window,
                windowBits};
    r.refill();
    return r.peek(length) == endOfBlock;
}

Group4Encoder::Group4Encoder(uint32_t w, uint64_t limit) : width(w), maxBytes(limit) {
    tables();
    reference.assign(sentinels, width);
    current.reserve(64);
}

void Group4Encoder::put(uint32_t code, unsigned length) {
    bits = bits << length | code;
    pending += length;
    if (pending >= 32)
        flushWord();
}

void Group4Encoder::flushWord() {
    pending -= 32;
    const auto word = static_cast<uint32_t>(bits >> pending);
    const char bytes[4] = {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
                           static_cast<char>(word >> 8), static_cast<char>(word)};
    out.append(bytes, sizeof bytes);
}

void Group4Encoder::putRun(uint32_t run, bool black) {
    const std::array<Code, 104>& codes = black ? tables().black : tables().white;
    // Makeup codes of 2560 while more is left than one makeup and one terminating code hold.
    while (run >= 2624) {
        put(codes[103].bits, codes[103].length);
        run -= 2560;
    }
    if (run >= 64) {
        const Code c = codes[63 + (run >> 6)];
        put(c.bits, c.length);
        run &= 63;
    }
    put(codes[run].bits, codes[run].length);
}

void Group4Encoder::addPackedRow(const unsigned char* row) {
    if (failed)
        return;
    packedRowChanges(row, width, current);
    endRow(current, width);
    encodeCurrent();
}

void Group4Encoder::addRow(const uint32_t* changes, size_t count) {
    if (failed)
        return;
    current.assign(changes, changes + count);
    endRow(current, width);
    encodeCurrent();
}

void Group4Encoder::encodeCurrent() {
    const Tables& t = tables();
    const uint32_t* cur = current.data();
    const uint32_t* ref = reference.data();
    // The standard's choice, as libtiff makes it: pass mode while b2 lies left of a1, else
    // vertical mode when a1 is within three of b1, else horizontal mode.
    int64_t a0 = -1;
    unsigned colour = 0;
    size_t ai = 0, bi = 0;
    for (;;) {
        bi = findB1(ref, bi, a0, colour);
        const uint32_t b1 = ref[bi], b2 = ref[bi + 1];
        const uint32_t a1 = cur[ai];
        if (b2 < a1) {
            put(t.modes[pass].bits, t.modes[pass].length);
            a0 = b2;
        } else if (const int64_t d = static_cast<int64_t>(a1) - b1; d >= -3 && d <= 3) {
            const Code c = t.modes[d + 3];
            put(c.bits, c.length);
            a0 = a1;
            colour ^= 1;
            ++ai;
        } else {
            const uint32_t a2 = cur[ai + 1];
            put(t.modes[horizontal].bits, t.modes[horizontal].length);
            putRun(a1 - static_cast<uint32_t>(a0 < 0 ? 0 : a0), colour != 0);
            putRun(a2 - a1, colour == 0);
            a0 = a2;
            ai += 2;
        }
        if (a0 >= width)
            break;
    }
    std::swap(reference, current);
    if (out.size() + (pending + 7) / 8 > maxBytes) {
        failed = true;
        std::string().swap(out);
    }
}

std::string Group4Encoder::finish() {
    if (failed)
        return {};
    put(endOfLine, endOfLineLength);
    put(endOfLine, endOfLineLength);
    // What is left, padded with zero bits to whole bytes.
    while (pending >= 8) {
        pending -= 8;
        out.push_back(static_cast<char>(bits >> pending));
    }
    if (pending > 0)
        out.push_back(static_cast<char>(bits << (8 - pending)));
    pending = 0;
    bits = 0;
    if (out.size() > maxBytes) {
        failed = true;
        return {};
    }
    return std::exchange(out, std::string());
}

void packedRowChanges(const unsigned char* row, uint32_t width, std::vector<uint32_t>& changes) {
    changes.clear();
    const size_t bytes = (size_t{width} + 7) / 8;
    // Each word's pixels against the pixel left of them: a set bit marks a change.
    uint64_t left = 0;
    for (size_t i = 0; i < bytes; i += 8) {
        uint64_t w = 0;
        if (i + 8 <= bytes) {
            w = loadBigEndian(row + i);
        } else {
            for (size_t k = 0; k < 8; ++k)
                w = w << 8 | (i + k < bytes ? row[i + k] : 0u);
        }
        uint64_t marks = w ^ (w >> 1 | left << 63);
        left = w & 1;
        const uint64_t base = uint64_t{i} * 8;
        while (marks != 0) {
            const int z = std::countl_zero(marks);
            const uint64_t pos = base + static_cast<uint64_t>(z);
            if (pos >= width)
                return;
            changes.push_back(static_cast<uint32_t>(pos));
            marks &= ~(uint64_t{1} << (63 - z));
        }
    }
}

void changesToPackedRow(const uint32_t* changes, size_t count, uint32_t width, unsigned char* row) {
    const size_t bytes = (size_t{width} + 7) / 8;
    std::memset(row, 0, bytes);
    // Black from each odd-numbered change to the next (or the end of the row).
    for (size_t k = 0; k < count; k += 2) {
        const uint32_t from = changes[k];
        const uint32_t to = k + 1 < count ? changes[k + 1] : width;
        for (uint32_t x = from; x < to;) {
            if (x % 8 == 0 && to - x >= 8) {
                const uint32_t whole = (to - x) / 8;
                std::memset(row + x / 8, 0xFF, whole);
                x += whole * 8;
            } else {
                row[x / 8] = static_cast<unsigned char>(row[x / 8] | 0x80u >> (x % 8));
                ++x;
            }
        }
    }
}
