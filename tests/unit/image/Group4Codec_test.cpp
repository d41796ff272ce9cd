#include "pdf/image/Group4Codec.h"

#include "ImageTestKit.h"

#include <gtest/gtest.h>

#include <random>

using namespace imagekit;

namespace {

// Pages that meet every case of the code: text-like noise, runs about every makeup boundary
// (a row's runs are cut from the list at an offset of its own, so rows differ and runs cross
// them), fine stripes and single pixels that keep the vertical modes busy, black and white
// rows.
enum class Pattern { Noise, Runs, Stripes, Checker, Black, White };

const uint32_t boundaryRuns[] = {1,    2,    3,    4,    7,    63,   64,   65,   127,
                                 128,  129,  1727, 1728, 1729, 1791, 1792, 1793, 2559,
                                 2560, 2561, 2623, 2624, 2625, 5119, 5120, 5184, 4961};

TiffPage patternPage(Pattern pattern, uint32_t width, uint32_t height, uint32_t seed) {
    TiffPage p = noisePage(width, height, seed);
    if (pattern == Pattern::Noise)
        return p;
    std::mt19937 random(seed);
    for (uint32_t row = 0; row < height; ++row) {
        std::vector<uint32_t> changes;
        uint32_t x = 0;
        size_t k = row * 7 % std::size(boundaryRuns);
        bool black = false;
        switch (pattern) {
        case Pattern::Runs:
            while (x < width) {
                x += boundaryRuns[k++ % std::size(boundaryRuns)] + (random() % 3 == 0 ? 1 : 0);
                black = !black;
                if (x < width)
                    changes.push_back(x);
            }
            break;
        case Pattern::Stripes:
            for (x = row % 3; x < width; x += 2 + (x / 5 + row) % 3)
                changes.push_back(x);
            break;
        case Pattern::Checker:
            for (x = row % 2; x < width; ++x)
                changes.push_back(x);
            break;
        case Pattern::Black:
            changes.push_back(0);
            break;
        default:
            break;
        }
        changesToPackedRow(changes.data(), changes.size(), width,
                           reinterpret_cast<unsigned char*>(p.pixels.data()) + row * p.rowBytes());
    }
    return p;
}

std::string ourGroup4(const TiffPage& p, uint64_t maxBytes = TiffHandle::kMaxAllocation) {
    Group4Encoder encoder(p.width, maxBytes);
    for (uint32_t row = 0; row < p.height; ++row)
        encoder.addPackedRow(reinterpret_cast<const unsigned char*>(p.pixels.data()) +
                             row * p.rowBytes());
    return encoder.finish();
}

// The rows our decoder reads from the data, packed, padding bits 0; "" when it refuses them.
std::string ourDecoding(const std::string& data, uint32_t width, uint32_t height,
                        bool lsbFirst = false, bool* endOfBlock = nullptr) {
    Group4Decoder decoder(data, width, lsbFirst);
    const size_t rowBytes = (width + 7) / 8;
    std::string rows(rowBytes * height, '\0');
    for (uint32_t r = 0; r < height; ++r) {
        if (!decoder.nextRow())
            return "";
        changesToPackedRow(decoder.rowChanges(), decoder.rowChangeCount(), width,
                           reinterpret_cast<unsigned char*>(rows.data()) + r * rowBytes);
    }
    if (endOfBlock != nullptr)
        *endOfBlock = decoder.atEndOfBlock();
    return rows;
}

std::string withoutPadding(const TiffPage& p) {
    Bitmap b;
    b.width = p.width;
    b.height = p.height;
    b.rows = p.pixels;
    clearPadding(b);
    return b.rows;
}

// Group 4 data written code by code, as the standard prints the codes.
struct Bits {
    std::string text;
    Bits& operator<<(const char* code) {
        text += code;
        return *this;
    }
    std::string bytes() const {
        std::string out((text.size() + 7) / 8, '\0');
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '1')
                out[i / 8] = static_cast<char>(out[i / 8] | 0x80 >> (i % 8));
        return out;
    }
};

constexpr const char* V0 = "1";
constexpr const char* VR1 = "011";
constexpr const char* VL1 = "010";
constexpr const char* VL3 = "0000010";
constexpr const char* P = "0001";
constexpr const char* H = "001";
constexpr const char* EOFB = "000000000001000000000001";

} // namespace

