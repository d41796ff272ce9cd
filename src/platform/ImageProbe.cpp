/*
 * Finds an image's format, pixel size, colour flags and resolution from its leading structures,
 * without decoding pixels. The constructor picks a probe by signature; TIFF is only recognised,
 * and unknown data is marked Other without an error. The probes throw a string literal when a
 * header is broken or of an unsupported kind. The byte readers check no bounds, so a size check
 * has to come before each group of reads. A resolution of 0 means that none is usable.
 */
#include "platform/ImageProbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Reads the marker segments of a JPEG up to its first scan (the frame header, JFIF, Exif and
// Adobe segments); the entropy-coded data behind them is left to the PDF reader's decoder, and
// only searched for the end-of-image marker.
namespace {

// Subtracting rather than adding pos and n keeps huge offsets from wrapping. With 10 bytes, pos 8
// allows n = 2 but not 3.
bool has(std::string_view d, size_t pos, size_t n) {
    return pos <= d.size() && n <= d.size() - pos;
}

uint8_t byteAt(std::string_view d, size_t pos) {
    return static_cast<uint8_t>(d[pos]);
}

uint16_t be16(std::string_view d, size_t pos) {
    return static_cast<uint16_t>(byteAt(d, pos) << 8 | byteAt(d, pos + 1));
}

uint16_t le16(std::string_view d, size_t pos) {
    return static_cast<uint16_t>(byteAt(d, pos + 1) << 8 | byteAt(d, pos));
}

// The high half is widened before the shift; as a promoted int it could be shifted into the sign
// bit.
uint32_t le32(std::string_view d, size_t pos) {
    return static_cast<uint32_t>(le16(d, pos + 2)) << 16 | le16(d, pos);
}

// A resolution pair in dots per inch, 0 for an axis without a usable value.
struct Resolution {
    float x = 0;
    float y = 0;
    bool any() const { return x > 0 || y > 0; }
};

// unitToInch is 1 for dots per inch and 2.54 for dots per centimetre: 100 per cm gives 254 dpi.
// Each axis is judged alone, so one may be 0 while the other is kept.
Resolution makeResolution(double x, double y, double unitToInch) {
    return {ImageProbe::usableResolution(x * unitToInch),
            ImageProbe::usableResolution(y * unitToInch)};
}

// The X/YResolution of an Exif block's first directory. Only that directory holds them, so no
// chain of directories is followed; a broken block just gives no resolution.
Resolution exifResolution(std::string_view t) {
    // The header takes 8 bytes: byte order and the number 42 in four, then the offset of the first
    // directory. Offsets count from the start of t, so the caller has to strip the Exif identifier
    // first.
    if (t.size() < 8)
        return {};
    bool little;
    if (t.substr(0, 4) == std::string_view("II*\0", 4))
        little = true;
    else if (t.substr(0, 4) == std::string_view("MM\0*", 4))
        little = false;
    else
        return {};
    auto u16 = [&](size_t pos) { return little ? le16(t, pos) : be16(t, pos); };
    auto u32 = [&](size_t pos) {
        return little ? le32(t, pos) : static_cast<uint32_t>(be16(t, pos)) << 16 | be16(t, pos + 2);
    };
    const uint32_t ifd = u32(4);
    if (!has(t, ifd, 2))
        return {};
    const size_t first = size_t{ifd} + 2;
    // The stated count is cut to the 12-byte entries that really fit. With 50 bytes and a
    // directory at 8, first is 10 and at most 3 entries are read, whatever the count says. The
    // check above ensures that first is not past the end.
    const size_t count = std::min<size_t>(u16(ifd), (t.size() - first) / 12);

    double value[2] = {0, 0};
    unsigned unit = 2; // inch when the tag is absent
    for (size_t i = 0; i < count; ++i) {
        const size_t e = first + 12 * i;
        const uint16_t tag = u16(e);
        const uint16_t type = u16(e + 2);
        if (u32(e + 4) == 0)
            continue;
        // A 16-bit value is stored in the entry itself, in the first two bytes of its value field.
        if (tag == 296 && type == 3) {
            unit = u16(e + 8);
        } else if ((tag == 282 || tag == 283) && type == 5) {
            // A rational takes 8 bytes, too many for the entry, which holds their offset instead.
            // An offset outside the block skips this entry only.
            const uint32_t at = u32(e + 8);
            if (!has(t, at, 8))
                continue;
            const uint32_t num = u32(at);
            const uint32_t den = u32(size_t{at} + 4);
            // Tag 282 fills index 0 (x) and 283 index 1 (y). 300/1 gives 300; a zero denominator
            // leaves the axis at 0.
            if (den != 0)
                value[tag - 282] = static_cast<double>(num) / den;
        }
    }
    // The unit is applied after the loop because its entry may come after the two resolutions. A
    // unit other than inch or centimetre gives no absolute size, so the values are dropped.
    if (unit == 2)
        return makeResolution(value[0], value[1], 1.0);
    if (unit == 3)
        return makeResolution(value[0], value[1], 2.54);
    return {};
}

bool startsWith(std::string_view d, std::string_view prefix) {
    return d.size() >= prefix.size() && d.substr(0, prefix.size()) == prefix;
}

bool isLossless(uint8_t m) {
    return m == 0xC3 || m == 0xC7 || m == 0xCB || m == 0xCF;
}
// Meant for markers that isFrameHeader has accepted, hence no upper bound.
bool isArithmetic(uint8_t m) {
    return m >= 0xC9 && m != 0xCC;
}
// C4, C8 and CC lie inside the range but do not start a frame.
bool isFrameHeader(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

} // namespace

// The lower bound also turns zero and negative values into "none".
float ImageProbe::usableResolution(double dpi) {
    if (!std::isfinite(dpi) || dpi < 1.0 || dpi > kMaxResolution)
        return 0;
    return static_cast<float>(dpi);
}

// The lengths are explicit because the signatures contain a NUL, at which a plain literal would
// end. The forms with "+" are BigTIFF.
bool ImageProbe::isTiffSignature(std::string_view head) {
    return startsWith(head, std::string_view("II*\0", 4)) ||
           startsWith(head, std::string_view("MM\0*", 4)) ||
           startsWith(head, std::string_view("II+\0", 4)) ||
           startsWith(head, std::string_view("MM\0+", 4));
}

bool ImageProbe::isJpegSignature(std::string_view head) {
    return startsWith(head, "\xFF\xD8");
}

ImageProbe::ImageProbe(std::string_view data) {
    if (isJpegSignature(data))
        probeJpeg(data);
    else if (startsWith(data, "GIF87a") || startsWith(data, "GIF89a"))
        probeGif(data);
    else if (startsWith(data, "BM"))
        probeBmp(data);
    else if (isTiffSignature(data))
        format = Format::Tiff;
    else
        format = Format::Other;
}

// The loop is left only by a throw or at the first scan, and a scan without an earlier frame
// header throws. Past the loop the size is therefore set and the component count is 1, 3 or 4.
void ImageProbe::probeJpeg(std::string_view d) {
    format = Format::Jpeg;
    bool haveFrame = false;
    bool haveJfif = false;
    bool haveExif = false;
    Resolution jfif, exif;

    size_t pos = 2;
    for (;;) {
        // Bytes between segments are skipped as decoders do; FF fill bytes may precede a marker.
        while (pos < d.size() && byteAt(d, pos) != 0xFF)
            ++pos;
        while (pos < d.size() && byteAt(d, pos) == 0xFF)
            ++pos;
        if (pos >= d.size())
            throw "ImageProbe::ImageProbe ::: JPEG data ends before its first scan";
        const uint8_t marker = byteAt(d, pos++);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // stuffed byte, TEM or restart: no segment follows
        if (marker == 0xD8)
            throw "ImageProbe::ImageProbe ::: JPEG has a misplaced start-of-image marker";
        if (marker == 0xD9)
            throw "ImageProbe::ImageProbe ::: JPEG data ends before its first scan";
        if (!has(d, pos, 2))
            throw "ImageProbe::ImageProbe ::: JPEG data ends before its first scan";
        // The length counts its own two bytes but not the marker: 00 10 is 16, which leaves a
        // payload of 14.
        const uint16_t length = be16(d, pos);
        if (length < 2)
            throw "ImageProbe::ImageProbe ::: JPEG segment length is invalid";
        if (!has(d, pos, length))
            throw "ImageProbe::ImageProbe ::: JPEG segment runs past the end of the data";
        const std::string_view p = d.substr(pos + 2, length - 2u);
        // Stepping over the payload as a whole keeps markers inside it, such as those of an Exif
        // thumbnail, from being taken for the image's own.
        pos += length;

        if (marker == 0xDA) {
            if (!haveFrame)
                throw "ImageProbe::ImageProbe ::: JPEG has no frame header before its first scan";
            // Scans hold no FF D9: a marker byte in them is stuffed or a restart. A file cut
            // short loses its end-of-image marker, which is all that tells it from a whole one
            // without decoding. It normally ends the file, so it is sought from the end.
            size_t end = d.size();
            while (end > pos + 1) {
                // The search stops one byte before end, so an FF that is found has a byte after it
                // to test. With pos 40 and end 100 it covers 40 to 98; a hit at 98 that is not
                // followed by D9 makes end 99, and the next search covers 40 to 97.
                const void* ff = memrchr(d.data() + pos, 0xFF, end - 1 - pos);
                if (ff == nullptr)
                    break;
                const size_t at = static_cast<size_t>(static_cast<const char*>(ff) - d.data());
                if (byteAt(d, at + 1) == 0xD9) {
                    endOfImage = true;
                    break;
                }
                end = at + 1;
            }
            break;
        }
        if (marker == 0xE0 && !haveJfif && p.size() >= 12 &&
            startsWith(p, std::string_view("JFIF\0", 5))) {
            haveJfif = true;
            const uint8_t units = byteAt(p, 7);
            // Units of 0 state only an aspect ratio, so jfif stays empty and an Exif resolution
            // can be used.
            if (units == 1 || units == 2)
                jfif = makeResolution(be16(p, 8), be16(p, 10), units == 1 ? 1.0 : 2.54);
        } else if (marker == 0xE1 && !haveExif && startsWith(p, std::string_view("Exif\0\0", 6))) {
            haveExif = true;
            exif = exifResolution(p.substr(6));
        } else if (marker == 0xEE && !adobeMarker && p.size() >= 12 && startsWith(p, "Adobe")) {
            adobeMarker = true;
            adobeTransformFlag = byteAt(p, 11);
        } else if (isFrameHeader(marker)) {
            if (haveFrame)
                throw "ImageProbe::ImageProbe ::: JPEG has more than one frame header";
            haveFrame = true;
            // The order of these tests decides the message: CB and CF are both lossless and
            // arithmetic and are reported as lossless. After the three tests only C0, C1 and C2
            // remain.
            if (isLossless(marker))
                throw "ImageProbe::ImageProbe ::: lossless JPEG is not supported";
            if (isArithmetic(marker))
                throw "ImageProbe::ImageProbe ::: arithmetic-coded JPEG is not supported";
            if (marker == 0xC5 || marker == 0xC6)
                throw "ImageProbe::ImageProbe ::: hierarchical JPEG is not supported";
            if (p.size() < 6)
                throw "ImageProbe::ImageProbe ::: JPEG frame header is too short";
            if (byteAt(p, 0) != 8)
                throw "ImageProbe::ImageProbe ::: JPEG samples are not 8-bit";
            pixelHeight = be16(p, 1);
            pixelWidth = be16(p, 3);
            frameComponents = byteAt(p, 5);
            if (pixelHeight == 0)
                throw "ImageProbe::ImageProbe ::: JPEG height is 0 (left to a DNL marker)";
            if (pixelWidth == 0)
                throw "ImageProbe::ImageProbe ::: JPEG width is 0";
            if (frameComponents == 2)
                throw "ImageProbe::ImageProbe ::: JPEG with 2 components is not supported";
            if (frameComponents != 1 && frameComponents != 3 && frameComponents != 4)
                throw "ImageProbe::ImageProbe ::: JPEG component count is not 1, 3 or 4";
            // Each component takes three bytes after the first six, so three components need 15.
            if (p.size() < 6 + 3u * static_cast<unsigned>(frameComponents))
                throw "ImageProbe::ImageProbe ::: JPEG frame header is too short";
            for (int c = 0; c < frameComponents; ++c) {
                // The sampling byte is the second of its component's three. For c = 2 it is at 13;
                // a value of 0x22 means 2 by 2.
                const uint8_t sampling = byteAt(p, 7 + 3 * static_cast<size_t>(c));
                const int h = sampling >> 4, v = sampling & 0x0F;
                if (h < 1 || h > 4 || v < 1 || v > 4)
                    throw "ImageProbe::ImageProbe ::: JPEG sampling factor is out of range";
            }
        }
    }

    imageFlags = frameComponents == 1   ? kFlagColorSpaceGray
                 : frameComponents == 4 ? kFlagColorSpaceCmyk
                                        : kFlagColorSpaceRgb;
    // One usable axis is enough for JFIF to win, and the pair is taken whole: a missing axis is
    // not filled in from Exif.
    const Resolution& r = jfif.any() ? jfif : exif;
    xDpi = r.x;
    yDpi = r.y;
}

void ImageProbe::probeGif(std::string_view d) {
    format = Format::Gif;
    // Six bytes of signature, then the width and height at two bytes each.
    if (d.size() < 10)
        throw "ImageProbe::ImageProbe ::: GIF header is truncated";
    pixelWidth = le16(d, 6);
    pixelHeight = le16(d, 8);
    imageFlags = kFlagColorSpaceRgb;
}

void ImageProbe::probeBmp(std::string_view d) {
    format = Format::Bmp;
    if (d.size() < 18)
        throw "ImageProbe::ImageProbe ::: BMP header is truncated";
    // The info header follows the 14-byte file header and begins with its own size, which tells
    // the layouts apart.
    const uint32_t headerSize = le32(d, 14);
    // 64 bits, so that the lowest 32-bit height, -2147483648, can be negated below; the result
    // still fits the unsigned field.
    int64_t w, h;
    if (headerSize == 12) { // the old core header: 16-bit size, no resolution
        if (d.size() < 26)
            throw "ImageProbe::ImageProbe ::: BMP header is truncated";
        w = le16(d, 18);
        h = le16(d, 20);
    } else if (headerSize >= 40) {
        // 14 bytes of file header and 40 of info header. Longer headers begin with the same
        // fields, so the offsets hold for them too.
        if (d.size() < 54)
            throw "ImageProbe::ImageProbe ::: BMP header is truncated";
        w = static_cast<int32_t>(le32(d, 18));
        h = static_cast<int32_t>(le32(d, 22));
        const auto xppm = static_cast<int32_t>(le32(d, 38));
        const auto yppm = static_cast<int32_t>(le32(d, 42));
        // Pixels per metre to dots per inch: 2835 gives about 72. Zero or a negative value ends as
        // 0.
        xDpi = usableResolution(xppm * 0.0254);
        yDpi = usableResolution(yppm * 0.0254);
    } else {
        throw "ImageProbe::ImageProbe ::: BMP header is not supported";
    }
    if (h < 0)
        h = -h; // rows stored top-down
    if (w <= 0 || h == 0)
        throw "ImageProbe::ImageProbe ::: BMP size is invalid";
    pixelWidth = static_cast<uint32_t>(w);
    pixelHeight = static_cast<uint32_t>(h);
    imageFlags = kFlagColorSpaceRgb;
}
