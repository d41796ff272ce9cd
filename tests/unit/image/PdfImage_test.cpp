#include "pdf/image/PdfImage.h"

#include "ImageTestKit.h"
#include "TempDir.h"

#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

using namespace imagekit;

namespace {

std::u16string wide(const std::filesystem::path& p) {
    return utf8ToWide(p.string());
}

std::string dictionaryOf(const PdfStream& s) {
    std::string out;
    s.write(&out, nullptr);
    return out.substr(0, out.find("stream\n"));
}

// Writes the image on an A4 page as the page builders place it, checks the file with qpdf and
// returns its path.
std::string writeA4(const TempDir& dir, const PdfImage& image, const std::string& name) {
    const std::string pdf =
        onePagePdf(*image.createXObject(), image.getPageContent(0, 0, 595, 842), 595, 842);
    const std::string path = dir.write(name + ".pdf", pdf);
    const ToolResult check = runTool("qpdf --check " + shellQuote(path));
    EXPECT_EQ(check.status, 0) << check.output;
    return path;
}

// The one image of the PDF as pdfimages writes it (PBM, PGM or PPM).
Pnm extracted(const TempDir& dir, const std::string& pdf) {
    const std::string prefix = (dir.path() / "x").string();
    const ToolResult r = runTool("pdfimages " + shellQuote(pdf) + " " + shellQuote(prefix));
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* ext : {"-000.pbm", "-000.pgm", "-000.ppm"})
        if (std::filesystem::exists(prefix + ext)) {
            Pnm p = readPnm(prefix + ext);
            std::filesystem::remove(prefix + ext);
            return p;
        }
    ADD_FAILURE() << "pdfimages wrote no image";
    return {};
}

// The offset of the first strip of a little-endian TIFF as libtiff wrote it.
uint64_t firstStripOffset(const std::string& tiff) {
    TiffHandle h = TiffHandle::openMemory(tiff);
    return h ? TIFFGetStrileOffset(h.get(), 0) : 0;
}

uint64_t stripByteCount(const std::string& tiff, uint32_t strip) {
    TiffHandle h = TiffHandle::openMemory(tiff);
    return h ? TIFFGetStrileByteCount(h.get(), strip) : 0;
}

uint16_t le16(const std::string& d, size_t p) {
    return uint16_t(uint8_t(d[p]) | uint8_t(d[p + 1]) << 8);
}

uint32_t le32(const std::string& d, size_t p) {
    return uint32_t(le16(d, p)) | uint32_t(le16(d, p + 2)) << 16;
}

// The position of the tag's entry in the first directory of a little-endian TIFF, 0 when the
// directory has none.
size_t entryOf(const std::string& tiff, uint16_t tag) {
    const size_t ifd = le32(tiff, 4);
    for (size_t i = 0; i < le16(tiff, ifd); ++i)
        if (le16(tiff, ifd + 2 + 12 * i) == tag)
            return ifd + 2 + 12 * i;
    ADD_FAILURE() << "tag " << tag << " not found";
    return 0;
}

void putLe(std::string& tiff, size_t at, size_t width, uint32_t value) {
    for (size_t b = 0; b < width; ++b)
        tiff[at + b] = char(value >> (8 * b));
}

// Sets a SHORT or LONG entry of the first directory of a little-endian TIFF to a LONG value.
void patchTag(std::string& tiff, uint16_t tag, uint32_t value) {
    if (const size_t e = entryOf(tiff, tag)) {
        putLe(tiff, e + 2, 2, TIFF_LONG);
        putLe(tiff, e + 8, 4, value);
    }
}

// Sets element index of a SHORT or LONG array of the first directory of a little-endian TIFF,
// stored behind the directory (more than four bytes).
void patchArrayElement(std::string& tiff, uint16_t tag, uint32_t index, uint32_t value) {
    const size_t e = entryOf(tiff, tag);
    if (e == 0)
        return;
    const size_t width = le16(tiff, e + 2) == TIFF_SHORT ? 2 : 4;
    ASSERT_GT(le32(tiff, e + 4) * width, 4u);
    ASSERT_LT(index, le32(tiff, e + 4));
    putLe(tiff, le32(tiff, e + 8) + index * width, width, value);
}

// A scan turned into another bilevel TIFF of the same page.
enum class Variant { AsRendered, Uncompressed, LsbFirst, MinIsBlack };

std::string variantOf(const TempDir& dir, const std::filesystem::path& scan, Variant v) {
    switch (v) {
    case Variant::AsRendered:
        return scan.string();
    case Variant::Uncompressed:
    case Variant::LsbFirst: {
        const std::string out = (dir.path() / "copy.tif").string();
        const ToolResult r =
            runTool(std::string("tiffcp ") + (v == Variant::LsbFirst ? "-f lsb2msb " : "-c none ") +
                    shellQuote(scan.string()) + " " + shellQuote(out));
        EXPECT_EQ(r.status, 0) << r.output;
        return out;
    }
    case Variant::MinIsBlack: {
        // The same black pixels with 0 for black, in LZW strips of 64 rows.
        const Bitmap b = firstPage(fixtures::readFile(scan));
        TiffPage p;
        p.width = b.width;
        p.height = b.height;
        p.photometric = PHOTOMETRIC_MINISBLACK;
        p.compression = COMPRESSION_LZW;
        p.rowsPerStrip = 64;
        p.xResolution = p.yResolution = 300.0f;
        p.pixels = b.rows;
        for (char& c : p.pixels)
            c = char(~c);
        return dir.write("black.tif", writeTiff({p}));
    }
    }
    return {};
}

} // namespace