// Our encoder writes libtiff's bytes, and our decoder reads libtiff's data back to the page,
// at every width from 1 to 64 and the widths scanners write, for every kind of page.
TEST(Group4Codec, SameBytesAsLibtiffAndBackAtEveryWidth) {
    std::vector<uint32_t> widths;
    for (uint32_t w = 1; w <= 64; ++w)
        widths.push_back(w);
    for (uint32_t w = 1649; w <= 1657; ++w)
        widths.push_back(w);
    for (uint32_t w : {2480u, 2481u, 4961u, 5200u})
        widths.push_back(w);
    const Pattern patterns[] = {Pattern::Noise,   Pattern::Runs,  Pattern::Stripes,
                                Pattern::Checker, Pattern::Black, Pattern::White};
    for (uint32_t width : widths) {
        for (Pattern pattern : patterns) {
            SCOPED_TRACE("width " + std::to_string(width) + " pattern " +
                         std::to_string(int(pattern)));
            const uint32_t height = width < 100 ? 23 : 9;
            const TiffPage page = patternPage(pattern, width, height, width);
            const std::string theirs = libtiffGroup4(page);
            ASSERT_FALSE(theirs.empty());
            const std::string ours = ourGroup4(page);
            ASSERT_EQ(ours.size(), theirs.size());
            ASSERT_TRUE(ours == theirs);
            bool endOfBlock = false;
            ASSERT_TRUE(ourDecoding(theirs, width, height, false, &endOfBlock) ==
                        withoutPadding(page));
            EXPECT_TRUE(endOfBlock);
            // The same data with its bits in each byte reversed, as fill order 2 stores it.
            ASSERT_TRUE(ourDecoding(reversedBits(theirs), width, height, true) ==
                        withoutPadding(page));
        }
    }
}

// A real scan: libtiff's decoding of the page, encoded by us, is libtiff's own encoding, and
// our decoder reads the scanner's Group 4 strip to the same pixels libtiff reads.
TEST(Group4Codec, RealScanBothWays) {
    const std::string scan = fixtures::readFile(fixtures::render("tiffg4", 300, 2480, 3508));
    const Bitmap page = firstPage(scan);
    TiffPage p;
    p.width = page.width;
    p.height = page.height;
    p.pixels = page.rows;
    EXPECT_TRUE(ourGroup4(p) == libtiffGroup4(p));
    TiffHandle h = TiffHandle::openMemory(scan);
    const std::optional<std::string> strip = h.readRawStrip(0);
    ASSERT_TRUE(strip);
    bool endOfBlock = false;
    EXPECT_TRUE(ourDecoding(*strip, p.width, p.height, false, &endOfBlock) == page.rows);
    EXPECT_TRUE(endOfBlock);
}

