// A TIFF page that is one valid Group 4 strip is embedded as it is; every other page becomes our
// encoder's Group 4 data. Either way the image shows the pixels libtiff reads from the source,
// in poppler, Ghostscript and mupdf.
#include "pdf/image/PdfImage.h"

#include "ImageTestKit.h"
#include "TempDir.h"

#include "pdf/image/Group4Codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace imagekit;

namespace {

// A Group 4 TIFF of the strips as they are, with the fields given.
struct Group4Tiff {
    uint32_t width = 0, height = 0;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    uint32_t options = 0;
    uint32_t rowsPerStrip = 0; // 0: the height
    std::vector<std::string> strips;

    std::string bytes() const {
        TiffHandle h = TiffHandle::createInMemory();
        TIFF* t = h.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(t, TIFFTAG_FILLORDER, fillOrder);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip ? rowsPerStrip : height);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, options);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0f);
        for (size_t s = 0; s < strips.size(); ++s)
            EXPECT_EQ(TIFFWriteRawStrip(t, uint32_t(s), const_cast<char*>(strips[s].data()),
                                        tmsize_t(strips[s].size())),
                      tmsize_t(strips[s].size()));
        EXPECT_TRUE(h.close()) << h.lastError();
        return h.takeMemory();
    }
};

std::string dictionaryOf(const PdfStream& s) {
    std::string out;
    s.write(&out, nullptr);
    return out.substr(0, out.find("stream\n"));
}

// The image as poppler decodes it, and the page as Ghostscript and mupdf draw it (one image pixel
// on one device pixel), each against libtiff's reading of the source. poppler's renderer smooths
// images even at that scale, so its decoding is taken from pdfimages.
void expectShownAsLibtiffReadsIt(const std::string& tiff, const PdfImage& image) {
    TempDir dir;
    const int w = image.getWidth(), h = image.getHeight();
    const std::string content =
        "q " + std::to_string(w) + " 0 0 " + std::to_string(h) + " 0 0 cm /Img1 Do Q";
    const std::string pdf =
        dir.write("page.pdf", onePagePdf(*image.createXObject(), content, w, h));
    const ToolResult check = runTool("qpdf --check " + shellQuote(pdf));
    EXPECT_EQ(check.status, 0) << check.output;
    const Bitmap source = firstPage(tiff);
    const std::string out = (dir.path() / "out").string();
    const struct {
        const char* tool;
        std::string command, file;
    } views[] = {
        {"pdfimages", "pdfimages " + shellQuote(pdf) + " " + shellQuote(out), out + "-000.pbm"},
        {"gs",
         "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r72 -sOutputFile=" +
             shellQuote(out + "-gs.pbm") + " " + shellQuote(pdf),
         out + "-gs.pbm"},
        {"mutool", "mutool draw -q -r 72 -o " + shellQuote(out + "-mu.pbm") + " " + shellQuote(pdf),
         out + "-mu.pbm"},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.tool);
        const ToolResult r = runTool(v.command);
        ASSERT_EQ(r.status, 0) << r.output;
        const Pnm shown = readPnm(v.file);
        ASSERT_EQ(shown.type, '4');
        EXPECT_EQ(differingRows(bitmapOf(shown), source), 0u);
    }
}

} // namespace

