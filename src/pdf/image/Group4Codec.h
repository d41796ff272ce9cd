// CCITT Group 4 (T.6) data decoded and encoded a row at a time as the row's changing elements:
// the positions, ascending, where a pixel differs from the one to its left (a white pixel
// stands left of every row). That is the form both directions of the code work in, so a row
// never has to be spread into pixels, and a bilevel page is re-encoded at the speed of a copy.
//
// "White" and "black" are the code's two colours: white is a 0 bit of a packed row, black a 1
// bit, whatever the TIFF's photometric interpretation makes of them.
//
// The decoder is strict: it takes only what the standard allows (no uncompressed mode, no
// line ends inside the block, no run past the row, no data missing), so that data it accepts
// decodes to the same pixels in every conforming reader. The encoder writes the same bytes as
// libtiff's Group 4 encoder: the standard choice of modes, the end-of-block code, zero bits up
// to the last whole byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Group4Decoder {
public:
    // The data must outlive the decoder. lsbFirst: each byte holds its first bit in its lowest
    // bit (TIFF fill order 2).
    Group4Decoder(std::string_view data, uint32_t width, bool lsbFirst = false);

    // Decodes the next row; false when the data does not hold one more valid row (the decoder
    // then stays failed). The row's changing elements are in rowChanges() until the next call.
    bool nextRow();
    // The changing elements of the row decoded last, each below the width.
    const uint32_t* rowChanges() const { return reference.data(); }
    size_t rowChangeCount() const { return referenceCount; }

    // Whether the end-of-block code follows the rows decoded so far at once.
    bool atEndOfBlock() const;
    // Whether every row decoded so far is valid.
    bool good() const { return !failed; }

private:
    // The data as read, in the order of its bits: a fill order 2 strip is reversed into a
    // copy of its own.
    std::string reversed;
    std::string_view data;
    uint32_t width;
    bool failed = false;
    // The reading position: the bits that follow it, from the highest, windowBits of them taken
    // from the data, which is taken up to nextByte.
    size_t nextByte = 0;
    uint64_t window = 0;
    int windowBits = 0;
    // The row decoded last (the next one's reference) and the row being decoded; both end with
    // three copies of the width, which the searches run into.
    std::vector<uint32_t> reference;
    std::vector<uint32_t> current;
    size_t referenceCount = 0;
};

class Group4Encoder {
public:
    // maxBytes: the most the encoded data may grow to; beyond it the encoder fails.
    Group4Encoder(uint32_t width, uint64_t maxBytes);

    // Codes one row given by its changing elements (ascending, each below the width).
    void addRow(const uint32_t* changes, size_t count);
    // Codes one row of packed pixels (the first pixel in the highest bit of the first byte; the
    // bits past the width are ignored).
    void addPackedRow(const unsigned char* row);
    // Ends the block, pads the last byte and hands the data over; empty when it failed.
    std::string finish();
    bool good() const { return !failed; }

private:
    // Codes current against reference, then makes it the reference.
    void encodeCurrent();
    void put(uint32_t code, unsigned length);
    void putRun(uint32_t run, bool black);
    void flushWord();

    uint32_t width;
    uint64_t maxBytes;
    bool failed = false;
    std::string out;
    uint64_t bits = 0; // pending bits, the first in the highest of the low `pending`
    unsigned pending = 0;
    std::vector<uint32_t> reference;
    std::vector<uint32_t> current;
};

// The changing elements of a row of packed pixels of the width, appended to changes (which is
// cleared first).
void packedRowChanges(const unsigned char* row, uint32_t width, std::vector<uint32_t>& changes);
// The row's pixels from its changing elements, packed; the padding bits of the last byte are 0.
void changesToPackedRow(const uint32_t* changes, size_t count, uint32_t width, unsigned char* row);
