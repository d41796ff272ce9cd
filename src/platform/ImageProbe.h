// Our own probe of an image file's bytes, in place of the platform image library the module was
// written against: the format by signature and, for JPEG, GIF and BMP, the size in pixels, the
// colour space and the resolution, which is all the image code reads. A JPEG is checked far
// enough to know that it can be embedded unchanged as 8-bit DCT data; any other frame is refused.
// Nothing is decoded; every offset and length is checked against the data, and the work is one
// bounded pass over the headers, then a search for the end-of-image marker behind them.
#pragma once

#include <cstdint>
#include <string_view>

class ImageProbe {
public:
    enum class Format { Jpeg, Gif, Bmp, Tiff, Other };

    // Colour-space flags, with the values of the platform library's image flags.
    static constexpr uint32_t kFlagColorSpaceRgb = 0x10;
    static constexpr uint32_t kFlagColorSpaceCmyk = 0x20;
    static constexpr uint32_t kFlagColorSpaceGray = 0x40;

    // Resolutions above this many dots per inch are taken as missing: no scanner or camera
    // comes near, and they would shrink a page to nothing.
    static constexpr double kMaxResolution = 100000.0;

    // Probes the bytes, which need not outlive the probe. A TIFF or an unknown format only
    // gets its format. Throws a message text for a JPEG that cannot be embedded unchanged
    // and for a GIF or BMP header that is cut short.
    explicit ImageProbe(std::string_view data);

    Format rawFormat() const { return format; }
    // One of the colour-space flags for JPEG, GIF and BMP; 0 otherwise.
    uint32_t flags() const { return imageFlags; }
    uint32_t width() const { return pixelWidth; }
    uint32_t height() const { return pixelHeight; }
    // Dots per inch; 0 when the file gives no usable value for that axis.
    float horizontalResolution() const { return xDpi; }
    float verticalResolution() const { return yDpi; }

    // JPEG only: the frame's component count (1, 3 or 4) and the Adobe APP14 marker, whose
    // transform (0 none, 1 YCbCr, 2 YCCK) tells how the samples of a CMYK frame are stored.
    int components() const { return frameComponents; }
    bool hasAdobeMarker() const { return adobeMarker; }
    uint8_t adobeTransform() const { return adobeTransformFlag; }
    // JPEG only: whether the end-of-image marker follows the first scan; a file cut short
    // has none.
    bool hasEndOfImage() const { return endOfImage; }

    // The value in dots per inch if it is usable as a resolution, else 0: not finite, below
    // 1 (it would truncate to "none") or above kMaxResolution.
    static float usableResolution(double dpi);

    // Whether the first bytes are those of a TIFF ("II*\0" or "MM\0*", or a BigTIFF's "II+\0"
    // or "MM\0+") or of a JPEG (FF D8).
    static bool isTiffSignature(std::string_view head);
    static bool isJpegSignature(std::string_view head);

private:
    void probeJpeg(std::string_view data);
    void probeGif(std::string_view data);
    void probeBmp(std::string_view data);

    Format format = Format::Other;
    uint32_t imageFlags = 0;
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;
    float xDpi = 0;
    float yDpi = 0;
    int frameComponents = 0;
    bool adobeMarker = false;
    uint8_t adobeTransformFlag = 0;
    bool endOfImage = false;
};
