#include "pdf/image/PdfImage.h"

#include "pdf/image/Group4Codec.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "platform/ImageProbe.h"
#include "platform/RegularFile.h"
#include "platform/TiffHandle.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// A TIFF page is decoded a strip at a time, and each row goes to the Group 4 encoder as it
// comes; only the encoded bytes are kept. A JPEG is checked by the probe and its bytes are kept
// as they are.
namespace {

// A TIFF resolution in dots per inch, 0 when it is absent or unusable.
int32_t tiffResolution(std::optional<float> field, uint16_t unit) {
    if (!field)
        return 0;
    float value = *field;
    if (unit == TiffHandle::resolutionUnitCentimeter)
        value = static_cast<float>(static_cast<double>(value) * static_cast<double>(2.54f) + 0.5);
    return clampToInt32(ImageProbe::usableResolution(value));
}

// A whole number of points as an integer, a fraction in the library's real form: a thin image
// keeps the fraction of a point it is drawn at.
std::string placementNumber(double points) {
    if (points == std::trunc(points) && std::abs(points) < 2147483647.0)
        return intToString(static_cast<int32_t>(points));
    return doubleToString(points);
}

} // namespace

double pixelsToPoints(int32_t px, int32_t dpi) {
    if (dpi == 0)
        return 0;
    return static_cast<double>(px) * 72.0 / dpi;
}

PdfImage::PdfImage(std::u16string sourcePath) : PdfImage(readSource(sourcePath), sourcePath) {}

PdfImage::PdfImage(std::string bytes, std::u16string sourcePath) {
    open(std::move(bytes));
    path = std::move(sourcePath);
}

std::string PdfImage::readSource(const std::u16string& sourcePath) {
    std::string bytes;
    RegularFile::Stage stage;
    int error;
    if (!RegularFile::readAll(wideToUtf8(sourcePath), bytes, stage, error))
        throw "PdfImage::PdfImage ::: Can't open image file";
    return bytes;
}

PdfImage::PdfImage(std::istream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::beg);
    std::string bytes;
    char chunk[65536];
    while (stream) {
        stream.read(chunk, sizeof chunk);
        bytes.append(chunk, static_cast<size_t>(stream.gcount()));
    }
    if (stream.bad())
        throw "PdfImage::PdfImage ::: Can't open image file";
    open(std::move(bytes));
}

PdfImage::PdfImage(const PdfImage& other) = default;

PdfImage::~PdfImage() = default;

std::unique_ptr<PdfElem> PdfImage::doClone() const {
    return std::make_unique<PdfImage>(*this);
}

void PdfImage::open(std::string bytes) {
    if (ImageProbe::isTiffSignature(bytes))
        openTiff(bytes);
    else
        openProbed(std::move(bytes));
}

