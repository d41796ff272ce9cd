/*
 * Checks the reading of image headers: format, size, colour space, resolution and the Adobe and
 * end-of-image markers, or a fixed error text for data that is refused. Most JPEG inputs are put
 * together segment by segment with a small builder, and their Exif blocks with a second one for
 * TIFF structures; others are rendered scans or files of the fuzz corpus. Probing goes through one
 * helper that copies the bytes into a heap block of exact size and turns a thrown text into a
 * return value. Tests can therefore compare errors, cuts at any byte and results in the same way.
 */
#include "platform/ImageProbe.h"

#include "ScanFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Format = ImageProbe::Format;

// JPEG stores 16-bit numbers high byte first: 300 is 0x012C and gives 01 2C. The braces build a
// string of exactly two characters, so zero bytes are kept.
std::string be16(unsigned v) {
    return {char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// A JPEG's marker segments, enough for the probe (no tables, no real entropy data).
struct Jpeg {
    // Every picture begins with the start-of-image marker. The methods append in call order and
    // return the object, so a chain of calls reads like the file; scan() also writes the
    // end-of-image marker and normally comes last.
    std::string bytes = "\xFF\xD8";

    Jpeg& segment(unsigned marker, const std::string& payload) {
        bytes += '\xFF';
        bytes += char(marker);
        // The length field counts its own two bytes but not the marker: a payload of 6 is
        // announced as 8. The field has 16 bits, so a payload may hold at most 65533 bytes.
        bytes += be16(unsigned(payload.size() + 2));
        bytes += payload;
        return *this;
    }
    Jpeg& jfif(unsigned units, unsigned x, unsigned y) {
        // The payload is the name with its zero, a version, the unit, both densities and a
        // thumbnail size of 0 by 0. The explicit count of 7 keeps the bytes behind the embedded
        // zero, where a plain literal would end.
        return segment(0xE0, std::string("JFIF\0\1\2", 7) + char(units) + be16(x) + be16(y) +
                                 std::string(2, '\0'));
    }
    Jpeg& exif(const std::string& tiff) { return segment(0xE1, std::string("Exif\0\0", 6) + tiff); }
    Jpeg& adobe(unsigned transform) {
        // The transform is the twelfth byte, behind the five letters, a two-byte version and two
        // flag words of two bytes each.
        return segment(0xEE, std::string("Adobe\0\x64\0\0\0\0", 11) + char(transform));
    }
    // The defaults describe an ordinary baseline picture of 600 by 400 with three components.
    // Height comes before width, in the parameters as in the frame header.
    Jpeg& frame(unsigned marker = 0xC0, unsigned precision = 8, unsigned h = 400, unsigned w = 600,
                unsigned nf = 3, unsigned sampling = 0x11) {
        std::string p = std::string(1, char(precision)) + be16(h) + be16(w) + char(nf);
        // Each component takes three bytes: id, sampling factors and table number, so three
        // components make a payload of 6 + 9 = 15. Only the first one gets `sampling`, whose hex
        // digits are the horizontal and vertical factors: 0x15 means 1 by 5.
        for (unsigned c = 0; c < nf; ++c)
            p += std::string{char(c + 1), char(c == 0 ? sampling : 0x11), char(c ? 1 : 0)};
        return segment(marker, p);
    }
    Jpeg& scan() {
        // A scan header for one component: its count, id and tables, then the coefficient range 0
        // to 63 and the approximation bits.
        segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
        // FF 00 within entropy data is a stuffed byte and not a marker, so a search for the end
        // has to pass over it to the FF D9 appended next.
        bytes += std::string("\x12\x34\xFF\x00\x56", 5);
        bytes += "\xFF\xD9";
        return *this;
    }
};

// A classic TIFF structure with one directory, as an Exif block carries it.
struct TiffBlock {
    bool little;
    std::string bytes;

    explicit TiffBlock(bool le) : little(le) {
        // The byte order shows twice: as II or MM, and in the position of the number 42, the '*',
        // within its two bytes. Offsets in the block count from here.
        bytes = le ? std::string("II*\0", 4) : std::string("MM\0*", 4);
    }
    void u16(unsigned v) {
        char b[2] = {char(v & 0xFF), char(v >> 8 & 0xFF)};
        if (!little)
            std::swap(b[0], b[1]);
        bytes.append(b, 2);
    }
    void u32(uint32_t v) {
        // The halves follow the same order as the bytes within them: 0x01020304 is written as 04
        // 03 02 01 in a little-endian block and as 01 02 03 04 in a big-endian one.
        if (little) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        } else {
            u16(v >> 16);
            u16(v & 0xFFFF);
        }
    }
};

// A TIFF fraction of two 32-bit numbers, eight bytes in the file; 11811 over 100 means 118.11.
struct Rational {
    uint32_t num, den;
};

// Exif with X/YResolution (when given) and ResolutionUnit (when given) in its first directory.
std::string exifResolution(bool little, std::optional<Rational> x, std::optional<Rational> y,
                           std::optional<unsigned> unit) {
    TiffBlock t(little);
    const unsigned n =
        unsigned(x.has_value()) + unsigned(y.has_value()) + unsigned(unit.has_value());
    // The directory starts at offset 8, directly behind the header that this number completes.
    t.u32(8);
    t.u16(n);
    // The first free offset behind the directory: 8 bytes of header, 2 for the entry count, 12 for
    // each entry and 4 for the offset of the next directory. With three entries the values start
    // at 50.
    uint32_t data = 8 + 2 + 12 * n + 4;
    std::vector<Rational> values;
    // A fraction does not fit into an entry's four value bytes, so the entry gets an offset and
    // the number is queued. The queue must be written in the order of these calls, as each one
    // moves the offset by 8: with three entries X lies at 50 and Y at 58.
    auto rational = [&](unsigned tag, Rational r) {
        t.u16(tag);
        t.u16(5);
        t.u32(1);
        t.u32(data);
        data += 8;
        values.push_back(r);
    };
    if (x)
        rational(282, *x);
    if (y)
        rational(283, *y);
    // The unit is a 16-bit number, type 3, and sits in the entry itself, padded to four bytes by
    // the zero. It comes last because TIFF wants entries in rising tag order: 282, 283, 296.
    if (unit) {
        t.u16(296);
        t.u16(3);
        t.u32(1);
        t.u16(*unit);
        t.u16(0);
    }
    // Offset 0 says that no directory follows. These are the 4 bytes counted in `data`, so the
    // queued fractions must come directly after them.
    t.u32(0);
    for (const Rational& r : values) {
        t.u32(r.num);
        t.u32(r.den);
    }
    return t.bytes;
}

// Runs the probe on a copy of exactly `size` bytes on the heap, so the sanitizer catches any
// read past the end. Returns the thrown text, or null when the probe succeeded.
const char* probeError(const std::string& data, size_t size,
                       std::optional<ImageProbe>* out = nullptr) {
    // `size` must not exceed the length of `data`, as that many bytes are copied. For size 0 the
    // probe gets an empty view whose pointer is still not null.
    std::unique_ptr<char[]> copy(new char[size == 0 ? 1 : size]);
    std::memcpy(copy.get(), data.data(), size);
    try {
        ImageProbe p(std::string_view(copy.get(), size));
        // The result is copied out because the caller reads it after the heap block has been
        // released.
        if (out)
            out->emplace(p);
        return nullptr;
    } catch (const char* text) {
        // The pointer itself is passed on, so the thrown text has to outlive the probe.
        return text;
    }
}

const char* probeError(const std::string& data) {
    return probeError(data, data.size());
}

ImageProbe probe(const std::string& data) {
    std::optional<ImageProbe> p;
    const char* error = probeError(data, data.size(), &p);
    if (error)
        ADD_FAILURE() << error;
    // A recorded failure does not stop the test; the caller goes on with the probe of empty data,
    // whose format is Other.
    return p.value_or(ImageProbe(std::string_view()));
}

} // namespace

