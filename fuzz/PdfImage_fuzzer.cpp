// libFuzzer target for the image road of a page: PdfImage made from the bytes of a file (the
// TIFF road above all: the first page decoded and re-encoded as one Group 4 strip in memory),
// its placement text and its image XObject, written. Only a thrown message text may leave the
// image; libtiff must print nothing (its process-wide handlers abort here). For a small TIFF
// page the Group 4 strip in the XObject is decoded again and must give the source's pixels.
#include "pdf/image/PdfImage.h"
#include "platform/TiffHandle.h"

#include "TiffPrintsAbort.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Pages up to this many decoded bytes are checked pixel by pixel.
constexpr uint64_t kCheckedBytes = uint64_t{1} << 20;

// The first page of a TIFF decoded whole, or "" when it is not a page the image accepts.
std::string decodeFirstPage(std::string_view tiff, uint32_t& width, uint32_t& height) {
    TiffHandle h = TiffHandle::openMemory(tiff);
    TIFF* t = h.get();
    if (t == nullptr || !TIFFSetDirectory(t, 0) || !TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
        return {};
    const uint64_t row = static_cast<uint64_t>(TIFFScanlineSize64(t));
    if (row == 0 || row * height > kCheckedBytes)
        return {};
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > height)
        rowsPerStrip = height;
    std::string page(row * height, '\0');
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
        const uint64_t offset = uint64_t{s} * rowsPerStrip * row;
        if (offset >= page.size())
            break;
        if (TIFFReadEncodedStrip(t, s, page.data() + offset,
                                 static_cast<tmsize_t>(page.size() - offset)) < 0)
            return {};
    }
    return page;
}

// The pixels of a Group 4 strip of width by height, decoded through a TIFF made around it.
std::string decodeGroup4(const std::string& strip, uint32_t width, uint32_t height,
                         uint16_t photometric) {
    TiffHandle w = TiffHandle::createInMemory();
    TIFF* t = w.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    if (TIFFWriteRawStrip(t, 0, const_cast<char*>(strip.data()),
                          static_cast<tmsize_t>(strip.size())) < 0 ||
        !w.close())
        std::abort();
    const std::string tiff = w.takeMemory();
    uint32_t backWidth = 0, backHeight = 0;
    std::string page = decodeFirstPage(tiff, backWidth, backHeight);
    if (backWidth != width || backHeight != height)
        std::abort();
    return page;
}

void checkPixels(std::string_view source, const PdfImage& image) {
    uint32_t width = 0, height = 0;
    const std::string pixels = decodeFirstPage(source, width, height);
    if (pixels.empty())
        return;
    if (width != static_cast<uint32_t>(image.getWidth()) ||
        height != static_cast<uint32_t>(image.getHeight()))
        std::abort();
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    {
        TiffHandle h = TiffHandle::openMemory(source);
        TIFFGetField(h.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    }
    const std::string back = decodeGroup4(image.getData(), width, height, photometric);
    if (back.size() != pixels.size())
        std::abort();
    // Bits past the last pixel of a row are padding, which Group 4 does not carry.
    const size_t row = (width + 7) / 8;
    const auto last = static_cast<unsigned char>(0xFF00u >> (width % 8 == 0 ? 8 : width % 8));
    for (size_t i = 0; i < back.size(); ++i) {
        const auto mask = static_cast<unsigned char>(i % row == row - 1 ? last : 0xFF);
        if (((back[i] ^ pixels[i]) & mask) != 0) {
            if (std::getenv("QEL_FUZZ_DEBUG"))
                std::fprintf(stderr, "pixel byte %zu of %zu (row %zu): %02x, source %02x\n", i,
                             back.size(), i / row, static_cast<unsigned char>(back[i]),
                             static_cast<unsigned char>(pixels[i]));
            std::abort(); // the re-encoded page lost or changed pixels
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)tiffPrintsAbort;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    try {
        PdfImage image(in);
        // Margins and page sizes from the data's last bytes, so placement meets odd rooms.
        const int32_t margin = size > 0 ? static_cast<int8_t>(data[size - 1]) : 0;
        (void)image.getPageContent(margin, margin / 2, 595, 842);
        (void)image.getPageContent(0, 0, 1, 1);
        if (image.getKind() == PdfImage::kindTiff)
            checkPixels(bytes, image);
        const uint64_t dataSize = image.getData().size();
        std::unique_ptr<PdfStream> xobject = std::move(image).createXObject();
        std::string out;
        xobject->write(&out, nullptr);
        // The stream carries exactly the image's data.
        const std::string length = "/Length " + std::to_string(dataSize);
        if (out.compare(0, 2 + length.size(), "<<" + length) != 0)
            std::abort();
    } catch (const char*) {
        // The documented failure: a message text.
    }
    return 0;
}