// Rows are taken only as the standard writes them: anything else fails the decoder, which
// then stays failed.
TEST(Group4Decoder, RefusesWhatTheStandardDoesNotAllow) {
    const struct {
        const char* what;
        std::string data;
        bool valid;
    } cases[] = {
        {"one V0: a white row", (Bits() << V0).bytes(), true},
        {"VL1 from the row's end, then V0", (Bits() << VL1 << V0).bytes(), true},
        {"horizontal 16 white, 0 black",
         (Bits() << H << "101010"
                 << "0000110111")
             .bytes(),
         true},
        {"horizontal 0 white, 16 black",
         (Bits() << H << "00110101"
                 << "0000010111")
             .bytes(),
         true},
        {"pass at the row's end", (Bits() << P).bytes(), false},
        {"VR1 past the row's end", (Bits() << VR1).bytes(), false},
        {"VL3 to the same place twice", (Bits() << VL3 << VL3 << VL3 << VL3 << VL3).bytes(), false},
        {"runs past the row",
         (Bits() << H << "10100"
                 << "0000100")
             .bytes(),
         false},
        {"empty second run inside the row",
         (Bits() << H << "1011"
                 << "0000110111")
             .bytes(),
         false},
        {"empty first run after the start",
         (Bits() << H << "1011"
                 << "011" << H << "00110101"
                 << "010")
             .bytes(),
         false},
        {"uncompressed mode", (Bits() << "0000001111").bytes(), false},
        {"line end inside the block", (Bits() << "000000000001").bytes(), false},
        {"no data", std::string(), false},
        {"makeup run longer than the row", (Bits() << H << "11011").bytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Group4Decoder decoder(c.data, 16);
        EXPECT_EQ(decoder.nextRow(), c.valid);
        EXPECT_EQ(decoder.good(), c.valid);
        if (!c.valid) {
            EXPECT_FALSE(decoder.nextRow());
        }
    }
}

// The end-of-block code is seen only where it stands right behind the last row.
TEST(Group4Decoder, EndOfBlockRightBehindTheRows) {
    const struct {
        const char* what;
        std::string data;
        bool endOfBlock;
    } cases[] = {
        {"end of block", (Bits() << V0 << EOFB).bytes(), true},
        {"nothing behind the row", (Bits() << V0).bytes(), false},
        {"another row first", (Bits() << V0 << V0 << EOFB).bytes(), false},
        {"half an end of block", (Bits() << V0 << "000000000001").bytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Group4Decoder decoder(c.data, 16);
        ASSERT_TRUE(decoder.nextRow());
        EXPECT_EQ(decoder.atEndOfBlock(), c.endOfBlock);
    }
}

// Data cut anywhere inside its rows is refused, however the missing bits would have read.
TEST(Group4Decoder, DataCutShortIsRefused) {
    for (uint32_t width : {5u, 1653u}) {
        SCOPED_TRACE(width);
        const TiffPage page = patternPage(Pattern::Noise, width, 12, 3);
        const std::string full = libtiffGroup4(page);
        // The end-of-block code and the padding take at most the last four bytes.
        for (size_t cut = 0; cut + 4 <= full.size(); ++cut)
            ASSERT_EQ(ourDecoding(full.substr(0, cut), width, 12), "") << cut;
        EXPECT_FALSE(ourDecoding(full, width, 12).empty());
    }
}

// Past its bound, the encoder fails and keeps nothing.
TEST(Group4Encoder, BoundOnTheEncodedSize) {
    const TiffPage page = patternPage(Pattern::Checker, 600, 40, 1);
    const std::string whole = ourGroup4(page);
    ASSERT_GT(whole.size(), 1000u);
    EXPECT_EQ(ourGroup4(page, whole.size()), whole);
    EXPECT_EQ(ourGroup4(page, 1000), "");
    Group4Encoder encoder(8, 0);
    encoder.addPackedRow(reinterpret_cast<const unsigned char*>("\x0F"));
    EXPECT_FALSE(encoder.good());
}

// A row's changes ignore the padding bits, and turn back into the same row.
TEST(Group4Codec, ChangesOfPackedRows) {
    const struct {
        uint32_t width;
        std::string row;
        std::vector<uint32_t> changes;
    } cases[] = {
        {3, "\xBF", {0, 1, 2}},
        {3, "\x1F", {}},
        {8, "\xFF", {0}},
        {9, std::string("\x00\x80", 2), {8}},
        {9, std::string("\x00\x7F", 2), {}},
        {64, std::string(7, '\0') + "\x01", {63}},
        {65, std::string(8, '\xFF') + std::string("\x00", 1), {0, 64}},
        {70, std::string(8, '\0') + std::string("\xFC", 1), {64}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> changes;
        packedRowChanges(reinterpret_cast<const unsigned char*>(c.row.data()), c.width, changes);
        EXPECT_EQ(changes, c.changes) << c.width;
    }
    std::mt19937 random(7);
    for (uint32_t width = 1; width <= 200; ++width) {
        std::string row((width + 7) / 8, '\0');
        for (char& b : row)
            b = static_cast<char>(random() & (random() & 1 ? 0xFF : 0x0F));
        std::vector<uint32_t> changes;
        packedRowChanges(reinterpret_cast<const unsigned char*>(row.data()), width, changes);
        std::string back(row.size(), '\x55');
        changesToPackedRow(changes.data(), changes.size(), width,
                           reinterpret_cast<unsigned char*>(back.data()));
        Bitmap b;
        b.width = width;
        b.height = 1;
        b.rows = row;
        clearPadding(b);
        ASSERT_EQ(back, b.rows) << width;
    }
}