TEST(ImageProbe, RealScansFromGhostscript) {
    struct Row {
        const char* device;
        int components;
        uint32_t flags;
        float dpi; // Ghostscript's CMYK JPEG carries no JFIF segment
        bool adobe;
    };
    const Row rows[] = {
        {"jpeg", 3, ImageProbe::kFlagColorSpaceRgb, 300, false},
        {"jpeggray", 1, ImageProbe::kFlagColorSpaceGray, 300, false},
        {"jpegcmyk", 4, ImageProbe::kFlagColorSpaceCmyk, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.device);
        // 2480 by 3508 pixels is an A4 page at 300 dpi: 210 mm / 25.4 * 300 is about 2480.
        const ImageProbe p = probe(fixtures::readFile(fixtures::render(r.device, 300, 2480, 3508)));
        EXPECT_EQ(p.rawFormat(), Format::Jpeg);
        EXPECT_EQ(p.width(), 2480u);
        EXPECT_EQ(p.height(), 3508u);
        EXPECT_EQ(p.components(), r.components);
        EXPECT_EQ(p.flags(), r.flags);
        EXPECT_EQ(p.horizontalResolution(), r.dpi);
        EXPECT_EQ(p.verticalResolution(), r.dpi);
        EXPECT_EQ(p.hasAdobeMarker(), r.adobe);
        // The CMYK scan has the marker with transform 0; for the other two, 0 is the value without
        // a marker. hasAdobeMarker() is needed to tell the cases apart.
        EXPECT_EQ(p.adobeTransform(), 0);
    }
    for (const char* device : {"tiffg4", "tifflzw"}) {
        const ImageProbe p = probe(fixtures::readFile(fixtures::render(device, 300, 2480, 3508)));
        EXPECT_EQ(p.rawFormat(), Format::Tiff) << device;
    }
}