void PdfImage::openTiff(const std::string& bytes) {
    imageKind = kindTiff;
    TiffHandle source = TiffHandle::openMemory(bytes);
    if (!source || !source.setDirectory(0))
        throw "PdfImage::PdfImage ::: Can't open TIFF image";
    if (source.isTiled())
        throw "PdfImage::PdfImage ::: tiled TIFF is not supported";

    const TiffHandle::Fields fields = source.fields();
    const uint32_t w = fields.width.value_or(0), h = fields.height.value_or(0);
    if (w == 0 || h == 0)
        throw "PdfImage::PdfImage ::: TIFF page has a width or height of 0";
    if (w > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        h > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        throw "PdfImage::PdfImage ::: TIFF page is too large";

    if (fields.bitsPerSample.value_or(1) != 1 || fields.samplesPerPixel.value_or(1) != 1)
        throw "PdfImage::PdfImage ::: TIFF page is not bilevel";
    // Without the tag, a bilevel page is taken as white-is-zero, as fax pages are.
    photometric = fields.photometric.value_or(TiffHandle::photometricMinIsWhite);
    if (photometric != TiffHandle::photometricMinIsWhite &&
        photometric != TiffHandle::photometricMinIsBlack)
        throw "PdfImage::PdfImage ::: TIFF page is not black and white";

    const uint16_t unit = fields.resolutionUnit.value_or(TiffHandle::resolutionUnitInch);
    xDpi = tiffResolution(fields.xResolution, unit);
    yDpi = tiffResolution(fields.yResolution, unit);

    const uint64_t rowSize = source.scanlineSize();
    if (rowSize == 0)
        throw "PdfImage::PdfImage ::: TIFF page cannot be decoded";
    if (rowSize > TiffHandle::kMaxAllocation / h)
        throw "PdfImage::PdfImage ::: TIFF page is too large";

    const uint32_t rowsPerStrip = std::clamp<uint32_t>(fields.rowsPerStrip.value_or(h), 1, h);
    std::optional<std::string> data;
    if (fields.compression == TiffHandle::compressionGroup4) {
        // Taken as it is when it can be, re-encoded by our own codec otherwise; what that
        // codec refuses, libtiff's decoder decides below.
        const bool lsbFirst = fields.fillOrder == TiffHandle::fillOrderLsbFirst;
        const bool uncompressedMode =
            (fields.group4Options.value_or(0) & TiffHandle::group4Uncompressed) != 0;
        if (rowsPerStrip == h && !lsbFirst && !uncompressedMode)
            data = passedThrough(source, w, h);
        if (!data)
            data = reencodedGroup4(source, w, h, rowsPerStrip, lsbFirst);
    }
    if (!data)
        data = decodedAndEncoded(source, bytes, w, h, rowsPerStrip, rowSize);
    imageData = std::move(*data);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
}

std::optional<std::string> PdfImage::passedThrough(TiffHandle& source, uint32_t w, uint32_t h) {
    // A valid Group 4 strip is valid PDF CCITT data: decoded in full to check it, it is
    // embedded as it is. When the end-of-block code does not follow the last row, readers are
    // told to stop at the last row instead.
    std::optional<std::string> strip = source.readRawStrip(0);
    if (!strip)
        return std::nullopt;
    Group4Decoder decoder(*strip, w);
    for (uint32_t row = 0; row < h; ++row)
        if (!decoder.nextRow())
            return std::nullopt;
    endOfBlock = decoder.atEndOfBlock();
    return strip;
}

std::optional<std::string> PdfImage::reencodedGroup4(TiffHandle& source, uint32_t w, uint32_t h,
                                                     uint32_t rowsPerStrip, bool lsbFirst) {
    // Strip by strip into one: each strip's rows, as changing elements, go straight to the
    // encoder, which codes the first row of a strip against the last one of the strip before.
    Group4Encoder encoder(w, TiffHandle::kMaxAllocation);
    const uint32_t strips = source.numberOfStrips();
    uint32_t row = 0;
    for (uint32_t s = 0; s < strips && row < h; ++s) {
        const std::optional<std::string> strip = source.readRawStrip(s);
        if (!strip)
            return std::nullopt;
        Group4Decoder decoder(*strip, w, lsbFirst);
        for (uint32_t r = 0; r < rowsPerStrip && row < h; ++r, ++row) {
            if (!decoder.nextRow())
                return std::nullopt;
            encoder.addRow(decoder.rowChanges(), decoder.rowChangeCount());
        }
    }
    // Rows that no strip covers are white in the code (0 bits).
    for (; row < h; ++row)
        encoder.addRow(nullptr, 0);
    std::string data = encoder.finish();
    if (!encoder.good())
        return std::nullopt;
    return data;
}

std::string PdfImage::decodedAndEncoded(TiffHandle& source, std::string_view file, uint32_t w,
                                        uint32_t h, uint32_t rowsPerStrip, uint64_t rowSize) {
    // One strip at a time, decoded into a buffer of its own and encoded at once. calloc takes
    // fresh zero pages from the system as they are, so a large strip is not passed over once
    // more to clear it.
    const uint64_t stripRows = std::min<uint64_t>(rowsPerStrip, h);
    const uint64_t bufferSize = rowSize * stripRows;
    std::unique_ptr<unsigned char, decltype(&std::free)> buffer(
        static_cast<unsigned char*>(std::calloc(bufferSize, 1)), &std::free);
    if (buffer == nullptr)
        throw "PdfImage::PdfImage ::: TIFF page is too large";

    Group4Encoder encoder(w, TiffHandle::kMaxAllocation);
    const uint32_t strips = source.numberOfStrips();
    const int errorsBefore = source.errorCount();
    // Opened when a strip's last row is decoded a second time.
    TiffHandle checker;
    std::vector<unsigned char> checkBuffer;
    // The bits of a row's last byte that hold pixels (rows are packed from the high bit); the
    // fax decoders write only those and leave the padding bits as they were.
    const unsigned tailBits = w % 8;
    const unsigned char tailMask =
        tailBits == 0 ? 0xFF : static_cast<unsigned char>(0xFF00u >> tailBits);
    // The marks below begin with a black pixel: a row that ends in white, as the rows of a scan
    // do, never keeps the first one, and its strip is decoded once.
    const unsigned char white = photometric == TiffHandle::photometricMinIsWhite ? 0x00 : 0xFF;
    const unsigned char firstMark = white ^ 0xA5, secondMark = white ^ 0x5A;
    uint32_t row = 0;
    for (uint32_t s = 0; s < strips && row < h; ++s) {
        const uint64_t rows = std::min<uint64_t>(stripRows, h - row);
        const uint64_t size = rows * rowSize;
        // Rows a strip does not write are 0, as if the page had been cleared before.
        if (s > 0)
            std::memset(buffer.get(), 0, size);
        // Group 4 data that ends early is decoded with a warning only, and Deflate data that
        // decodes to more than the strip may leave the end of it unwritten without any: the
        // rows there keep what they held. A byte of the last row that keeps a mark is decoded
        // again under the other mark, which differs in every bit; a byte whose pixel bits
        // differ then was never written.
        unsigned char* lastRow = buffer.get() + (rows - 1) * rowSize;
        std::fill_n(lastRow, rowSize, firstMark);
        if (!source.readEncodedStrip(s, buffer.get(), size) || source.errorCount() != errorsBefore)
            throw "PdfImage::PdfImage ::: TIFF strip cannot be decoded";
        if (std::find(lastRow, lastRow + rowSize, firstMark) != lastRow + rowSize) {
            // Decoded again by a handle of its own: what libtiff makes of damaged fax data
            // depends on the strips it decoded before, so the rows kept are those of the one
            // pass in strip order that every reader makes.
            if (!checker) {
                checker = TiffHandle::openMemory(file);
                if (!checker || !checker.setDirectory(0))
                    throw "PdfImage::PdfImage ::: TIFF strip cannot be decoded";
            }
            checkBuffer.resize(size);
            unsigned char* again = checkBuffer.data() + (rows - 1) * rowSize;
            std::fill_n(again, rowSize, secondMark);
            const int checkerErrors = checker.errorCount();
            if (!checker.readEncodedStrip(s, checkBuffer.data(), size) ||
                checker.errorCount() != checkerErrors)
                throw "PdfImage::PdfImage ::: TIFF strip cannot be decoded";
            for (uint64_t i = 0; i < rowSize; ++i) {
                const unsigned char pixels = i + 1 == rowSize ? tailMask : 0xFF;
                if (lastRow[i] == firstMark && ((lastRow[i] ^ again[i]) & pixels) != 0)
                    throw "PdfImage::PdfImage ::: TIFF strip ends before its last row";
            }
        }
        for (uint64_t r = 0; r < rows; ++r, ++row)
            encoder.addPackedRow(buffer.get() + r * rowSize);
    }
    // Rows that no strip covers are 0.
    if (row < h) {
        std::memset(buffer.get(), 0, rowSize);
        for (; row < h; ++row)
            encoder.addPackedRow(buffer.get());
    }
    std::string data = encoder.finish();
    if (!encoder.good())
        throw "PdfImage::PdfImage ::: Group 4 encoding failed";
    return data;
}

void PdfImage::openProbed(std::string bytes) {
    const ImageProbe probe(bytes);
    switch (probe.rawFormat()) {
    case ImageProbe::Format::Jpeg:
        imageKind = kindJpeg;
        break;
    case ImageProbe::Format::Gif:
        imageKind = kindGif;
        break;
    case ImageProbe::Format::Bmp:
        imageKind = kindBmp;
        break;
    default:
        // PNG, an empty file, text: nothing the image code knows.
        throw "PdfImage::PdfImage ::: image format is unknown";
    }
    const uint32_t limit = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
    width = static_cast<int32_t>(std::min(probe.width(), limit));
    height = static_cast<int32_t>(std::min(probe.height(), limit));
    imageFlags = probe.flags();
    probedXDpi = probe.horizontalResolution();
    probedYDpi = probe.verticalResolution();
    invertedCmyk = probe.components() == 4 && probe.hasAdobeMarker();
    // Only a JPEG's bytes are embedded; the other kinds get no data. A JPEG cut short would
    // show as a page with its lower part missing: refused, not embedded.
    if (imageKind == kindJpeg && !probe.hasEndOfImage())
        throw "PdfImage::PdfImage ::: JPEG data is cut short";
    if (imageKind == kindJpeg)
        imageData = std::move(bytes);
}

int32_t PdfImage::getColorKind() const {
    if (imageKind == kindTiff)
        return colorBilevel;
    if (imageFlags & ImageProbe::kFlagColorSpaceRgb)
        return colorRgb;
    if (imageFlags & ImageProbe::kFlagColorSpaceCmyk)
        return colorCmyk;
    if (imageFlags & ImageProbe::kFlagColorSpaceGray)
        return colorGray;
    return colorRgb;
}

std::string PdfImage::getData() const {
    return imageData;
}

std::unique_ptr<PdfStream> PdfImage::createXObject() const& {
    return makeXObject(imageData);
}

std::unique_ptr<PdfStream> PdfImage::createXObject() && {
    std::unique_ptr<PdfStream> xobject = makeXObject(std::move(imageData));
    imageData.clear();
    return xobject;
}

std::unique_ptr<PdfStream> PdfImage::makeXObject(std::string data) const {
    // A GIF or BMP has no pixel data here: its XObject would be an empty, broken image.
    if (imageKind != kindJpeg && imageKind != kindTiff)
        throw "PdfImage::PdfImage ::: image format is unknown";

    auto x = std::make_unique<PdfStream>(std::move(data));
    x->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::XObject));
    x->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Image));
    x->set(PdfNames::Width, std::make_unique<PdfNumber>(width));
    x->set(PdfNames::Height, std::make_unique<PdfNumber>(height));
    if (imageKind == kindJpeg) {
        x->set(PdfNames::Filter, std::make_unique<PdfIdentifier>(PdfNames::DCTDecode));
        const int32_t color = getColorKind();
        const PdfIdentifier& space = color == colorGray  ? PdfNames::DeviceGray
                                     : color == colorRgb ? PdfNames::DeviceRGB
                                                         : PdfNames::DeviceCMYK;
        x->set(PdfNames::ColorSpace, std::make_unique<PdfIdentifier>(space));
        x->set(PdfNames::BitsPerComponent, std::make_unique<PdfNumber>(int32_t{8}));
        // A CMYK JPEG with Adobe's marker stores its samples inverted; readers show it as
        // a negative without this.
        if (invertedCmyk)
            x->set(PdfNames::Decode,
                   std::make_unique<PdfArr>(std::vector<int32_t>{1, 0, 1, 0, 1, 0, 1, 0}));
        return x;
    }
    x->set(PdfNames::Filter, std::make_unique<PdfIdentifier>(PdfNames::CCITTFaxDecode));
    x->set(PdfNames::ColorSpace, std::make_unique<PdfIdentifier>(PdfNames::DeviceGray));
    x->set(PdfNames::BitsPerComponent, std::make_unique<PdfNumber>(int32_t{1}));
    auto parms = std::make_unique<PdfFrame>();
    parms->set(PdfNames::K, std::make_unique<PdfNumber>(int32_t{-1}));
    if (photometric == TiffHandle::photometricMinIsBlack)
        parms->set(PdfNames::BlackIs1, std::make_unique<PdfBool>(PdfNames::sharedTrue));
    parms->set(PdfNames::Columns, std::make_unique<PdfNumber>(width));
    parms->set(PdfNames::Rows, std::make_unique<PdfNumber>(height));
    if (!endOfBlock)
        parms->set(PdfIdentifier("EndOfBlock", true),
                   std::make_unique<PdfBool>(PdfNames::sharedFalse));
    x->set(PdfNames::DecodeParms, std::move(parms));
    return x;
}