// Real scans in every bilevel form a scanner writes: the page comes out pixel for pixel, as
// one CCITT Group 4 image at the scan's resolution.
TEST(PdfImageScans, BilevelPagesComeOutPixelIdentical) {
    struct Case {
        const char* device;
        int dpi, width, height;
        Variant variant;
    };
    const Case cases[] = {
        {"tiffg4", 300, 2480, 3508, Variant::AsRendered},
        {"tiffg4", 200, 1654, 2339, Variant::AsRendered},
        {"tifflzw", 300, 2480, 3508, Variant::AsRendered},
        {"tiffcrle", 300, 2480, 3508, Variant::AsRendered},
        {"tiffpack", 200, 1654, 2339, Variant::AsRendered},
        {"tiffg4", 300, 2480, 3508, Variant::Uncompressed},
        {"tiffg4", 300, 2480, 3508, Variant::LsbFirst},
        {"tiffg4", 300, 2480, 3508, Variant::MinIsBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.dpi) + " variant " +
                     std::to_string(int(c.variant)));
        TempDir dir;
        const std::string source =
            variantOf(dir, fixtures::render(c.device, c.dpi, c.width, c.height), c.variant);
        const PdfImage image(wide(source));
        EXPECT_EQ(image.getKind(), PdfImage::kindTiff);
        EXPECT_EQ(image.getColorKind(), PdfImage::colorBilevel);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getXDpi(), c.dpi);
        EXPECT_EQ(image.getYDpi(), c.dpi);

        const std::string pdf = writeA4(dir, image, "page");
        const auto list = imageList(pdf);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0][colEnc], "ccitt");
        EXPECT_EQ(list[0][colColor], "gray");
        EXPECT_EQ(list[0][colBpc], "1");
        EXPECT_EQ(list[0][colWidth], std::to_string(c.width));
        EXPECT_EQ(list[0][colHeight], std::to_string(c.height));
        EXPECT_EQ(list[0][colXppi], std::to_string(c.dpi));
        EXPECT_EQ(list[0][colYppi], std::to_string(c.dpi));

        const Pnm out = extracted(dir, pdf);
        ASSERT_EQ(out.type, '4');
        EXPECT_EQ(differingRows(bitmapOf(out), firstPage(fixtures::readFile(source))), 0u);
    }
}

// The XObject carries the encoded strip and nothing of the TIFF around it: the same bytes
// that libtiff's own Group 4 copy of the page stores as its one strip.
TEST(PdfImageTiff, XObjectHoldsExactlyTheEncodedStrip) {
    TempDir dir;
    const auto scan = fixtures::render("tifflzw", 300, 2480, 3508);
    const std::string g4 = (dir.path() / "g4.tif").string();
    const ToolResult r =
        runTool("tiffcp -c g4 -r 3508 " + shellQuote(scan.string()) + " " + shellQuote(g4));
    ASSERT_EQ(r.status, 0) << r.output;
    TiffHandle copy = TiffHandle::openFile(g4, "rm");
    ASSERT_TRUE(copy);
    ASSERT_EQ(TIFFNumberOfStrips(copy.get()), 1u);
    const std::optional<std::string> strip = copy.readRawStrip(0);
    ASSERT_TRUE(strip);

    const PdfImage image(wide(scan));
    EXPECT_EQ(image.getData(), *strip);
    const auto x = image.createXObject();
    EXPECT_EQ(x->getText(), *strip);
    EXPECT_EQ(dictionaryOf(*x), "<</Length " + std::to_string(strip->size()) +
                                    "/Type/XObject/Subtype/Image/Width 2480/Height 3508"
                                    "/Filter/CCITTFaxDecode/ColorSpace/DeviceGray"
                                    "/BitsPerComponent 1/DecodeParms<</K -1/Columns 2480"
                                    "/Rows 3508>>>>");
}

