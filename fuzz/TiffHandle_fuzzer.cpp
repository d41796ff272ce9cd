// libFuzzer target for libtiff opened through TiffHandle: a TIFF in memory is opened, its first
// page decoded and re-encoded as one Group 4 strip in memory, and that strip read back. Every
// libtiff message must reach the handle's own handlers: the process-wide ones abort, so a
// message that would have been printed is a finding, like a crash or a sanitizer report.
#include "platform/TiffHandle.h"

#include "TiffPrintsAbort.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Small enough to keep the fuzzer fast; the module's own bound is far larger.
constexpr uint64_t kMaxDecoded = uint64_t{16} << 20;

void reencode(TIFF* in) {
    uint32_t width = 0, height = 0;
    uint16_t photometric = 0;
    if (!TIFFSetDirectory(in, 0) || !TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetFieldDefaulted(in, TIFFTAG_PHOTOMETRIC, &photometric) || TIFFIsTiled(in))
        return;
    const uint64_t size = static_cast<uint64_t>(TIFFScanlineSize64(in)) * height;
    if (size == 0 || size > kMaxDecoded)
        return;
    std::string pixels(size, '\0');
    uint64_t pos = 0;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(in) && pos < size; ++s) {
        const tmsize_t room = std::min<tmsize_t>(TIFFStripSize(in), tmsize_t(size - pos));
        const tmsize_t n = TIFFReadEncodedStrip(in, s, pixels.data() + pos, room);
        if (n < 0)
            return;
        pos += static_cast<uint64_t>(n);
    }
    TiffHandle out = TiffHandle::createInMemory();
    TIFFSetField(out.get(), TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out.get(), TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out.get(), TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out.get(), TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(out.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out.get(), TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(out.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    if (TIFFWriteEncodedStrip(out.get(), 0, pixels.data(), tmsize_t(pixels.size())) < 0)
        return;
    if (!out.close())
        return;
    const std::string tiff = out.takeMemory();
    TiffHandle back = TiffHandle::openMemory(tiff);
    if (!back || !back.readRawStrip(0))
        std::abort(); // what we wrote ourselves must read back
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)tiffPrintsAbort;
    TiffHandle in =
        TiffHandle::openMemory(std::string_view(reinterpret_cast<const char*>(data), size));
    if (in) {
        reencode(in.get());
        (void)in.readRawStrip(0);
    }
    return 0;
}
