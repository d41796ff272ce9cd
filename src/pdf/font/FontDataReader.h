// Big-endian reading over the bytes of a TrueType or OpenType font, shared by the parser
// (TTF) and the subsetter (TTFSubSet), with the few structures both read the same way (the
// glyph count, the dttf table, the loca offsets). A font file is outside data: the position
// is 64-bit, every fixed-size read checks it against the data and fails with the constant
// text "EOF", and the reads that may come up short (skip, readBytes, readString) never leave
// the data.
#pragma once

#include "platform/ByteBlock.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The values of a dttf table: a 32-bit value, five 16-bit values (the second the highest
// glyph id, the fifth the number of glyph ids that follow) and the glyph id list. Fonts
// without the table have an empty list.
struct TTFDttf {
    uint32_t value = 0;
    std::array<int32_t, 5> shorts{};
    std::vector<int32_t> glyphIds;
    int32_t highestGlyph() const { return shorts[1]; }
};

// Big-endian values at p.
inline uint32_t fontU16(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}
inline uint32_t fontU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// Where the data of each glyph lies in glyf, by the loca offsets. A glyph has a slot (a length
// above 0) only when its data lies in glyf and starts at or after every offset before it that
// lies in glyf: such slots never overlap, so their sum stays within glyf. Offsets past glyf
// empty only the glyphs they bound. The offsets are read where loca stands in the font data
// (a CJK font has tens of thousands), or held when a dttf list gives them.
class TTFGlyphSlots {
public:
    TTFGlyphSlots() = default;
    // Over the entries of a loca table in the font data, which outlives the slots.
    TTFGlyphSlots(const unsigned char* loca, size_t entries, bool shortFormat, uint32_t glyfLength);
    // Over offsets held here.
    TTFGlyphSlots(std::vector<uint32_t> offsets, uint32_t glyfLength);

    // The number of loca entries; there is one glyph less.
    size_t entries() const { return count; }
    size_t glyphs() const { return count > 0 ? count - 1 : 0; }
    // The byte offset into glyf of entry i (i < entries()).
    uint32_t offset(size_t i) const {
        if (loca == nullptr)
            return held[i];
        return shortFormat ? fontU16(loca + 2 * i) * 2 : fontU32(loca + 4 * i);
    }
    // The length of glyph g's data; 0 without a slot or past the last glyph.
    uint32_t length(size_t g) const {
        if (g >= glyphs() || (valid[g / 64] >> (g % 64) & 1) == 0)
            return 0;
        return offset(g + 1) - offset(g);
    }

private:
    void findSlots(uint32_t glyfLength);

    const unsigned char* loca = nullptr;
    bool shortFormat = false;
    size_t count = 0;
    std::vector<uint32_t> held;
    // One bit per glyph: whether it has a slot.
    std::vector<uint64_t> valid;
};

class FontDataReader {
public:
    FontDataReader() = default;
    // The view of a copy would still show the original's data.
    FontDataReader(const FontDataReader&) = delete;
    FontDataReader& operator=(const FontDataReader&) = delete;

    // Thrown (as a const char*) when a value runs past the end of the data.
    static constexpr const char* eof = "EOF";

    // The next byte, or -1 at the end of the data (the position does not move then).
    int32_t readByte() { return holds(pos, 1) ? *take(1) : -1; }
    int32_t readUByte() { return *take(1); }
    int32_t readUShort() { return static_cast<int32_t>(fontU16(take(2))); }
    int16_t readShort() { return static_cast<int16_t>(readUShort()); }
    char16_t readUnicodeChar() { return static_cast<char16_t>(readUShort()); }
    uint32_t readULong() { return fontU32(take(4)); }

    // No check: the next read checks the position.
    void seek(int64_t position) { pos = position; }
    int64_t tell() const { return pos; }
    // Advances by n, but never past the end of the data (and never backwards).
    void skip(int64_t n);
    // Fills as much of the vector as the data holds; the rest keeps its contents.
    void readBytes(std::vector<unsigned char>& out);
    // n bytes; those missing at the end of the data are zero bytes. The position moves by
    // the bytes actually read. The callers' lengths are 16-bit values.
    std::string readString(int64_t n);
    // n / 2 UTF-16BE code units; the data must hold them all ("EOF" otherwise).
    std::u16string readUnicodeString(int64_t n);

    // True when [offset, offset + length) lies in the data.
    bool holds(int64_t offset, int64_t length) const {
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    int64_t size() const { return static_cast<int64_t>(bytes.size()); }
    // The font data, valid as long as the object and unchanged.
    std::string_view fontBytes() const { return bytes; }

    // The dttf table at the offset.
    TTFDttf readDttf(int64_t offset);
    // numGlyphs of a maxp table of at least 6 bytes; "EOF" for a shorter one.
    int32_t readNumGlyphs(int64_t offset, int64_t length);
    // The byte offsets into glyf of a loca table: with an empty dttf list length / 4 long or
    // length / 2 short offsets (doubled), at most maxEntries of them; with a dttf list,
    // highest glyph id + 1 entries, 0 unless the list gives the glyph its offset.
    std::vector<uint32_t> readLocaOffsets(int64_t offset, int64_t length, bool shortFormat,
                                          const TTFDttf& dttf, int64_t maxEntries);
    // The length of each glyph's data by the loca offsets (one less than their count), as
    // TTFGlyphSlots finds it.
    static std::vector<uint32_t> glyphSlotLengths(const std::vector<uint32_t>& offsets,
                                                  uint32_t glyfLength);
    // The glyph slots of a loca table at offset (offsets as readLocaOffsets reads them),
    // within a glyf table of glyfLength bytes.
    TTFGlyphSlots readGlyphSlots(int64_t offset, int64_t length, bool shortFormat,
                                 const TTFDttf& dttf, int64_t maxEntries, uint32_t glyfLength);

protected:
    // The next n bytes at the position, or "EOF"; the position moves past them.
    const unsigned char* take(int64_t n) {
        if (!holds(pos, n))
            throw eof;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
        pos += n;
        return p;
    }

    // The reader's own copy of the data, or a view of bytes that outlive it.
    void own(std::string fontData);
    void own(ByteBlock fontData);
    void borrow(std::string_view fontData);

    // What is read: data or block, or the borrowed bytes.
    std::string_view bytes;
    std::string data;
    ByteBlock block;
    int64_t pos = 0;
};