// Only the first page of a multi-page TIFF reaches the XObject, whatever follows it; white-is-
// zero and black-is-zero pages both come out with black where the source is black.
TEST(PdfImageTiff, FirstPageOnlyInEitherPhotometric) {
    for (uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
        SCOPED_TRACE(photometric);
        TempDir dir;
        TiffPage first = noisePage(203, 101, 1);
        first.photometric = photometric;
        first.compression = COMPRESSION_CCITTFAX3;
        first.rowsPerStrip = 10;
        first.xResolution = first.yResolution = 300.0f;
        TiffPage second = noisePage(320, 240, 2);
        const std::string tiff = writeTiff({first, second});
        const std::string path = dir.write("two.tif", tiff);

        const PdfImage image(wide(path));
        EXPECT_EQ(image.getWidth(), 203);
        EXPECT_EQ(image.getHeight(), 101);
        const std::string dict = dictionaryOf(*image.createXObject());
        const bool blackIs1 = dict.find("/BlackIs1 true") != std::string::npos;
        EXPECT_EQ(blackIs1, photometric == PHOTOMETRIC_MINISBLACK) << dict;
        EXPECT_NE(dict.find("/DecodeParms<</K -1" + std::string(blackIs1 ? "/BlackIs1 true" : "") +
                            "/Columns 203/Rows 101>>"),
                  std::string::npos)
            << dict;

        const Pnm out = extracted(dir, writeA4(dir, image, "page"));
        EXPECT_EQ(differingRows(bitmapOf(out), firstPage(tiff)), 0u);
    }
}

// The largest pages the decoded-size bound admits (here 44000 x 46000 pixels, 253 MB decoded)
// are encoded too: a blank one comes out as one vertical code per row and the end of the block.
TEST(PdfImageTiff, LargestAdmittedPageIsEncoded) {
    const uint32_t width = 44000, height = 46000;
    ASSERT_LT(uint64_t{width / 8} * height, TiffHandle::kMaxAllocation);
    const std::string blank = std::string(height / 8, '\xFF') + std::string("\x00\x10\x01", 3);
    TiffHandle w = TiffHandle::createInMemory();
    TIFF* t = w.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    ASSERT_EQ(TIFFWriteRawStrip(t, 0, const_cast<char*>(blank.data()), tmsize_t(blank.size())),
              tmsize_t(blank.size()));
    ASSERT_TRUE(w.close());
    std::istringstream in(w.takeMemory());
    const PdfImage image(in);
    EXPECT_EQ(image.getWidth(), int32_t(width));
    EXPECT_EQ(image.getHeight(), int32_t(height));
    EXPECT_TRUE(image.getData() == blank) << image.getData().size() << " bytes";
}

// Pages that cannot become a correct Group 4 image are refused with a message, never written
// as a broken page.
TEST(PdfImageTiff, RefusesWhatItCannotEncode) {
    auto page = [](auto change) {
        TiffPage p = noisePage(64, 48);
        change(p);
        return writeTiff({p});
    };
    std::string corrupt = page([](TiffPage& p) { p.compression = COMPRESSION_LZW; });
    for (size_t i = 2; i < 40; ++i)
        corrupt[firstStripOffset(corrupt) + i] = char(0xFF); // codes beyond the table
    std::string zeroWidth = page([](TiffPage&) {});
    patchTag(zeroWidth, TIFFTAG_IMAGEWIDTH, 0);
    std::string zeroHeight = page([](TiffPage&) {});
    patchTag(zeroHeight, TIFFTAG_IMAGELENGTH, 0);
    std::string huge = page([](TiffPage& p) { p.compression = COMPRESSION_CCITTFAX4; });
    patchTag(huge, TIFFTAG_IMAGEWIDTH, 1000000);
    patchTag(huge, TIFFTAG_IMAGELENGTH, 1000000);
    patchTag(huge, TIFFTAG_ROWSPERSTRIP, 1000000);
    const std::string whole = page([](TiffPage&) {});
    // Group 4 data cut short: libtiff's decoder stops where the data ends, with a warning
    // only, and leaves the rows below as they were. In one strip, and in the second of three.
    std::string cutShort = page([](TiffPage& p) { p.compression = COMPRESSION_CCITTFAX4; });
    patchTag(cutShort, TIFFTAG_STRIPBYTECOUNTS, uint32_t(stripByteCount(cutShort, 0) * 2 / 5));
    std::string cutShortStrip = page([](TiffPage& p) {
        p.compression = COMPRESSION_CCITTFAX4;
        p.rowsPerStrip = 16;
    });
    {
        TiffHandle h = TiffHandle::openMemory(cutShortStrip);
        ASSERT_EQ(TIFFNumberOfStrips(h.get()), 3u);
    }
    patchArrayElement(cutShortStrip, TIFFTAG_STRIPBYTECOUNTS, 1,
                      uint32_t(stripByteCount(cutShortStrip, 1) / 3));
    // Deflate data of more rows than the strip holds: a blank page is one literal and a long
    // match, which does not fit one row, so libtiff's decoder writes the literal alone and
    // reports success. The rest of the row was never decoded.
    std::string deflateBeyond = page([](TiffPage& p) {
        p.compression = COMPRESSION_ADOBE_DEFLATE;
        p.pixels.assign(p.rowBytes() * p.height, '\0');
    });
    patchTag(deflateBeyond, TIFFTAG_IMAGELENGTH, 1);

    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"8-bit gray", page([](TiffPage& p) {
             p.bits = 8;
             p.pixels.assign(p.rowBytes() * p.height, '\x80');
         }),
         "PdfImage::PdfImage ::: TIFF page is not bilevel"},
        {"three 1-bit samples", page([](TiffPage& p) {
             p.samples = 3;
             p.photometric = PHOTOMETRIC_RGB;
             p.pixels.assign(p.rowBytes() * p.height, '\0');
         }),
         "PdfImage::PdfImage ::: TIFF page is not bilevel"},
        {"transparency mask", page([](TiffPage& p) { p.photometric = PHOTOMETRIC_MASK; }),
         "PdfImage::PdfImage ::: TIFF page is not black and white"},
        {"tiled", page([](TiffPage& p) { p.tileSize = 16; }),
         "PdfImage::PdfImage ::: tiled TIFF is not supported"},
        {"undecodable strip", corrupt, "PdfImage::PdfImage ::: TIFF strip cannot be decoded"},
        {"Group 4 strip cut short", cutShort,
         "PdfImage::PdfImage ::: TIFF strip ends before its last row"},
        {"second Group 4 strip cut short", cutShortStrip,
         "PdfImage::PdfImage ::: TIFF strip ends before its last row"},
        {"Deflate row partly decoded", deflateBeyond,
         "PdfImage::PdfImage ::: TIFF strip ends before its last row"},
        {"width 0", zeroWidth, "PdfImage::PdfImage ::: Can't open TIFF image"},
        {"height 0", zeroHeight, "PdfImage::PdfImage ::: Can't open TIFF image"},
        {"decoded size beyond memory", huge, "PdfImage::PdfImage ::: TIFF page is too large"},
        {"directory cut off", whole.substr(0, whole.size() - 30),
         "PdfImage::PdfImage ::: Can't open TIFF image"},
        {"header alone", std::string("II*\0\x08\0\0\0", 8),
         "PdfImage::PdfImage ::: Can't open TIFF image"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("bad.tif", c.bytes);
        EXPECT_EQ(thrownText([&] { PdfImage image(wide(path)); }), c.message);
    }
}

