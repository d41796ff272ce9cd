// Cuts a TrueType font (or one face of a collection) down to the outlines of a set of glyphs,
// the glyphs their composites are built from and glyph 0, keeping glyph ids: a glyph left out
// keeps its slot in loca, with no data. Only a fixed list of tables is kept; the result is a
// whole font file in memory, its tables on 4-byte boundaries, every table checksum computed
// from the bytes written and head's checkSumAdjustment set for the whole file. TrueType
// outlines only: a CFF font fails. Used once: construct, call subset, release.
#pragma once

#include "pdf/font/FontDataReader.h"
#include "pdf/font/PdfBaseFont.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TTFSubSet : public FontDataReader {
public:
    // The glyph ids to keep are the keys of the glyph map (its lists are not used). keepNames
    // selects the 12-table list (OS/2, cmap and name besides the glyph tables),
    // else keepCmap the 10-table list, else the 9 glyph and hinting tables. The font data is
    // taken over (a copy, or moved in).
    TTFSubSet(const std::string& path, std::string fontData, int64_t startPosition,
              const PdfGlyphMap& glyphs, uint32_t faceOffset, bool keepCmap, bool keepNames);
    // The same over bytes that the caller keeps unchanged until the subsetter is released
    // (a TTF's fontBytes), without a copy.
    TTFSubSet(const std::string& path, std::string_view fontData, int64_t startPosition,
              const PdfGlyphMap& glyphs, uint32_t faceOffset, bool keepCmap, bool keepNames);

    // The new font file. Throws a constant text: "EOF", or the message of the missing or
    // unfit table.
    std::string subset();

    // Up to n bytes from the position into buffer from index on, fewer at the end of the
    // data (or of the buffer); the position moves by the number read, which is returned.
    int64_t readBytesAt(std::vector<unsigned char>& buffer, size_t index, int64_t n);
    std::string readTag(int64_t n) { return readString(n); }

    void writeUShort(int32_t value);
    void writeULong(uint32_t value);
    void writeTag(const std::string& tag);

    // The sum of the buffer as big-endian 32-bit words, a last partial word padded with 0.
    static uint32_t calcChecksum(const unsigned char* bytes, size_t length);
    static uint32_t calcChecksum(const std::vector<unsigned char>& buffer) {
        return calcChecksum(buffer.data(), buffer.size());
    }

    // How deep composites may nest: components further down are not followed.
    static constexpr int32_t maxCompositeDepth = 16;

private:
    struct TableRecord {
        uint32_t checkSum = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    // A piece of the new glyf: length bytes from the font data.
    struct GlyphCopy {
        int64_t from = 0;
        uint32_t length = 0;
    };

    void gen_subTabDir();
    void readLoca();
    void flatGlyphs();
    void checkGlyphComposite(int32_t glyph, int32_t depth);
    void addGlyph(int32_t glyph, int32_t depth);
    void gen_newGlyfLoca();
    void gen_DttfHmtxTab();
    void gen_locaBytes();
    void assembleFont();
    const TableRecord* findTable(const std::string& tag) const;
    // Writes the new loca's entries at out.
    void writeLoca(unsigned char* out) const;

    TTFDttf dttf;
    std::map<std::string, TableRecord> tables;
    std::string path;
    bool keepCmap;
    bool keepNames;
    bool shortOffsets = false;
    const TableRecord* loca = nullptr;
    // The loca offsets that a dttf list gives; a font without one is read where loca stands.
    std::vector<uint32_t> dttfOffsets;
    TTFGlyphSlots slots;
    // Glyph ids 0-65535 only, in order of insertion; glyphDepth marks those in the list with
    // their composite depth (-1: not in the list).
    std::vector<int32_t> glyphList;
    std::vector<int8_t> glyphDepth;
    uint32_t glyfOffset = 0;
    uint32_t glyfLength = 0;
    // The new glyf and loca, written straight into the output: the glyphs to copy by
    // ascending id (each with its loca entry), and the pieces of glyf in order.
    std::vector<std::pair<size_t, uint32_t>> copiedLengths;
    std::vector<GlyphCopy> glyfPieces;
    // A dttf font's last glyph that takes the rest of glyf adds one loca entry.
    bool extraLocaEntry = false;
    std::vector<unsigned char> newHmtx;
    uint32_t newGlyfLength = 0;
    uint32_t newLocaLength = 0;
    uint32_t newHmtxLength = 0;
    std::string output;
    int64_t outputPos = 0;
    uint32_t faceOffset;
    int32_t numGlyphs = 65536;
};
