// libFuzzer target for the image road of a page: PdfImage made from the bytes of a file (the
// TIFF road above all: the first page passed through when it is one valid Group 4 strip, or
// decoded and encoded as one by our own codec), its placement text and its image XObject,
// written. Only a thrown message text may leave the image; libtiff must print nothing (its
// process-wide handlers abort here). For a small TIFF page the Group 4 data in the XObject is
// decoded again, by libtiff and by our decoder, and must give the source's pixels as libtiff
// reads them; and every Group 4 strip of the source that our decoder takes must decode to
// libtiff's pixels, since what it takes is passed through.
#include "pdf/image/Group4Codec.h"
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
#include <vector>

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

// Whether the rows of packed pixels agree in every pixel (not in the padding bits).
bool samePixels(std::string_view a, std::string_view b, uint32_t width) {
    if (a.size() != b.size())
        return false;
    const size_t row = (width + 7) / 8;
    const auto last = static_cast<unsigned char>(0xFF00u >> (width % 8 == 0 ? 8 : width % 8));
    for (size_t i = 0; i < a.size(); ++i) {
        const auto mask = static_cast<unsigned char>(i % row == row - 1 ? last : 0xFF);
        if (((a[i] ^ b[i]) & mask) != 0) {
            if (std::getenv("QEL_FUZZ_DEBUG"))
                std::fprintf(stderr, "pixel byte %zu of %zu (row %zu): %02x against %02x\n", i,
                             a.size(), i / row, static_cast<unsigned char>(a[i]),
                             static_cast<unsigned char>(b[i]));
            return false;
        }
    }
    return true;
}

// The rows our decoder reads from strips of Group 4 data, rowsPerStrip rows each (the last
// strip may hold fewer), packed; "" when it refuses any of them.
std::string ourDecoding(const std::vector<std::string>& strips, uint32_t width, uint32_t height,
                        uint32_t rowsPerStrip, bool lsbFirst) {
    const size_t row = (width + 7) / 8;
    std::string pixels(row * height, '\0');
    uint32_t r = 0;
    for (const std::string& strip : strips) {
        Group4Decoder decoder(strip, width, lsbFirst);
        for (uint32_t k = 0; k < rowsPerStrip && r < height; ++k, ++r) {
            if (!decoder.nextRow())
                return "";
            changesToPackedRow(decoder.rowChanges(), decoder.rowChangeCount(), width,
                               reinterpret_cast<unsigned char*>(pixels.data()) + r * row);
        }
    }
    return r == height ? pixels : "";
}

// Every bilevel Group 4 page whose strips our decoder takes: libtiff reads the same pixels.
void checkOurDecoder(std::string_view source) {
    TiffHandle h = TiffHandle::openMemory(source);
    TIFF* t = h.get();
    uint16_t compression = 0, fillOrder = FILLORDER_MSB2LSB;
    uint32_t width = 0, height = 0, rowsPerStrip = 0;
    if (t == nullptr || !TIFFSetDirectory(t, 0) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression) ||
        compression != COMPRESSION_CCITTFAX4 || !TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
        uint64_t{(width + 7) / 8} * height > kCheckedBytes)
        return;
    // Only bilevel pages reach the codec.
    uint16_t bits = 0, samples = 0;
    if (!TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples) || bits != 1 || samples != 1)
        return;
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillOrder);
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > height)
        rowsPerStrip = height;
    std::vector<std::string> strips;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t) && uint64_t{s} * rowsPerStrip < height; ++s) {
        std::optional<std::string> strip = h.readRawStrip(s);
        if (!strip)
            return;
        strips.push_back(std::move(*strip));
    }
    const std::string ours =
        ourDecoding(strips, width, height, rowsPerStrip, fillOrder == FILLORDER_LSB2MSB);
    if (ours.empty())
        return;
    uint32_t w = 0, hh = 0;
    const std::string theirs = decodeFirstPage(source, w, hh);
    if (!samePixels(ours, theirs, width))
        std::abort(); // our decoder takes data that libtiff reads otherwise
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
    if (!samePixels(back, pixels, width))
        std::abort(); // the image's data lost or changed pixels
    // Our decoder takes what the image embeds, and reads the same.
    const std::string ours = ourDecoding({image.getData()}, width, height, height, false);
    if (ours.empty() || !samePixels(ours, pixels, width))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)tiffPrintsAbort;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkOurDecoder(bytes);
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