// A page decoded whole is taken whatever the last row of each strip holds, also when the row
// does not end on a byte: the fax decoders leave the padding bits of its last byte alone.
TEST(PdfImageTiff, AnyLastRowOfAStripIsTaken) {
    for (uint32_t width : {40u, 41u, 47u}) {
        for (uint16_t compression :
             {COMPRESSION_NONE, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4}) {
            for (int value = 0; value < 256; ++value) {
                SCOPED_TRACE(std::to_string(width) + " " + std::to_string(compression) + " " +
                             std::to_string(value));
                TiffPage p = noisePage(width, 12);
                p.compression = compression;
                p.rowsPerStrip = 6;
                for (uint32_t row : {5u, 11u})
                    p.pixels.replace(row * p.rowBytes(), p.rowBytes(), p.rowBytes(), char(value));
                const std::string tiff = writeTiff({p});
                std::istringstream in(tiff);
                EXPECT_EQ(thrownText([&] {
                              PdfImage image(in);
                              // Rows of no ink, full ink, and of either mark, seen by poppler.
                              if (value != 0x00 && value != 0xFF && value != 0x5A && value != 0xA5)
                                  return;
                              TempDir dir;
                              const Pnm out = extracted(dir, writeA4(dir, image, "page"));
                              EXPECT_EQ(differingRows(bitmapOf(out), firstPage(tiff)), 0u);
                          }),
                          "");
            }
        }
    }
}

