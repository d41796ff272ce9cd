/*
 * Moves a 64-bit position over a font's bytes and decodes strings, glyph counts and loca offsets
 * from them. The view bytes is what gets read, whether the reader owns the storage or borrows it,
 * so own and borrow must set it before any read. Fixed-size reads go through take, which checks
 * the range, moves the position and throws "EOF"; table readers seek first and leave the position
 * where they stopped. TTFGlyphSlots then marks in one pass which loca entries bound usable glyph
 * data, so that later length lookups need only a bit test and two offsets.
 */
#include "pdf/font/FontDataReader.h"

#include <algorithm>
#include <utility>

// The view is set after the move, since a short string keeps its characters inside the object and
// they change address when moved. The position is not reset.
void FontDataReader::own(std::string fontData) {
    block = ByteBlock();
    data = std::move(fontData);
    bytes = data;
}

// The view must come from the member block, because the parameter is gone after the call.
void FontDataReader::own(ByteBlock fontData) {
    data.clear();
    block = std::move(fontData);
    bytes = std::string_view(reinterpret_cast<const char*>(block.data()), block.size());
}

// Drops any storage held before; the caller keeps the bytes alive.
void FontDataReader::borrow(std::string_view fontData) {
    data.clear();
    block = ByteBlock();
    bytes = fontData;
}

void FontDataReader::skip(int64_t n) {
    if (n <= 0 || pos >= size())
        return;
    // Compares with the bytes remaining, so a huge n cannot overflow the sum.
    pos = n > size() - pos ? size() : pos + n;
}

void FontDataReader::readBytes(std::vector<unsigned char>& out) {
    if (pos < 0 || pos >= size())
        return;
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(out.size()), size() - pos);
    if (n > 0)
        std::copy_n(take(n), n, out.begin());
}

std::string FontDataReader::readString(int64_t n) {
    if (n <= 0)
        return {};
    // With 4 bytes left and n = 10, the result is those 4 bytes and 6 zeros, and the position
    // moves by 4.
    const int64_t have = pos >= 0 && pos < size() ? std::min(n, size() - pos) : 0;
    std::string out(static_cast<size_t>(n), '\0');
    if (have > 0)
        std::copy_n(take(have), have, out.begin());
    return out;
}

std::u16string FontDataReader::readUnicodeString(int64_t n) {
    const int64_t units = n > 0 ? n / 2 : 0;
    // Taken before the string is allocated, so a length beyond the data throws first. An odd n
    // drops its last byte: 5 gives 2 units.
    const unsigned char* p = take(units * 2);
    std::u16string out(static_cast<size_t>(units), u'\0');
    for (int64_t i = 0; i < units; ++i)
        out[i] = static_cast<char16_t>(p[2 * i] << 8 | p[2 * i + 1]);
    return out;
}

TTFDttf FontDataReader::readDttf(int64_t offset) {
    TTFDttf dttf;
    seek(offset);
    // Skips two 16-bit fields. skip never throws, so a table cut off here fails in the read that
    // follows.
    skip(2);
    skip(2);
    dttf.value = readULong();
    for (int32_t& v : dttf.shorts)
        v = readUShort();
    // An unsigned 16-bit value, so it is never negative and the resize below stays small.
    const int32_t count = dttf.shorts[4];
    const unsigned char* p = take(2 * static_cast<int64_t>(count));
    dttf.glyphIds.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        dttf.glyphIds[i] = static_cast<int32_t>(fontU16(p + 2 * i));
    return dttf;
}

int32_t FontDataReader::readNumGlyphs(int64_t offset, int64_t length) {
    // The count occupies bytes 4 and 5 of the table.
    if (length < 6)
        throw eof;
    seek(offset + 4);
    return readUShort();
}