TEST(ImageProbe, RealJpegCutAnywhereInItsHeadersFailsCleanly) {
    // Every cut before the end of the first scan header is refused with a text; from there on
    // the entropy data is the decoder's business and the headers read the same.
    const std::string full = fixtures::readFile(fixtures::render("jpeggray", 300, 2480, 3508));
    // The loop copies up to 4096 bytes out of this file, so it must be longer than that.
    ASSERT_GT(full.size(), 4096u);
    bool accepted = false;
    for (size_t n = 0; n <= 4096; ++n) {
        std::optional<ImageProbe> p;
        const char* error = probeError(full, n, &p);
        if (accepted) {
            ASSERT_EQ(error, nullptr) << n;
        } else if (error == nullptr) {
            // With 0 or 1 byte the signature is incomplete and the probe succeeds with format
            // Other, which must not count. The first success from 2 bytes on sets the flag for
            // good, and after that no longer cut may fail.
            accepted = n >= 2;
            ASSERT_TRUE(accepted || p->rawFormat() == Format::Other) << n;
        }
        if (error == nullptr && p->rawFormat() == Format::Jpeg) {
            ASSERT_EQ(p->width(), 2480u) << n;
            ASSERT_EQ(p->height(), 3508u) << n;
        }
    }
    // Without this the test would also pass if all the cuts were refused.
    EXPECT_TRUE(accepted);
}