// The road is chosen by the bytes, not by the name.
TEST(PdfImageRoad, SignatureChoosesTheRoad) {
    TempDir dir;
    const std::string tiff = writeTiff({noisePage(40, 30)});
    const std::string jpeg = fixtures::readFile(fixtures::render("jpeggray", 30, 248, 350));
    std::filesystem::create_directories(dir.path() / "motif");
    const struct {
        const char* name;
        const std::string& bytes;
        int32_t kind;
    } cases[] = {
        {"page.TIF", tiff, PdfImage::kindTiff},
        {"page.jpg", tiff, PdfImage::kindTiff},
        {"motif/a.jpg", jpeg, PdfImage::kindJpeg},
        {"scan.tif", jpeg, PdfImage::kindJpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfImage image(wide(dir.write(c.name, c.bytes)));
        EXPECT_EQ(image.getKind(), c.kind);
        EXPECT_EQ(image.getData().empty(), false);
    }
}

// A BigTIFF takes the TIFF road in either byte order and gives the page a classic TIFF of it
// gives; the checks of a page hold for it as for any TIFF.
TEST(PdfImageRoad, BigTiffIsATiff) {
    TempDir dir;
    TiffPage bilevel = noisePage(203, 61);
    bilevel.compression = COMPRESSION_CCITTFAX4;
    bilevel.rowsPerStrip = 16;
    TiffPage gray = noisePage(64, 16);
    gray.bits = 8;
    gray.pixels.assign(gray.rowBytes() * gray.height, '\x80');
    const std::string classic = dir.write("classic.tif", writeTiff({bilevel}));
    const std::string grayPage = dir.write("gray.tif", writeTiff({gray}));
    const std::string expected = PdfImage(wide(classic)).getData();
    for (const char* order : {"-L", "-B"}) {
        SCOPED_TRACE(order);
        const std::string big = (dir.path() / "big.tif").string();
        const std::string bigGray = (dir.path() / "biggray.tif").string();
        for (const auto& [from, to] : {std::pair{classic, big}, std::pair{grayPage, bigGray}}) {
            const ToolResult r = runTool(std::string("tiffcp -8 ") + order + " " +
                                         shellQuote(from) + " " + shellQuote(to));
            ASSERT_EQ(r.status, 0) << r.output;
        }
        ASSERT_EQ(fixtures::readFile(big).substr(0, 4),
                  std::string(order[1] == 'L' ? "II+\0" : "MM\0+", 4));
        const PdfImage image(wide(big));
        EXPECT_EQ(image.getKind(), PdfImage::kindTiff);
        EXPECT_EQ(image.getWidth(), 203);
        EXPECT_EQ(image.getHeight(), 61);
        EXPECT_TRUE(image.getData() == expected);
        EXPECT_EQ(thrownText([&] { PdfImage refused(wide(bigGray)); }),
                  "PdfImage::PdfImage ::: TIFF page is not bilevel");
    }
}

TEST(PdfImageRoad, UnreadableOrUnknownFilesFail) {
    TempDir dir;
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string jpeg = fixtures::readFile(fixtures::render("jpeg", 100, 400, 300));
    const struct {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"missing", (dir.path() / "missing.tif").string(),
         "PdfImage::PdfImage ::: Can't open image file"},
        {"directory", dir.path().string(), "PdfImage::PdfImage ::: Can't open image file"},
        {"empty", dir.write("empty.jpg", ""), "PdfImage::PdfImage ::: image format is unknown"},
        {"PNG", dir.write("a.png", png), "PdfImage::PdfImage ::: image format is unknown"},
        {"text", dir.write("a.txt", "just some text\n"),
         "PdfImage::PdfImage ::: image format is unknown"},
        // A lossless frame cannot be passed through as DCT data: the probe says why.
        {"lossless JPEG",
         dir.write("l.jpg", std::string("\xFF\xD8\xFF\xC3\x00\x0B\x08\x00\x10\x00\x10\x01\x01"
                                        "\x11\x00\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00",
                                        25)),
         "ImageProbe::ImageProbe ::: lossless JPEG is not supported"},
        {"only the JPEG signature", dir.write("soi.jpg", "\xFF\xD8"),
         "ImageProbe::ImageProbe ::: JPEG data ends before its first scan"},
        // Embedded, it would show a page whose lower part is missing.
        {"JPEG cut short", dir.write("cut.jpg", jpeg.substr(0, jpeg.size() / 2)),
         "PdfImage::PdfImage ::: JPEG data is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(thrownText([&] { PdfImage image(wide(c.path)); }), c.message);
    }
}

// GIF and BMP files open (their size is known) but carry no pixel data that could be
// embedded: their XObject is refused instead of being written empty.
TEST(PdfImageRoad, GifAndBmpHaveNoXObject) {
    std::string bmp(54, '\0');
    bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[18] = 16, bmp[22] = 8;
    const struct {
        const char* what;
        std::string bytes;
        int32_t kind;
    } cases[] = {
        {"GIF", std::string("GIF89a\x10\x00\x08\x00\x00\x00\x00;", 14), PdfImage::kindGif},
        {"BMP", bmp, PdfImage::kindBmp},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PdfImage image(wide(dir.write("image", c.bytes)));
        EXPECT_EQ(image.getKind(), c.kind);
        EXPECT_EQ(image.getWidth(), 16);
        EXPECT_EQ(image.getHeight(), 8);
        EXPECT_EQ(image.getColorKind(), PdfImage::colorRgb);
        EXPECT_EQ(thrownText([&] { image.createXObject(); }),
                  "PdfImage::PdfImage ::: image format is unknown");
    }
}

// Scanned JPEGs are embedded byte for byte with the colour space of their frame.
TEST(PdfImageJpeg, ScansPassThroughUnchanged) {
    const struct {
        const char* device;
        int32_t colorKind;
        const char* space;
        const char* listColor;
        int dpi;
    } cases[] = {
        {"jpeggray", PdfImage::colorGray, "/DeviceGray", "gray", 200},
        {"jpeg", PdfImage::colorRgb, "/DeviceRGB", "rgb", 200},
        // No JFIF segment, so no resolution: placed at 72 dpi.
        {"jpegcmyk", PdfImage::colorCmyk, "/DeviceCMYK", "cmyk", 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        TempDir dir;
        const auto scan = fixtures::render(c.device, 200, 1654, 2339);
        const std::string bytes = fixtures::readFile(scan);
        const PdfImage image(wide(scan));
        EXPECT_EQ(image.getKind(), PdfImage::kindJpeg);
        EXPECT_EQ(image.getColorKind(), c.colorKind);
        EXPECT_EQ(image.getWidth(), 1654);
        EXPECT_EQ(image.getHeight(), 2339);
        EXPECT_TRUE(image.getData() == bytes);

        const auto x = image.createXObject();
        EXPECT_TRUE(x->getText() == bytes);
        const bool cmyk = c.colorKind == PdfImage::colorCmyk;
        EXPECT_EQ(dictionaryOf(*x), "<</Length " + std::to_string(bytes.size()) +
                                        "/Type/XObject/Subtype/Image/Width 1654/Height 2339"
                                        "/Filter/DCTDecode/ColorSpace" +
                                        c.space + "/BitsPerComponent 8" +
                                        (cmyk ? "/Decode[1 0 1 0 1 0 1 0]" : "") + ">>");

        const std::string pdf = writeA4(dir, image, "page");
        const auto list = imageList(pdf);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0][colEnc], "jpeg");
        EXPECT_EQ(list[0][colColor], c.listColor);
        EXPECT_EQ(list[0][colWidth], "1654");
        EXPECT_EQ(list[0][colHeight], "2339");
        if (c.dpi == 200) {
            EXPECT_EQ(list[0][colXppi], "200");
            EXPECT_EQ(list[0][colYppi], "200");
        }

        const std::string prefix = (dir.path() / "x").string();
        const ToolResult r = runTool("pdfimages -j " + shellQuote(pdf) + " " + shellQuote(prefix));
        ASSERT_EQ(r.status, 0) << r.output;
        if (!cmyk) { // poppler decodes a stream with a /Decode array instead of dumping it
            EXPECT_TRUE(fixtures::readFile(prefix + "-000.jpg") == bytes);
        }
    }
}