std::vector<uint32_t> FontDataReader::readLocaOffsets(int64_t offset, int64_t length,
                                                      bool shortFormat, const TTFDttf& dttf,
                                                      int64_t maxEntries) {
    seek(offset);
    std::vector<uint32_t> offsets;
    if (dttf.glyphIds.empty()) {
        // A length that is not a multiple of the entry size loses its remainder.
        const int64_t n = std::min(shortFormat ? length / 2 : length / 4, maxEntries);
        const unsigned char* p = take(n * (shortFormat ? 2 : 4));
        offsets.resize(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i, p += shortFormat ? 2 : 4)
            offsets[i] = shortFormat ? fontU16(p) * 2 : fontU32(p);
        return offsets;
    }
    offsets.assign(static_cast<size_t>(dttf.highestGlyph()) + 1, 0);
    // The offsets stand in the order of the list. One is read for every id, even an id above the
    // highest glyph whose value is dropped, to keep the rest in step.
    for (int32_t glyph : dttf.glyphIds) {
        const uint32_t value = static_cast<uint32_t>(readUShort()) * 2;
        if (static_cast<size_t>(glyph) < offsets.size())
            offsets[glyph] = value;
    }
    return offsets;
}

std::vector<uint32_t> FontDataReader::glyphSlotLengths(const std::vector<uint32_t>& offsets,
                                                       uint32_t glyfLength) {
    // The slots take a copy of the offsets, so the caller's vector is untouched.
    const TTFGlyphSlots slots(offsets, glyfLength);
    std::vector<uint32_t> lengths(slots.glyphs());
    for (size_t g = 0; g < lengths.size(); ++g)
        lengths[g] = slots.length(g);
    return lengths;
}

TTFGlyphSlots FontDataReader::readGlyphSlots(int64_t offset, int64_t length, bool shortFormat,
                                             const TTFDttf& dttf, int64_t maxEntries,
                                             uint32_t glyfLength) {
    // With a list the slots own their offsets. Without one they point into the font data and must
    // not outlive it.
    if (!dttf.glyphIds.empty())
        return TTFGlyphSlots(readLocaOffsets(offset, length, shortFormat, dttf, maxEntries),
                             glyfLength);
    const int64_t n = std::min(shortFormat ? length / 2 : length / 4, maxEntries);
    seek(offset);
    const unsigned char* loca = take(n * (shortFormat ? 2 : 4));
    return TTFGlyphSlots(loca, static_cast<size_t>(n), shortFormat, glyfLength);
}

TTFGlyphSlots::TTFGlyphSlots(const unsigned char* locaEntries, size_t n, bool shortOffsets,
                             uint32_t glyfLength)
    : loca(locaEntries), shortFormat(shortOffsets), count(n) {
    findSlots(glyfLength);
}

// count is declared before held, so it is set while offsets is still full; swapping the two
// members would leave it 0.
TTFGlyphSlots::TTFGlyphSlots(std::vector<uint32_t> offsets, uint32_t glyfLength)
    : count(offsets.size()), held(std::move(offsets)) {
    findSlots(glyfLength);
}

void TTFGlyphSlots::findSlots(uint32_t glyfLength) {
    // One bit per glyph, rounded up to whole words: 65 glyphs need 2.
    valid.assign((glyphs() + 63) / 64, 0);
    if (glyphs() == 0)
        return;
    // One loop per way of reading the offsets: a CJK font has tens of thousands.
    const auto mark = [this, glyfLength](auto offsetOf) {
        // The highest offset inside glyf so far: a slot starting below it would overlap one
        // before it.
        uint32_t start = offsetOf(0);
        // A first offset past glyf is not counted, or it would bar every later glyph.
        uint32_t highest = start <= glyfLength ? start : 0;
        uint64_t* word = valid.data();
        uint64_t bits = 0;
        const size_t n = count - 1;
        for (size_t g = 0; g < n; ++g) {
            const uint32_t end = offsetOf(g + 1);
            // With offsets 0, 100, 50, 120 and a glyf of 120 bytes, only glyph 0 gets a slot:
            // glyph 1 runs backwards and glyph 2 starts at 50, below the 100 already reached.
            const bool slot = start >= highest && start < end && end <= glyfLength;
            bits |= uint64_t{slot} << (g % 64);
            if (end <= glyfLength && end > highest)
                highest = end;
            start = end;
            // Stores a full word, or the partly filled one after the last glyph.
            if (g % 64 == 63 || g + 1 == n) {
                *word++ = bits;
                bits = 0;
            }
        }
    };
    if (loca == nullptr)
        mark([this](size_t i) { return held[i]; });
    else if (shortFormat)
        mark([p = loca](size_t i) { return fontU16(p + 2 * i) * 2; });
    else
        mark([p = loca](size_t i) { return fontU32(p + 4 * i); });
}