void PdfImage::placementDpi(int32_t& x, int32_t& y) const {
    if (imageKind == kindTiff) {
        x = xDpi;
        y = yDpi;
    } else {
        x = clampToInt32(probedXDpi);
        y = clampToInt32(probedYDpi);
    }
    if (x < 1)
        x = y;
    if (y < 1)
        y = x;
    if (x < 1)
        x = y = defaultDpi;
}

std::string PdfImage::getPageContent(int32_t mx, int32_t my, int32_t pageWidth,
                                     int32_t pageHeight) const {
    int32_t dpiX, dpiY;
    placementDpi(dpiX, dpiY);
    double w = pixelsToPoints(width, dpiX);
    double h = pixelsToPoints(height, dpiY);

    const double aw = static_cast<double>(pageWidth) - 2.0 * mx;
    const double ah = static_cast<double>(pageHeight) - 2.0 * my;
    if (!(w < aw && h < ah)) {
        // The side that decides the scale gets the room exactly, not a quotient a hair off it.
        const double sw = w / aw, sh = h / ah;
        if (sw >= sh) {
            h /= sw;
            w = aw;
        } else {
            w /= sh;
            h = ah;
        }
    }
    const double x = (pageWidth - w) / 2;
    const double y = (pageHeight - h) / 2;

    std::string text;
    for (const std::string& item :
         {std::string("q"), placementNumber(w), std::string("0"), std::string("0"),
          placementNumber(h), placementNumber(x), placementNumber(y), std::string("cm"),
          std::string("/Img1 Do"), std::string("Q")}) {
        text += item;
        text += '\n';
    }
    return text;
}