namespace {

// Mean absolute difference of two pictures of the same size, per sample.
double meanDifference(const Pnm& a, const Pnm& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.data.size(), b.data.size());
    if (a.data.size() != b.data.size() || a.data.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.data.size(); ++i)
        sum += std::abs(int(uint8_t(a.data[i])) - int(uint8_t(b.data[i])));
    return sum / double(a.data.size());
}

} // namespace

// A CMYK JPEG with Adobe's marker stores inverted samples. Drawn one image pixel per device
// pixel, poppler and Ghostscript must show what Ghostscript's own JPEG viewer shows.
TEST(PdfImageJpeg, AdobeCmykRendersLikeTheJpeg) {
    TempDir dir;
    const auto scan = fixtures::render("jpegcmyk", 50, 413, 584);
    const PdfImage image(wide(scan));
    const std::string content = "q 413 0 0 584 0 0 cm /Img1 Do Q";
    const std::string pdf =
        dir.write("cmyk.pdf", onePagePdf(*image.createXObject(), content, 413, 584));
    const std::string viewed = (dir.path() / "viewed.ppm").string();
    const std::string poppler = (dir.path() / "poppler").string();
    const std::string gs = (dir.path() / "gs.ppm").string();
    const char* gsCommon = "gs -q -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r72 ";
    for (const std::string& cmd :
         {std::string(gsCommon) + "-dNOSAFER -sOutputFile=" + shellQuote(viewed) +
              " viewjpeg.ps -c " +
              shellQuote("(" + scan.string() +
                         ") << /PageSize 2 index viewJPEGgetsize 2 array astore >> "
                         "setpagedevice viewJPEG showpage"),
          "pdftoppm -r 72 -singlefile " + shellQuote(pdf) + " " + shellQuote(poppler),
          std::string(gsCommon) + "-dSAFER -sOutputFile=" + shellQuote(gs) + " " +
              shellQuote(pdf)}) {
        const ToolResult r = runTool(cmd);
        ASSERT_EQ(r.status, 0) << cmd << "\n" << r.output;
    }
    const Pnm reference = readPnm(viewed);
    ASSERT_EQ(reference.type, '6');
    // Inverted, the mostly white page would differ by about 240.
    EXPECT_LT(meanDifference(readPnm(poppler + ".ppm"), reference), 20.0);
    EXPECT_LT(meanDifference(readPnm(gs), reference), 1.0);
}

namespace {

// The numbers of a placement text "q w 0 0 h x y cm /Img1 Do Q", one item a line; empty when
// the text has another form. Each number is a whole number or the library's real text of
// itself.
std::vector<double> placementOf(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        items.push_back(line);
    if (items.size() != 10 || items[0] != "q" || items[2] != "0" || items[3] != "0" ||
        items[7] != "cm" || items[8] != "/Img1 Do" || items[9] != "Q")
        return {};
    std::vector<double> numbers;
    for (size_t i : {1, 4, 5, 6}) {
        const double v = std::strtod(items[i].c_str(), nullptr);
        const bool whole = items[i].find('.') == std::string::npos;
        EXPECT_EQ(items[i], whole ? std::to_string(int64_t(v)) : doubleToString(v));
        numbers.push_back(v);
    }
    return numbers;
}

} // namespace

