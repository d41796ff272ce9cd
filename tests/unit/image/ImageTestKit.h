// Helpers of the image tests: small TIFFs written with libtiff, the first page of a bilevel TIFF
// decoded to black-is-1 rows, the PBM/PGM/PPM files that pdfimages and pdftoppm write, and a
// one-page PDF around an image XObject for the outside tools.
#pragma once

#include "PdfFramer.h"
#include "RunTool.h"
#include "ScanFixtures.h"
#include "ThrownText.h"

#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfRef.h"
#include "pdf/objects/PdfStream.h"
#include "platform/TiffHandle.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace imagekit {

inline std::u16string wide(const std::string& utf8) {
    return utf8ToWide(utf8);
}


// One page of a TIFF to write. Pixels are rows of packed samples, as libtiff takes them.
struct TiffPage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t compression = COMPRESSION_NONE;
    std::optional<float> xResolution;
    std::optional<float> yResolution;
    uint16_t unit = RESUNIT_INCH;
    uint32_t rowsPerStrip = 0; // 0: one strip
    uint32_t tileSize = 0;     // above 0: tiles of this size instead of strips
    std::string pixels;

    size_t rowBytes() const { return (size_t(width) * bits * samples + 7) / 8; }
};

// A bilevel page of deterministic noise with a frame, so that every row differs.
inline TiffPage noisePage(uint32_t width, uint32_t height, uint32_t seed = 1) {
    TiffPage p;
    p.width = width;
    p.height = height;
    p.pixels.assign(p.rowBytes() * height, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (uint32_t row = 0; row < height; ++row)
        for (size_t i = 0; i < p.rowBytes(); ++i) {
            x = x * 1103515245u + 12345u;
            // Mostly white with runs of black, as text is.
            unsigned char b = (x >> 24) < 40 ? static_cast<unsigned char>(x >> 16) : 0;
            if (row == 0 || row + 1 == height)
                b = 0xFF;
            p.pixels[row * p.rowBytes() + i] = static_cast<char>(b);
        }
    return p;
}

inline std::string writeTiff(const std::vector<TiffPage>& pages) {
    TiffHandle h = TiffHandle::createInMemory();
    TIFF* t = h.get();
    EXPECT_NE(t, nullptr);
    if (t == nullptr)
        return {};
    for (const TiffPage& p : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (p.xResolution)
            TIFFSetField(t, TIFFTAG_XRESOLUTION, *p.xResolution);
        if (p.yResolution)
            TIFFSetField(t, TIFFTAG_YRESOLUTION, *p.yResolution);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, p.unit);
        if (pages.size() > 1)
            TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        if (p.tileSize > 0) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, p.tileSize);
            TIFFSetField(t, TIFFTAG_TILELENGTH, p.tileSize);
            std::string tile(TIFFTileSize(t), '\0');
            for (uint32_t y = 0; y < p.height; y += p.tileSize)
                for (uint32_t x = 0; x < p.width; x += p.tileSize)
                    EXPECT_GE(TIFFWriteTile(t, tile.data(), x, y, 0, 0), 0);
        } else {
            const uint32_t rps = p.rowsPerStrip ? p.rowsPerStrip : p.height;
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
            std::string pixels = p.pixels; // encoders may work in place
            for (uint32_t s = 0; s * rps < p.height; ++s) {
                const uint32_t rows = std::min(rps, p.height - s * rps);
                EXPECT_GE(TIFFWriteEncodedStrip(t, s, pixels.data() + s * rps * p.rowBytes(),
                                                tmsize_t(rows * p.rowBytes())),
                          0);
            }
        }
        EXPECT_TRUE(TIFFWriteDirectory(t));
    }
    EXPECT_TRUE(h.close()) << h.lastError();
    return h.takeMemory();
}

// libtiff's Group 4 encoding of the page's pixels as they are (0 bits white in the code).
inline std::string libtiffGroup4(const TiffPage& p) {
    std::string pixels = p.pixels;
    return TiffHandle::encodeGroup4(reinterpret_cast<unsigned char*>(pixels.data()), pixels.size(),
                                    p.width, p.height, PHOTOMETRIC_MINISWHITE)
        .value_or("");
}

// The bytes with the order of the bits in each reversed, as fill order 2 stores them.
inline std::string reversedBits(std::string data) {
    for (char& c : data) {
        unsigned char b = static_cast<unsigned char>(c), r = 0;
        for (int i = 0; i < 8; ++i)
            r = static_cast<unsigned char>(r | ((b >> i) & 1) << (7 - i));
        c = static_cast<char>(r);
    }
    return data;
}

// The first page of a bilevel TIFF as rows of packed bits, 1 for black, the padding bits of
// each row cleared.
struct Bitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    std::string rows;
    size_t rowBytes() const { return (width + 7) / 8; }
};

inline void clearPadding(Bitmap& b) {
    const unsigned pad = b.rowBytes() * 8 - b.width;
    if (pad == 0)
        return;
    const auto mask = static_cast<unsigned char>(0xFF << pad);
    for (uint32_t r = 0; r < b.height; ++r)
        b.rows[r * b.rowBytes() + b.rowBytes() - 1] &= static_cast<char>(mask);
}

