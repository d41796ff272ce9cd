// One image file made ready for a page: its image XObject and the content text that places it.
// The road is chosen by the file's signature. A TIFF's first page becomes one CCITT Group 4
// strip, in memory: a page that is one valid Group 4 strip already is embedded as it is, other
// Group 4 pages are re-encoded by our own codec, and every other compression is decoded with
// libtiff and encoded by that codec. A JPEG is embedded unchanged as DCT data. The file is read
// once, and the image holds at most one page's data. Relies on the platform's image probe and
// silent libtiff handles.
#pragma once

#include "pdf/objects/PdfStream.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TiffHandle;

class PdfImage : public PdfStream {
public:
    // Image kinds.
    static constexpr int32_t kindJpeg = 0; // also every format that is none of the others
    static constexpr int32_t kindGif = 2;
    static constexpr int32_t kindBmp = 3;
    static constexpr int32_t kindTiff = 4;

    // Colour kinds.
    static constexpr int32_t colorCmyk = 0;
    static constexpr int32_t colorGray = 1;
    static constexpr int32_t colorBilevel = 2;
    static constexpr int32_t colorRgb = 3;

    // Resolution that an image without any is placed at.
    static constexpr int32_t defaultDpi = 72;

    // Opens the file at the path; throws a "PdfImage::PdfImage ::: ..." text (or the probe's
    // "ImageProbe::ImageProbe ::: ..." text for a JPEG that cannot be embedded) on failure.
    explicit PdfImage(std::u16string path);
    // The same from the whole content of a stream, read from its beginning; the path stays
    // empty.
    explicit PdfImage(std::istream& stream);
    // The same from the file's bytes, read by readSource from the path.
    PdfImage(std::string bytes, std::u16string path);
    // The bytes of the file at the path, as the first form reads them; throws its text when
    // the file cannot be read.
    static std::string readSource(const std::u16string& path);
    PdfImage(const PdfImage& other);
    ~PdfImage() override;

    int32_t getKind() const { return imageKind; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getColorKind() const;
    // A copy of the bytes the XObject carries: the Group 4 strip, or the JPEG file.
    std::string getData() const;

    // A new image XObject, owned by the caller. Throws "PdfImage::PdfImage ::: image format
    // is unknown" for a kind that cannot be embedded. The second form moves the image's data
    // into the stream instead of copying it; the image has no data afterwards.
    std::unique_ptr<PdfStream> createXObject() const&;
    std::unique_ptr<PdfStream> createXObject() &&;

    // The content text that draws the image as /Img1, centred on a page of pageWidth by
    // pageHeight points and scaled down to fit within the margins mx and my. Sizes and
    // positions keep their fractions of a point, so no image is drawn 0 wide or high.
    std::string getPageContent(int32_t mx, int32_t my, int32_t pageWidth, int32_t pageHeight) const;

    void setName(std::string text) { name = std::move(text); }
    const std::string& getName() const { return name; }
    const std::u16string& getPath() const { return path; }

    // Resolutions in dots per inch as read (TIFF road; 0 when absent or unusable).
    int32_t getXDpi() const { return xDpi; }
    int32_t getYDpi() const { return yDpi; }

protected:
    std::unique_ptr<PdfElem> doClone() const override;

private:
    // Takes the road that the bytes' signature names.
    void open(std::string bytes);
    void openTiff(const std::string& bytes);
    // The TIFF road's three ways to the Group 4 data of a page w by h pixels: a Group 4 strip
    // embedded as it is, Group 4 strips decoded and encoded again by our own codec (nothing
    // when either finds data its decoder does not take), and any strips decoded by libtiff
    // and encoded by our codec (throws when that fails).
    std::optional<std::string> passedThrough(TiffHandle& source, uint32_t w, uint32_t h);
    std::optional<std::string> reencodedGroup4(TiffHandle& source, uint32_t w, uint32_t h,
                                               uint32_t rowsPerStrip, bool lsbFirst);
    std::string decodedAndEncoded(TiffHandle& source, std::string_view file, uint32_t w, uint32_t h,
                                  uint32_t rowsPerStrip, uint64_t rowSize);
    void openProbed(std::string bytes);
    std::unique_ptr<PdfStream> makeXObject(std::string data) const;
    // The resolutions placement uses: a missing axis takes the other's, none gives 72 dpi.
    void placementDpi(int32_t& x, int32_t& y) const;

    int32_t width = 0;
    int32_t height = 0;
    int32_t xDpi = 0;
    int32_t yDpi = 0;
    int32_t imageKind = kindJpeg;
    // TIFF road: the page's PhotometricInterpretation (0 white is zero, 1 black is zero).
    uint16_t photometric = 0;
    // TIFF road: whether the Group 4 data ends with the end-of-block code (data passed through
    // may end at its last row).
    bool endOfBlock = true;
    // The probe's colour-space flags, its resolutions in dots per inch (0 for none), and
    // whether a CMYK JPEG stores its samples inverted, as Adobe's marker says.
    uint32_t imageFlags = 0;
    float probedXDpi = 0;
    float probedYDpi = 0;
    bool invertedCmyk = false;
    // The XObject's data: the Group 4 strip of a TIFF page, or a JPEG file's bytes.
    std::string imageData;
    std::string name;
    std::u16string path;
};

// A length in pixels at dpi dots per inch in points, fractions kept; 0 when dpi is 0.
double pixelsToPoints(int32_t px, int32_t dpi);