// Placement: the size in points from the pixels and the resolution, scaled down to fit inside
// the margins, centred on the whole page; fractions of a point are kept, so the thinnest image
// is still drawn.
TEST(PdfImagePlacement, ContentTextTable) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        uint32_t width, height;
        std::optional<float> xRes, yRes;
        uint16_t unit;
        int32_t mx, my, pageWidth, pageHeight;
        double w, h, x, y;
    } cases[] = {
        // 595.2 x 841.92 points: the width decides the scale.
        {"A4 scan at 300 dpi fills A4's width", 2480, 3508, 300.f, 300.f, RESUNIT_INCH, 0, 0, 595,
         842, 595, 841.92 * 595 / 595.2, 0, (842 - 841.92 * 595 / 595.2) / 2},
        {"small image is centred", 600, 400, 200.f, 200.f, RESUNIT_INCH, 0, 0, 595, 842, 216, 144,
         189.5, 349},
        {"fixed page size", 600, 400, 200.f, 200.f, RESUNIT_INCH, 0, 0, 300, 400, 216, 144, 42,
         128},
        {"margins shrink the room, not the page", 2480, 3508, 300.f, 300.f, RESUNIT_INCH, 50, 50,
         595, 842, 495, 841.92 * 495 / 595.2, 50, (842 - 841.92 * 495 / 595.2) / 2},
        {"a side equal to the room counts as not fitting", 1190, 842, 144.f, 72.f, RESUNIT_INCH, 0,
         0, 595, 842, 595, 842, 0, 0},
        {"centimetres", 1181, 1181, 118.11f, 118.11f, RESUNIT_CENTIMETER, 0, 0, 595, 842, 283.44,
         283.44, 155.78, 279.28},
        {"no resolution: 72 dpi", 1190, 400, std::nullopt, std::nullopt, RESUNIT_INCH, 0, 0, 595,
         842, 595, 200, 0, 321},
        {"one axis takes the other's", 2480, 3508, 300.f, std::nullopt, RESUNIT_INCH, 0, 0, 595,
         842, 595, 841.92 * 595 / 595.2, 0, (842 - 841.92 * 595 / 595.2) / 2},
        {"one axis takes the other's (y)", 600, 400, std::nullopt, 200.f, RESUNIT_INCH, 0, 0, 595,
         842, 216, 144, 189.5, 349},
        {"infinite and huge are missing", 1190, 400, inf, 1e30f, RESUNIT_INCH, 0, 0, 595, 842, 595,
         200, 0, 321},
        {"below 1 dpi is missing", 1190, 400, 0.5f, 0.25f, RESUNIT_INCH, 0, 0, 595, 842, 595, 200,
         0, 321},
        // 4800 x 2.4 points, scaled by 4800 / 595: a line a quarter of a point high.
        {"very wide", 20000, 10, 300.f, 300.f, RESUNIT_INCH, 0, 0, 595, 842, 595, 2.4 * 595 / 4800,
         0, (842 - 2.4 * 595 / 4800) / 2},
        // 2.4 x 14400 points, scaled by 14400 / 842.
        {"very tall", 10, 60000, 300.f, 300.f, RESUNIT_INCH, 0, 0, 595, 842, 2.4 * 842 / 14400, 842,
         (595 - 2.4 * 842 / 14400) / 2, 0},
        {"one pixel", 1, 1, 300.f, 300.f, RESUNIT_INCH, 0, 0, 595, 842, 0.24, 0.24, 297.38, 420.88},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TiffPage p = noisePage(c.width, c.height);
        p.compression = COMPRESSION_CCITTFAX4;
        p.xResolution = c.xRes;
        p.yResolution = c.yRes;
        p.unit = c.unit;
        const PdfImage image(wide(dir.write("p.tif", writeTiff({p}))));
        const std::string text = image.getPageContent(c.mx, c.my, c.pageWidth, c.pageHeight);
        const std::vector<double> n = placementOf(text);
        ASSERT_EQ(n.size(), 4u) << text;
        EXPECT_NEAR(n[0], c.w, 1e-9) << text;
        EXPECT_NEAR(n[1], c.h, 1e-9) << text;
        EXPECT_NEAR(n[2], c.x, 1e-9) << text;
        EXPECT_NEAR(n[3], c.y, 1e-9) << text;
        EXPECT_GT(n[0], 0);
        EXPECT_GT(n[1], 0);
    }
}

TEST(PdfImagePlacement, ResolutionsAsRead) {
    TempDir dir;
    TiffPage p = noisePage(16, 16);
    p.xResolution = 118.11f;
    p.yResolution = 47.25f;
    p.unit = RESUNIT_CENTIMETER;
    const PdfImage cm(wide(dir.write("cm.tif", writeTiff({p}))));
    EXPECT_EQ(cm.getXDpi(), 300);
    EXPECT_EQ(cm.getYDpi(), 120);
    p.unit = RESUNIT_INCH;
    p.xResolution = 299.9f;
    p.yResolution = std::numeric_limits<float>::quiet_NaN();
    const PdfImage inch(wide(dir.write("in.tif", writeTiff({p}))));
    EXPECT_EQ(inch.getXDpi(), 299);
    EXPECT_EQ(inch.getYDpi(), 0);
}