TEST(ImageProbe, SignaturesGiveTheFormat) {
    // "BM" and twelve bytes are the 14-byte file header. The number behind it is the size of the
    // next header and tells the two BMP forms apart: 40 here, 12 for the core header below.
    std::string bmpInfo = "BM" + std::string(12, '\0');
    bmpInfo += std::string("\x28\0\0\0", 4);       // header size 40
    bmpInfo += std::string("\x58\x02\0\0", 4);     // width 600
    bmpInfo += std::string("\x70\xFE\xFF\xFF", 4); // height -400: rows top-down
    bmpInfo += std::string("\1\0\x18\0", 4) + std::string(8, '\0');
    bmpInfo += std::string("\x13\x0B\0\0\x13\x0B\0\0", 8); // 2835 px/m = 72 dpi
    bmpInfo += std::string(8, '\0');
    // The core header has 16-bit sizes, 0x20 by 0x10 or 32 by 16, and no resolution fields, so 0
    // dpi is expected.
    const std::string bmpCore = "BM" + std::string(12, '\0') + std::string("\x0C\0\0\0", 4) +
                                std::string("\x20\0\x10\0\1\0\x18\0", 8);

    struct Row {
        const char* what;
        std::string bytes;
        Format format;
        uint32_t width, height;
        float dpi;
    };
    // GIF sizes are little-endian: 58 02 is 600 and 90 01 is 400. For TIFF only the format is
    // reported, so size and resolution stay 0. "II+" and "II*" are three bytes long here; without
    // the fourth the signature is incomplete and the format is Other.
    const Row rows[] = {
        {"GIF87a", std::string("GIF87a\x58\x02\x90\x01", 10), Format::Gif, 600, 400, 0},
        {"GIF89a", std::string("GIF89a\x01\0\x01\0", 10), Format::Gif, 1, 1, 0},
        {"BMP info header", bmpInfo, Format::Bmp, 600, 400, 2835 * 0.0254f},
        {"BMP core header", bmpCore, Format::Bmp, 32, 16, 0},
        {"TIFF little-endian", std::string("II*\0\x08\0\0\0", 8), Format::Tiff, 0, 0, 0},
        {"TIFF big-endian", std::string("MM\0*\0\0\0\x08", 8), Format::Tiff, 0, 0, 0},
        {"BigTIFF little-endian", std::string("II+\0\x08\0\0\0", 8), Format::Tiff, 0, 0, 0},
        {"BigTIFF big-endian", std::string("MM\0+\0\x08\0\0", 8), Format::Tiff, 0, 0, 0},
        {"II+ without its zero", "II+", Format::Other, 0, 0, 0},
        {"mixed byte order", std::string("IM\0*", 4), Format::Other, 0, 0, 0},
        {"PNG", "\x89PNG\r\n\x1A\n", Format::Other, 0, 0, 0},
        {"empty", "", Format::Other, 0, 0, 0},
        {"a lone FF", "\xFF", Format::Other, 0, 0, 0},
        {"II* without its zero", "II*", Format::Other, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const ImageProbe p = probe(r.bytes);
        EXPECT_EQ(p.rawFormat(), r.format);
        EXPECT_EQ(p.width(), r.width);
        EXPECT_EQ(p.height(), r.height);
        EXPECT_FLOAT_EQ(p.horizontalResolution(), r.dpi);
        EXPECT_FLOAT_EQ(p.verticalResolution(), r.dpi);
        // GIF and BMP are reported as RGB, while a TIFF's colour space is not read at this point
        // and its flags stay 0.
        const bool colour = r.format == Format::Gif || r.format == Format::Bmp;
        EXPECT_EQ(p.flags(), colour ? ImageProbe::kFlagColorSpaceRgb : 0u);
        EXPECT_EQ(ImageProbe::isTiffSignature(r.bytes), r.format == Format::Tiff);
        EXPECT_FALSE(ImageProbe::isJpegSignature(r.bytes));
    }
    // The start of a JPEG is its signature, though not yet a JPEG the probe reads.
    EXPECT_TRUE(ImageProbe::isJpegSignature("\xFF\xD8"));
    EXPECT_FALSE(ImageProbe::isJpegSignature("\xFF\xD9"));
}

TEST(ImageProbe, CutOrInvalidGifAndBmpHeadersAreRefused) {
    struct Row {
        std::string bytes;
        const char* error;
    };
    // A null error marks a row that must be accepted. The third row ends after 14 + 4 + 20 = 38
    // bytes, where a 40-byte info header needs 54; the fourth announces a header of 16 bytes,
    // which is neither of the known sizes.
    const Row rows[] = {
        {"GIF89a\x01", "ImageProbe::ImageProbe ::: GIF header is truncated"},
        {"BM" + std::string(10, '\0'), "ImageProbe::ImageProbe ::: BMP header is truncated"},
        {"BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string(20, '\0'),
         "ImageProbe::ImageProbe ::: BMP header is truncated"},
        {"BM" + std::string(12, '\0') + std::string("\x10\0\0\0", 4) + std::string(40, '\0'),
         "ImageProbe::ImageProbe ::: BMP header is not supported"},
        // width 0; then a height of INT32_MIN, whose magnitude still fits the unsigned size
        {"BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string(36, '\0'),
         "ImageProbe::ImageProbe ::: BMP size is invalid"},
        {"BM" + std::string(12, '\0') + std::string("\x28\0\0\0\1\0\0\0\0\0\0\x80", 12) +
             std::string(28, '\0'),
         nullptr},
    };
    for (const Row& r : rows) {
        const char* error = probeError(r.bytes);
        if (r.error == nullptr) {
            EXPECT_EQ(error, nullptr);
            // The magnitude of INT32_MIN is 2147483648, one more than a signed 32-bit number can
            // hold, so it has to be formed in unsigned arithmetic.
            EXPECT_EQ(probe(r.bytes).height(), 0x80000000u);
        } else {
            ASSERT_NE(error, nullptr) << r.error;
            EXPECT_STREQ(error, r.error);
        }
    }
}

TEST(ImageProbe, FramesThatCannotPassThroughAreRefused) {
    const std::string head = Jpeg().jfif(1, 300, 300).bytes;
    auto with = [&](Jpeg j) {
        // Every builder starts with its own start-of-image marker; dropping those two bytes joins
        // the parts behind the one in `head`. The scan completes the file, so a probe that let the
        // bad frame pass would find nothing else to object to.
        j.bytes = head + j.bytes.substr(2);
        return j.scan().bytes;
    };
    struct Row {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Where a marker combines properties, lossless is reported before arithmetic or hierarchical
    // (SOF7, SOF11, SOF15), and arithmetic before hierarchical (SOF13). The row with components
    // beyond the frame header announces three but carries one: 9 bytes where 6 + 3 * 3 = 15 are
    // needed. Segment lengths 0 and 1 are impossible because the field counts its own two bytes.
    const Row rows[] = {
        {"12-bit samples", with(Jpeg().frame(0xC1, 12)),
         "ImageProbe::ImageProbe ::: JPEG samples are not 8-bit"},
        {"16-bit progressive", with(Jpeg().frame(0xC2, 16)),
         "ImageProbe::ImageProbe ::: JPEG samples are not 8-bit"},
        {"lossless SOF3", with(Jpeg().frame(0xC3)),
         "ImageProbe::ImageProbe ::: lossless JPEG is not supported"},
        {"hierarchical SOF5", with(Jpeg().frame(0xC5)),
         "ImageProbe::ImageProbe ::: hierarchical JPEG is not supported"},
        {"hierarchical SOF6", with(Jpeg().frame(0xC6)),
         "ImageProbe::ImageProbe ::: hierarchical JPEG is not supported"},
        {"lossless SOF7", with(Jpeg().frame(0xC7)),
         "ImageProbe::ImageProbe ::: lossless JPEG is not supported"},
        {"arithmetic SOF9", with(Jpeg().frame(0xC9)),
         "ImageProbe::ImageProbe ::: arithmetic-coded JPEG is not supported"},
        {"arithmetic SOF10", with(Jpeg().frame(0xCA)),
         "ImageProbe::ImageProbe ::: arithmetic-coded JPEG is not supported"},
        {"lossless arithmetic SOF11", with(Jpeg().frame(0xCB)),
         "ImageProbe::ImageProbe ::: lossless JPEG is not supported"},
        {"arithmetic SOF13", with(Jpeg().frame(0xCD)),
         "ImageProbe::ImageProbe ::: arithmetic-coded JPEG is not supported"},
        {"lossless arithmetic SOF15", with(Jpeg().frame(0xCF)),
         "ImageProbe::ImageProbe ::: lossless JPEG is not supported"},
        {"height 0, left to DNL", with(Jpeg().frame(0xC0, 8, 0)),
         "ImageProbe::ImageProbe ::: JPEG height is 0 (left to a DNL marker)"},
        {"width 0", with(Jpeg().frame(0xC0, 8, 400, 0)),
         "ImageProbe::ImageProbe ::: JPEG width is 0"},
        {"2 components", with(Jpeg().frame(0xC0, 8, 400, 600, 2)),
         "ImageProbe::ImageProbe ::: JPEG with 2 components is not supported"},
        {"0 components", with(Jpeg().frame(0xC0, 8, 400, 600, 0)),
         "ImageProbe::ImageProbe ::: JPEG component count is not 1, 3 or 4"},
        {"5 components", with(Jpeg().frame(0xC0, 8, 400, 600, 5)),
         "ImageProbe::ImageProbe ::: JPEG component count is not 1, 3 or 4"},
        {"sampling factor 0", with(Jpeg().frame(0xC0, 8, 400, 600, 3, 0x01)),
         "ImageProbe::ImageProbe ::: JPEG sampling factor is out of range"},
        {"sampling factor 5", with(Jpeg().frame(0xC0, 8, 400, 600, 3, 0x15)),
         "ImageProbe::ImageProbe ::: JPEG sampling factor is out of range"},
        {"components beyond the frame header",
         with(Jpeg().segment(0xC0, std::string("\x08\x01\x90\x02\x58\x03\x01\x11\x00", 9))),
         "ImageProbe::ImageProbe ::: JPEG frame header is too short"},
        {"frame header of 5 bytes",
         with(Jpeg().segment(0xC0, std::string("\x08\x01\x90\x02\x58", 5))),
         "ImageProbe::ImageProbe ::: JPEG frame header is too short"},
        {"two frame headers", with(Jpeg().frame().frame()),
         "ImageProbe::ImageProbe ::: JPEG has more than one frame header"},
        {"scan before any frame", with(Jpeg()),
         "ImageProbe::ImageProbe ::: JPEG has no frame header before its first scan"},
        {"end of image before any scan", head + "\xFF\xD9",
         "ImageProbe::ImageProbe ::: JPEG data ends before its first scan"},
        {"second start of image", head + "\xFF\xD8" + with(Jpeg().frame()).substr(2),
         "ImageProbe::ImageProbe ::: JPEG has a misplaced start-of-image marker"},
        {"segment length 0",
         head + std::string("\xFF\xE1\x00\x00", 4) + with(Jpeg().frame()).substr(2),
         "ImageProbe::ImageProbe ::: JPEG segment length is invalid"},
        {"segment length 1",
         head + std::string("\xFF\xE1\x00\x01", 4) + with(Jpeg().frame()).substr(2),
         "ImageProbe::ImageProbe ::: JPEG segment length is invalid"},
        {"segment longer than the file", head + std::string("\xFF\xE1\xFF\xFF", 4) + "Exif",
         "ImageProbe::ImageProbe ::: JPEG segment runs past the end of the data"},
        {"just the signature", "\xFF\xD8",
         "ImageProbe::ImageProbe ::: JPEG data ends before its first scan"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const char* error = probeError(r.bytes);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error, r.error);
    }
}

TEST(ImageProbe, FramesThatPassThrough) {
    struct Row {
        unsigned marker, components;
        uint32_t flags;
    };
    const Row rows[] = {
        {0xC0, 1, ImageProbe::kFlagColorSpaceGray},
        {0xC1, 3, ImageProbe::kFlagColorSpaceRgb}, // extended sequential, 8-bit Huffman
        {0xC2, 4, ImageProbe::kFlagColorSpaceCmyk},
    };
    for (const Row& r : rows) {
        // The limits themselves must be accepted: 65535 is the most the 16-bit height can hold, 1
        // the smallest width, and 0x44 the largest sampling factor in both directions.
        const ImageProbe p =
            probe(Jpeg().frame(r.marker, 8, 65535, 1, r.components, 0x44).scan().bytes);
        EXPECT_EQ(p.width(), 1u);
        EXPECT_EQ(p.height(), 65535u);
        EXPECT_EQ(p.components(), int(r.components));
        EXPECT_EQ(p.flags(), r.flags);
        EXPECT_FALSE(p.hasAdobeMarker());
    }
}

TEST(ImageProbe, TruncatedAtEveryByteIsRefusedUntilTheScanHeaderIsWhole) {
    Jpeg j;
    // JFIF says 300 and Exif 200, so the result shows which of the two was used.
    j.jfif(1, 300, 300).exif(exifResolution(true, Rational{200, 1}, Rational{200, 1}, 2u));
    j.adobe(2).frame(0xC2, 8, 400, 600, 4);
    // Taken before scan() appends anything: marker, length and payload of the scan header add 2 +
    // 2 + 6 bytes. A cut at this size is the shortest one that must be accepted.
    const size_t scanHeaderEnd = j.bytes.size() + 2 + 2 + 6;
    j.scan();
    // Starts at 2, because a shorter piece has no JPEG signature and is not an error.
    for (size_t n = 2; n < scanHeaderEnd; ++n) {
        const char* error = probeError(j.bytes, n);
        ASSERT_NE(error, nullptr) << "accepted a cut after " << n << " bytes";
        // 31 characters cover the prefix up to and including "JPEG"; the rest of the text depends
        // on where the cut falls.
        EXPECT_EQ(std::strncmp(error, "ImageProbe::ImageProbe ::: JPEG", 31), 0) << error;
    }
    for (size_t n = scanHeaderEnd; n <= j.bytes.size(); ++n) {
        std::optional<ImageProbe> p;
        ASSERT_EQ(probeError(j.bytes, n, &p), nullptr) << n;
        EXPECT_EQ(p->components(), 4);
        EXPECT_TRUE(p->hasAdobeMarker());
        EXPECT_EQ(p->adobeTransform(), 2);
        EXPECT_EQ(p->horizontalResolution(), 300.f);
        // Only the whole file ends with its end-of-image marker.
        EXPECT_EQ(p->hasEndOfImage(), n == j.bytes.size()) << n;
    }
}

TEST(ImageProbe, EndOfImageMarkerBehindTheScans) {
    const std::string thumbnail("\xFF\xD8\xFF\xD9", 4);
    struct Row {
        const char* what;
        std::string bytes;
        bool end;
    };
    Jpeg whole;
    whole.frame().scan();
    Jpeg thumb; // an Exif thumbnail before the frame holds a marker of its own
    thumb.exif(exifResolution(true, std::nullopt, std::nullopt, std::nullopt) + thumbnail);
    thumb.frame().scan();
    Jpeg progressive; // tables and a second scan between the first scan and the end
    progressive.frame(0xC2).scan();
    // scan() has closed the file with FF D9. Those two bytes are taken off so that a table segment
    // and a second scan can follow.
    progressive.bytes.resize(progressive.bytes.size() - 2);
    // One byte for the table's class and id and sixteen code counts of 0 make a Huffman table
    // without codes.
    progressive.segment(0xC4, std::string(17, '\0')).scan();
    const std::string cutWhole = whole.bytes.substr(0, whole.bytes.size() - 2);
    // Stuffed bytes and the restart markers FF D0 to FF D7 belong to the entropy data, so the
    // search has to go on behind them. The FF D9 in the Exif thumbnail lies inside a segment
    // before the scan and must not count, and a lone FF at the end is no marker.
    const Row rows[] = {
        {"whole", whole.bytes, true},
        {"data behind the end", whole.bytes + "trailer", true},
        {"progressive", progressive.bytes, true},
        {"cut before the marker", cutWhole, false},
        {"cut inside the marker", whole.bytes.substr(0, whole.bytes.size() - 1), false},
        {"stuffed byte and restart, then cut", cutWhole + std::string("\xFF\x00\xFF\xD0", 4),
         false},
        {"restart, then the end", cutWhole + std::string("\xFF\xD3\x11\xFF\xD9", 5), true},
        {"marker only in the thumbnail", thumb.bytes.substr(0, thumb.bytes.size() - 2), false},
        {"thumbnail and the end", thumb.bytes, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(probe(r.bytes).hasEndOfImage(), r.end) << r.what;
}

TEST(ImageProbe, BytesBetweenSegmentsAreSkippedAsDecodersDo) {
    Jpeg j;
    j.bytes += "\xFF\xFF\xFF"; // fill bytes before a marker
    j.jfif(1, 150, 150);
    j.bytes += "junk";     // stray bytes between segments
    j.bytes += "\xFF\xD0"; // a restart marker has no length
    j.bytes += "\xFF\x00"; // nor has a stuffed zero
    j.frame().scan();
    const ImageProbe p = probe(j.bytes);
    // The size comes from behind the stray bytes and the density from before them, so both must
    // survive the skipping.
    EXPECT_EQ(p.width(), 600u);
    EXPECT_EQ(p.horizontalResolution(), 150.f);
}

TEST(ImageProbe, ResolutionFromJfifElseExif) {
    const std::string exif200 = exifResolution(true, Rational{200, 1}, Rational{200, 1}, 2u);
    struct Row {
        const char* what;
        std::optional<std::array<unsigned, 3>> jfif; // units, x, y
        std::string exif;
        float x, y;
    };
    // 118 dots per centimetre are 299.72 per inch.
    const float cm118 = float(118 * 2.54);
    // JFIF or Exif is chosen for both axes together: 300 by 0 stays with JFIF and leaves y at 0,
    // although Exif offers 200, while 0 by 0 or a mere aspect ratio hands over to Exif. Values
    // outside 1 to 100000 dpi count as missing: 65535 per centimetre is about 166459 dpi and is
    // dropped, 39370 gives 99999.8 and stays, and the Exif value 1/3 is too small.
    const Row rows[] = {
        {"JFIF in inches", std::array{1u, 300u, 300u}, "", 300, 300},
        {"JFIF in centimetres", std::array{2u, 118u, 118u}, "", cm118, cm118},
        {"JFIF aspect ratio only", std::array{0u, 1u, 1u}, "", 0, 0},
        {"JFIF aspect ratio only, Exif", std::array{0u, 1u, 1u}, exif200, 200, 200},
        {"JFIF wins over Exif", std::array{1u, 300u, 600u}, exif200, 300, 600},
        {"JFIF density 0, Exif", std::array{1u, 0u, 0u}, exif200, 200, 200},
        {"JFIF one axis", std::array{1u, 300u, 0u}, exif200, 300, 0},
        {"JFIF unknown unit", std::array{3u, 300u, 300u}, "", 0, 0},
        {"JFIF 65535 per cm is huge", std::array{2u, 65535u, 39370u}, "", 0, 99999.8f},
        {"no JFIF, Exif", std::nullopt, exif200, 200, 200},
        {"Exif big-endian in centimetres", std::nullopt,
         exifResolution(false, Rational{11811, 100}, Rational{11811, 100}, 3u),
         float(118.11 * 2.54), float(118.11 * 2.54)},
        {"Exif without its unit means inches", std::nullopt,
         exifResolution(true, Rational{72, 1}, Rational{96, 1}, std::nullopt), 72, 96},
        {"Exif unit 'none'", std::nullopt,
         exifResolution(true, Rational{72, 1}, Rational{72, 1}, 1u), 0, 0},
        {"Exif denominator 0", std::nullopt,
         exifResolution(true, Rational{72, 0}, Rational{300, 1}, 2u), 0, 300},
        {"Exif huge and tiny", std::nullopt,
         exifResolution(true, Rational{0xFFFFFFFF, 1}, Rational{1, 3}, 2u), 0, 0},
        {"Exif Y only", std::nullopt, exifResolution(true, std::nullopt, Rational{600, 2}, 2u), 0,
         300},
        {"neither", std::nullopt, "", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Jpeg j;
        if (r.jfif)
            j.jfif((*r.jfif)[0], (*r.jfif)[1], (*r.jfif)[2]);
        // An empty string means no Exif segment at all, not an empty one.
        if (!r.exif.empty())
            j.exif(r.exif);
        const ImageProbe p = probe(j.frame().scan().bytes);
        EXPECT_FLOAT_EQ(p.horizontalResolution(), r.x);
        EXPECT_FLOAT_EQ(p.verticalResolution(), r.y);
    }
}

TEST(ImageProbe, HostileExifGivesNoResolutionAndNoHarm) {
    // Builds a little-endian block by hand. The constructor writes only the first four bytes, so
    // the first u32 of each row is the directory's offset, where 8 means directly behind the
    // header.
    auto block = [](auto build) {
        TiffBlock t(true);
        build(t);
        return t.bytes;
    };
    struct Row {
        const char* what;
        std::string tiff;
    };
    const Row rows[] = {
        {"shorter than its header", std::string("II*\0\x08", 5)},
        {"not a TIFF header", std::string("IM*\0\x08\0\0\0", 8)},
        {"directory past the end", block([](TiffBlock& t) { t.u32(1000); })},
        {"directory at the largest offset", block([](TiffBlock& t) { t.u32(0xFFFFFFFF); })},
        {"directory cut inside its count", block([](TiffBlock& t) {
             t.u32(8);
             // One byte where the entry count needs two.
             t.bytes += '\x01';
         })},
        {"65535 entries announced, one there", block([](TiffBlock& t) {
             t.u32(8);
             // 65535 entries would take 786420 bytes, so the walk has to stop at the end of the
             // block and not at the announced count.
             t.u16(0xFFFF);
             t.u16(282);
             t.u16(5);
             t.u32(1);
             // Eight bytes from here reach exactly 2^32. An end computed in 32 bits would wrap to
             // 0 and look as if it lay inside the block.
             t.u32(0xFFFFFFF8);
         })},
        {"rational past the end", block([](TiffBlock& t) {
             t.u32(8);
             t.u16(2);
             t.u16(282);
             t.u16(5);
             t.u32(1);
             // Offset 30 still lies in this 38-byte block: the fraction is made of the second
             // entry's value and the next-directory offset, 0xFFFFFFFC over 0. The denominator 0
             // gives no resolution.
             t.u32(30);
             t.u16(283);
             t.u16(5);
             t.u32(1);
             // Adding 8 to this offset would wrap to 4 in 32 bits.
             t.u32(0xFFFFFFFC);
             t.u32(0);
         })},
        {"directory that is its own next directory, and a rational inside the header",
         block([](TiffBlock& t) {
             t.u32(8);
             t.u16(1);
             t.u16(282);
             t.u16(5);
             t.u32(1);
             t.u32(0); // reads "II*\0" and the offset
             // The next directory is the same one again, so following the chain without a limit
             // would never end.
             t.u32(8);
         })},
        {"resolution of the wrong type", block([](TiffBlock& t) {
             t.u32(8);
             t.u16(1);
             t.u16(282);
             // Type 4 is a plain 32-bit integer, while a resolution has to be a fraction, type 5.
             // The 300 must be taken neither as the value nor as an offset.
             t.u16(4);
             t.u32(1);
             t.u32(300);
             t.u32(0);
         })},
        {"count 0", block([](TiffBlock& t) {
             t.u32(8);
             t.u16(1);
             t.u16(282);
             t.u16(5);
             t.u32(0);
             // Offset 26 is the end of the directory, where a sound 300 over 1 follows. Only the
             // count of 0 keeps it from being used.
             t.u32(26);
             t.u32(0);
             t.u32(300);
             t.u32(1);
         })},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Damage in the Exif block must not cost the picture: the probe still succeeds and takes
        // the size from the frame header.
        const ImageProbe p = probe(Jpeg().exif(r.tiff).frame().scan().bytes);
        EXPECT_EQ(p.width(), 600u);
        EXPECT_EQ(p.verticalResolution(), 0.f);
        // The self-referencing rational reads 0x002A4949 / 8: huge, so missing too.
        EXPECT_EQ(p.horizontalResolution(), 0.f);
    }
}

TEST(ImageProbe, AdobeMarkerNeedsItsWholeSegment) {
    const ImageProbe ycck = probe(Jpeg().adobe(2).frame(0xC0, 8, 10, 10, 4).scan().bytes);
    EXPECT_TRUE(ycck.hasAdobeMarker());
    EXPECT_EQ(ycck.adobeTransform(), 2);
    // This payload has 6 bytes, so the transform, the twelfth, is missing. The segment has to be
    // ignored and not read on into the frame header behind it.
    const ImageProbe cut =
        probe(Jpeg().segment(0xEE, "Adobe\x64").frame(0xC0, 8, 10, 10, 4).scan().bytes);
    EXPECT_FALSE(cut.hasAdobeMarker());
}

TEST(ImageProbe, UsableResolution) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double in;
        float out;
    };
    // Both ends of the range 1 to 100000 are kept and everything outside becomes 0. NaN compares
    // false with any number, so a test written only as "too small or too large" would let it
    // through. 1e300 does not fit a float, so the range has to be checked before the conversion.
    const Row rows[] = {
        {std::nan(""), 0}, {inf, 0},         {-inf, 0},     {-300, 0},  {0, 0}, {0.99, 0}, {1, 1},
        {299.9, 299.9f},   {100000, 100000}, {100000.5, 0}, {1e300, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ImageProbe::usableResolution(r.in), r.out) << r.in;
}

TEST(ImageProbe, FuzzSeedCorpusReplays) {
    const char* source = std::getenv("QEL_SOURCE_DIR");
    // Without the environment variable the test fails; it is not skipped.
    ASSERT_NE(source, nullptr);
    const auto corpus = std::filesystem::path(source) / "fuzz" / "corpus" / "image_probe";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string bytes = fixtures::readFile(entry.path());
        const char* error = probeError(bytes);
        if (error) {
            // A seed may be refused, but only with a text that carries the probe's 27-character
            // prefix. An exception of another type is not caught by the helper and fails the test.
            EXPECT_EQ(std::strncmp(error, "ImageProbe::ImageProbe ::: ", 27), 0) << error;
        }
        ++files;
    }
    // An empty folder would otherwise pass without a single probe.
    EXPECT_GT(files, 0u);
}