// The decision: a source passes through when it is one Group 4 strip, its bits in the order
// PDF reads them, without the uncompressed mode, and our decoder takes every row of it.
TEST(PdfImagePassThrough, WhichPagesPassAndWhichAreEncodedAgain) {
    const TiffPage page = noisePage(203, 61, 5);
    const std::string canonical = libtiffGroup4(page);
    // Bytes behind the end-of-block code, which readers never look at: the strip passes with
    // them, while an encoding of ours has none.
    const std::string withTail = canonical + "\xA5\x5A";
    TiffPage firstRows = page;
    firstRows.height = 32;
    firstRows.pixels.resize(firstRows.rowBytes() * 32);
    TiffPage lastRows = page;
    lastRows.height = 29;
    lastRows.pixels = page.pixels.substr(firstRows.pixels.size());

    const struct {
        const char* what;
        Group4Tiff tiff;
        bool passes;
    } cases[] = {
        {"one strip", {203, 61, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 0, 0, {withTail}}, true},
        {"one strip, black is zero",
         {203, 61, PHOTOMETRIC_MINISBLACK, FILLORDER_MSB2LSB, 0, 0, {withTail}},
         true},
        {"rows per strip above the height",
         {203, 61, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 0, 4000000000u, {withTail}},
         true},
        {"fill order 2",
         {203, 61, PHOTOMETRIC_MINISWHITE, FILLORDER_LSB2MSB, 0, 0, {reversedBits(withTail)}},
         false},
        {"two strips",
         {203,
          61,
          PHOTOMETRIC_MINISWHITE,
          FILLORDER_MSB2LSB,
          0,
          32,
          {libtiffGroup4(firstRows), libtiffGroup4(lastRows)}},
         false},
        {"uncompressed mode allowed",
         {203,
          61,
          PHOTOMETRIC_MINISWHITE,
          FILLORDER_MSB2LSB,
          GROUP4OPT_UNCOMPRESSED,
          0,
          {withTail}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tiff = c.tiff.bytes();
        std::istringstream in(tiff);
        const PdfImage image(in);
        EXPECT_EQ(image.getWidth(), 203);
        EXPECT_EQ(image.getHeight(), 61);
        EXPECT_TRUE(image.getData() == (c.passes ? withTail : canonical));
        EXPECT_EQ(dictionaryOf(*image.createXObject()).find("EndOfBlock"), std::string::npos);
        expectShownAsLibtiffReadsIt(tiff, image);
    }
}

// A strip that ends with its last row, or with bytes that are not the end-of-block code behind
// it, passes with /EndOfBlock false: readers stop at the last row, as libtiff does.
TEST(PdfImagePassThrough, StripWithoutEndOfBlock) {
    // 16 white rows of 16 pixels: one vertical code (a single 1 bit) each.
    const std::string rows = "\xFF\xFF";
    for (const std::string& strip :
         {rows, rows + "\x01\x02\x03", rows + std::string("\0\x10", 2)}) {
        SCOPED_TRACE(strip.size());
        Group4Tiff t;
        t.width = t.height = 16;
        t.strips = {strip};
        const std::string tiff = t.bytes();
        std::istringstream in(tiff);
        const PdfImage image(in);
        EXPECT_TRUE(image.getData() == strip);
        EXPECT_EQ(dictionaryOf(*image.createXObject()),
                  "<</Length " + std::to_string(strip.size()) +
                      "/Type/XObject/Subtype/Image/Width 16/Height 16/Filter/CCITTFaxDecode"
                      "/ColorSpace/DeviceGray/BitsPerComponent 1/DecodeParms<</K -1/Columns 16"
                      "/Rows 16/EndOfBlock false>>>>");
        expectShownAsLibtiffReadsIt(tiff, image);
    }
}

// What our decoder refuses is never passed through: libtiff's reading of it decides, as it does
// for every other compression (a run past the row is read with a warning only; a strip cut
// short is refused as before).
TEST(PdfImagePassThrough, WhatOurDecoderRefusesLibtiffDecides) {
    const TiffPage page = noisePage(40, 12, 9);
    const std::string canonical = libtiffGroup4(page);
    Group4Tiff longRun;
    longRun.width = 16;
    longRun.height = 2;
    // Row 1: horizontal, white 9, black 10 (past the row's 16); row 2: V0; the end of block.
    longRun.strips = {std::string("\x34\x09\x00\x10\x01", 5)};
    {
        const std::string tiff = longRun.bytes();
        std::istringstream in(tiff);
        EXPECT_EQ(thrownText([&] {
                      const PdfImage image(in);
                      EXPECT_FALSE(image.getData() == longRun.strips[0]);
                      expectShownAsLibtiffReadsIt(tiff, image);
                  }),
                  "");
    }
    Group4Tiff cut;
    cut.width = 40;
    cut.height = 12;
    cut.strips = {canonical.substr(0, canonical.size() / 2)};
    std::istringstream in(cut.bytes());
    const std::string text = thrownText([&] { PdfImage image(in); });
    EXPECT_TRUE(text == "PdfImage::PdfImage ::: TIFF strip ends before its last row" ||
                text == "PdfImage::PdfImage ::: TIFF strip cannot be decoded")
        << text;
}

// Damaged Group 4 strips (rows of the wrong length) that libtiff decodes with warnings: what it
// makes of a strip depends on the strips it decoded before, so a strip decoded a second time to
// check its last row may come out otherwise. The page shows the rows of one pass in strip
// order, as libtiff's readers see them. (A finding of the image fuzz target.)
TEST(PdfImagePassThrough, DamagedStripsShowAsOnePassReadsThem) {
    const char* source = std::getenv("QEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string tiff = fixtures::readFile(std::filesystem::path(source) / "fuzz" / "corpus" /
                                                "pdf_image" / "g4_damaged_rows_in_strips.tif");
    ASSERT_FALSE(tiff.empty());
    std::istringstream in(tiff);
    const PdfImage image(in);
    EXPECT_EQ(image.getWidth(), 249);
    EXPECT_EQ(image.getHeight(), 21);
    expectShownAsLibtiffReadsIt(tiff, image);
}

// On real scans the pixels are the same whether the strip is passed through or encoded again:
// the very bytes, since Ghostscript writes libtiff's Group 4 data, whose choice of codes our
// encoder makes too.
TEST(PdfImagePassThrough, RealScansSamePixelsEitherWay) {
    TempDir dir;
    const auto scan = fixtures::render("tiffg4", 300, 2480, 3508, 3);
    const std::string strips = (dir.path() / "strips.tif").string();
    const ToolResult r =
        runTool("tiffcp -c g4 -r 64 " + shellQuote(scan.string()) + " " + shellQuote(strips));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string whole = fixtures::readFile(scan);
    TiffHandle h = TiffHandle::openMemory(whole);
    const PdfImage passed(wide(scan.string()));
    EXPECT_TRUE(passed.getData() == h.readRawStrip(0).value_or(""));
    const PdfImage encoded(wide(strips));
    EXPECT_TRUE(encoded.getData() == passed.getData());
    expectShownAsLibtiffReadsIt(whole, passed);
}