// A JPEG without resolution is placed at 72 dpi too.
TEST(PdfImagePlacement, JpegWithoutResolution) {
    const PdfImage image(wide(fixtures::render("jpegcmyk", 50, 413, 584)));
    EXPECT_EQ(image.getPageContent(0, 0, 595, 842),
              "q\n413\n0\n0\n584\n91\n129\ncm\n/Img1 Do\nQ\n");
}

TEST(PixelsToPoints, Table) {
    const struct {
        int32_t px, dpi;
        double points;
    } cases[] = {
        {2480, 300, 595.2}, {3508, 300, 841.92}, {600, 200, 216},
        {400, 200, 144},    {1000, 0, 0},        {1, 300, 0.24},
        {3, 300, 0.72},     {0, 300, 0},         {2147483647, 1, 2147483647.0 * 72},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(pixelsToPoints(c.px, c.dpi), c.points) << c.px << " at " << c.dpi;
}

// An image read from a stream starts at the stream's beginning and keeps its data, TIFF or
// JPEG, as one read from the file does.
TEST(PdfImageStreams, ReadFromTheBeginning) {
    for (const char* device : {"tiffg4", "jpeggray"}) {
        SCOPED_TRACE(device);
        const auto scan = fixtures::render(device, 30, 248, 350);
        const PdfImage fromFile(wide(scan));
        std::ifstream in(scan, std::ios::binary);
        in.seekg(100);
        const PdfImage fromStream(in);
        EXPECT_EQ(fromStream.getKind(), fromFile.getKind());
        EXPECT_EQ(fromStream.getWidth(), 248);
        EXPECT_TRUE(fromStream.getData() == fromFile.getData());
        EXPECT_TRUE(fromStream.getPath().empty());
    }
    std::istringstream empty;
    EXPECT_EQ(thrownText([&] { PdfImage image(empty); }),
              "PdfImage::PdfImage ::: image format is unknown");
}

// Each XObject is a new stream with its own copy; the moving form hands the data over.
TEST(PdfImageXObject, RepeatedAndMoved) {
    PdfImage image(wide(fixtures::render("tiffg4", 30, 248, 350)));
    const std::string data = image.getData();
    ASSERT_FALSE(data.empty());
    const auto first = image.createXObject();
    const auto second = image.createXObject();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->getText(), data);
    EXPECT_EQ(second->getText(), data);
    const auto moved = std::move(image).createXObject();
    EXPECT_EQ(moved->getText(), data);
    EXPECT_EQ(dictionaryOf(*moved), dictionaryOf(*first));
    image.setName("scan");
    EXPECT_EQ(image.getName(), "scan");
    const std::unique_ptr<PdfElem> copy = image.clone();
    EXPECT_EQ(static_cast<PdfImage&>(*copy).getWidth(), 248);
}

// Nothing is written to the temporary directory, and conversions can run at once.
TEST(PdfImageTiff, NoTemporaryFileAndParallelConversions) {
    const std::string a = fixtures::render("tiffg4", 200, 1654, 2339).string();
    const std::string b = fixtures::render("tifflzw", 200, 1654, 2339).string();
    TempDir tmp;
    TempDir dir;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string expectA = PdfImage(wide(a)).getData();
    const std::string expectB = PdfImage(wide(b)).getData();
    const std::string bad = dir.write("bad.tif", std::string("II*\0\x08\0\0\0", 8));
    bool okA = true, okB = true;
    std::thread ta([&] {
        for (int i = 0; i < 4; ++i)
            okA = okA && PdfImage(wide(a)).getData() == expectA;
    });
    std::thread tb([&] {
        for (int i = 0; i < 4; ++i) {
            okB = okB && PdfImage(wide(b)).getData() == expectB;
            okB = okB && !thrownText([&] { PdfImage image(wide(bad)); }).empty();
        }
    });
    ta.join();
    tb.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// The seeds of the image fuzz target: each makes an image and its XObject, or fails with a
// message text of the image or of the probe.
TEST(PdfImageStreams, FuzzSeedCorpusReplays) {
    const char* source = std::getenv("QEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    size_t files = 0, images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) /
                                                                 "fuzz" / "corpus" / "pdf_image")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string error = thrownText([&] {
            PdfImage image(in);
            std::string out;
            std::move(image).createXObject()->write(&out, nullptr);
            ++images;
        });
        if (!error.empty()) {
            EXPECT_TRUE(error.rfind("PdfImage::PdfImage ::: ", 0) == 0 ||
                        error.rfind("ImageProbe::ImageProbe ::: ", 0) == 0)
                << entry.path() << ": " << error;
        }
        ++files;
    }
    EXPECT_GT(files, 0u);
    EXPECT_GT(images, 0u);
}