inline Bitmap firstPage(const std::string& tiff) {
    Bitmap b;
    TiffHandle h = TiffHandle::openMemory(tiff);
    TIFF* t = h.get();
    EXPECT_NE(t, nullptr) << h.lastError();
    if (t == nullptr)
        return b;
    uint16_t photometric = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &b.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &b.height);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(size_t(TIFFScanlineSize64(t)), b.rowBytes());
    b.rows.assign(b.rowBytes() * b.height, '\0');
    for (uint32_t r = 0; r < b.height; ++r)
        EXPECT_EQ(TIFFReadScanline(t, b.rows.data() + r * b.rowBytes(), r, 0), 1);
    if (photometric == PHOTOMETRIC_MINISBLACK)
        for (char& c : b.rows)
            c = static_cast<char>(~c);
    clearPadding(b);
    return b;
}

// A binary PBM (P4, 1 is black), PGM (P5) or PPM (P6) file.
struct Pnm {
    char type = 0;
    int width = 0;
    int height = 0;
    int maxval = 1;
    std::string data;
};

inline Pnm readPnm(const std::filesystem::path& path) {
    Pnm p;
    const std::string f = fixtures::readFile(path);
    size_t pos = 0;
    auto token = [&]() {
        while (pos < f.size() && (isspace(static_cast<unsigned char>(f[pos])) || f[pos] == '#')) {
            if (f[pos] == '#')
                while (pos < f.size() && f[pos] != '\n')
                    ++pos;
            else
                ++pos;
        }
        size_t start = pos;
        while (pos < f.size() && !isspace(static_cast<unsigned char>(f[pos])))
            ++pos;
        return f.substr(start, pos - start);
    };
    const std::string magic = token();
    if (magic.size() != 2 || magic[0] != 'P')
        return p;
    p.type = magic[1];
    p.width = std::stoi(token());
    p.height = std::stoi(token());
    if (p.type != '4')
        p.maxval = std::stoi(token());
    p.data = f.substr(pos + 1);
    return p;
}

inline Bitmap bitmapOf(const Pnm& pbm) {
    Bitmap b;
    b.width = uint32_t(pbm.width);
    b.height = uint32_t(pbm.height);
    b.rows = pbm.data;
    clearPadding(b);
    return b;
}

// Number of rows that differ; 0 for identical bitmaps of the same size.
inline size_t differingRows(const Bitmap& a, const Bitmap& b) {
    if (a.width != b.width || a.height != b.height || a.rows.size() != b.rows.size())
        return size_t(-1);
    size_t n = 0;
    for (uint32_t r = 0; r < a.height; ++r)
        if (a.rows.compare(r * a.rowBytes(), a.rowBytes(), b.rows, r * b.rowBytes(),
                           b.rowBytes()) != 0)
            ++n;
    return n;
}

// A one-page PDF of pageWidth by pageHeight points showing the XObject as /Img1 with the
// given content text.
inline std::string onePagePdf(const PdfStream& xobject, const std::string& content, int pageWidth,
                              int pageHeight) {
    PdfFramer f;
    PdfFrame catalog(PdfIdentifier("Catalog", true));
    catalog.set(PdfNames::Pages, std::make_unique<PdfRef>(2, 0));
    f.add(catalog);
    PdfFrame pages(PdfNames::Pages);
    pages.set(PdfNames::Count, std::make_unique<PdfNumber>(int32_t{1}));
    pages.set(PdfNames::Kids, std::make_unique<PdfArr>(std::make_unique<PdfRef>(3, 0)));
    f.add(pages);
    PdfFrame page(PdfNames::Page);
    page.set(PdfNames::Parent, std::make_unique<PdfRef>(2, 0));
    page.set(PdfNames::MediaBox,
             std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, pageWidth, pageHeight}));
    page.set(PdfNames::Contents, std::make_unique<PdfRef>(4, 0));
    auto xobjects = std::make_unique<PdfFrame>();
    xobjects->set(PdfIdentifier("Img1", true), std::make_unique<PdfRef>(5, 0));
    auto resources = std::make_unique<PdfFrame>();
    resources->set(PdfNames::XObject, std::move(xobjects));
    page.set(PdfNames::Resources, std::move(resources));
    f.add(page);
    PdfFrame contentDict;
    contentDict.set(PdfNames::Length,
                    std::make_unique<PdfNumber>(static_cast<int32_t>(content.size())));
    f.addStream(contentDict, content);
    f.add(xobject);
    PdfFrame trailer;
    trailer.set(PdfNames::Root, std::make_unique<PdfRef>(1, 0));
    f.finish(trailer);
    return f.file;
}

// The rows of `pdfimages -list` below its two header lines, split into words.
inline std::vector<std::vector<std::string>> imageList(const std::string& pdfPath) {
    const ToolResult r = runTool("pdfimages -list " + shellQuote(pdfPath));
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::vector<std::string>> rows;
    size_t pos = 0;
    int line = 0;
    while (pos < r.output.size()) {
        size_t end = r.output.find('\n', pos);
        if (end == std::string::npos)
            end = r.output.size();
        if (line++ >= 2) {
            std::vector<std::string> words;
            size_t p = pos;
            while (p < end) {
                while (p < end && r.output[p] == ' ')
                    ++p;
                size_t s = p;
                while (p < end && r.output[p] != ' ')
                    ++p;
                if (p > s)
                    words.push_back(r.output.substr(s, p - s));
            }
            if (!words.empty())
                rows.push_back(words);
        }
        pos = end + 1;
    }
    return rows;
}

// Column indexes of a `pdfimages -list` row.
enum ListColumn {
    colPage = 0,
    colWidth = 3,
    colHeight = 4,
    colColor = 5,
    colBpc = 7,
    colEnc = 8,
    colXppi = 12,
    colYppi = 13
};

} // namespace imagekit
