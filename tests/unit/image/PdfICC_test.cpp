/*
 * Builds PdfICC streams from ICC profiles, some read from disk and some made in memory, and checks
 * the dictionary, the compressed bytes and the refusals. The usual path is bytes or a path through
 * ICCprof::Gen, the resulting profile into PdfICC, then appendData for the bare data or writeText
 * for the whole object. Data is judged by decompressing it with zlib and comparing it with the
 * source bytes. Refusals arrive as thrown C strings, so the tests compare their text.
 */
#include "pdf/image/PdfICC.h"

#include "IccFixtures.h"
#include "TempDir.h"
#include "WriteText.h"
#include "pdf/image/ICCprof.h"
#include "util/FileUtil.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace {

// The buffer has one byte more than expected, so it is never empty and a stream one byte too long
// still unpacks and then fails the caller's comparison. Anything longer makes uncompress return an
// error.
std::string inflate(const std::string& z, size_t expected) {
    std::string out(expected + 1, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size())),
              Z_OK);
    // uncompress has replaced size with the count it wrote, so a short result stays short instead
    // of being padded with zeros.
    out.resize(size);
    return out;
}

// Returns the message PdfICC throws, or an empty string when it accepts the profile. Gen runs
// outside the try, so an error in parsing is not mistaken for a refusal by PdfICC.
std::string iccError(const std::vector<uint8_t>& bytes) {
    const auto profile = ICCprof::Gen(bytes);
    try {
        PdfICC stream(profile.get());
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace

// The stream holds the whole file, compressed; the dictionary names the device space that
// matches the profile's number of components.
TEST(PdfICC, StreamOfARealProfile) {
    struct Row {
        const char* path;
        const char* dict;
    };
    // Lab has three components and therefore gets DeviceRGB as its alternate, like sRGB.
    const Row rows[] = {
        {icc::srgbPath, "<</ALTERNATE/DeviceRGB/N 3/Length "},
        {icc::grayPath, "<</ALTERNATE/DeviceGray/N 1/Length "},
        {icc::cmykPath, "<</ALTERNATE/DeviceCMYK/N 4/Length "},
        {icc::labPath, "<</ALTERNATE/DeviceRGB/N 3/Length "},
    };
    for (const Row& r : rows) {
        const std::string file = readFileString(r.path);
        const auto profile = ICCprof::Gen(utf8ToWide(r.path));
        const PdfICC stream(profile.get());
        std::string data;
        stream.appendData(data);
        EXPECT_LT(data.size(), file.size()) << r.path;
        EXPECT_EQ(inflate(data, file.size()), file) << r.path;

        const std::string written = writeText(stream);
        // Length counts the compressed bytes, while getRawSize below gives the size before
        // compression.
        const std::string dict =
            std::string(r.dict) + std::to_string(data.size()) + "/Filter/FlateDecode>>stream\n";
        EXPECT_EQ(written.substr(0, dict.size()), dict) << written.substr(0, 80);
        EXPECT_EQ(written.substr(dict.size()), data + "\nendstream");
        EXPECT_EQ(stream.getRawSize(), file.size());
    }
}

TEST(PdfICC, DataAfterTheStatedSizeIsKept) {
    std::vector<uint8_t> bytes = icc::makeProfile("GRAY");
    // The header is left as it was, so these 300 bytes lie beyond the size it states.
    bytes.insert(bytes.end(), 300, 0xAB);
    const auto profile = ICCprof::Gen(bytes);
    const PdfICC stream(profile.get());
    std::string data;
    stream.appendData(data);
    EXPECT_EQ(inflate(data, bytes.size()), icc::asString(bytes));
}

TEST(PdfICC, OnlyGrayRgbAndCmykProfiles) {
    const std::string failure = "PdfICC::PdfICC ::: Error while reading ICC profile";
    // The fourth character counts: RGB with a zero byte is refused, RGB with a space is accepted
    // below.
    for (const char* space : {"2CLR", "5CLR", "FCLR", "abcd", "RGB\0"})
        EXPECT_EQ(iccError(icc::makeProfile(space)), failure) << space;
    for (const char* space : {"GRAY", "RGB ", "CMYK", "Lab ", "XYZ ", "CMY ", "3CLR", "4CLR"})
        EXPECT_EQ(iccError(icc::makeProfile(space)), "") << space;

    try {
        PdfICC stream(nullptr);
        ADD_FAILURE() << "a null profile made a stream";
    } catch (const char* text) {
        EXPECT_EQ(text, failure);
    }
}

// The output intent of PDF/A-1 takes profiles up to version 2.4.0, as PDF 1.4 knows them; a
// version 4 profile made a document that said PDF/A and that validators refused.
TEST(PdfICC, OutputIntentProfileVersions) {
    const TempDir dir;
    struct Row {
        uint8_t major, minor;
        bool taken;
    };
    // The minor byte holds two digits, one in each half: 0x40 is 2.4.0 and passes, 0x41 is 2.4.1
    // and is already too new.
    const Row rows[] = {{2, 0x10, true},  {2, 0x40, true},  {1, 0x00, true},  {2, 0x41, false},
                        {2, 0x50, false}, {3, 0x00, false}, {4, 0x20, false}, {4, 0x00, false}};
    for (const Row& r : rows) {
        std::vector<uint8_t> bytes = icc::makeProfile("RGB ");
        // Bytes 8 and 9 of an ICC header hold the version.
        bytes[8] = r.major;
        bytes[9] = r.minor;
        EXPECT_EQ(ICCprof::Gen(bytes)->isVersionUpTo2_4(), r.taken) << int(r.major) << int(r.minor);
        const std::string path = dir.write("v.icc", icc::asString(bytes));
        try {
            const auto stream = PdfICC::outputIntentFromFile(utf8ToWide(path));
            EXPECT_TRUE(r.taken) << int(r.major) << int(r.minor);
            // Thirty characters end inside the Length key, before the value that depends on
            // compression.
            EXPECT_EQ(writeText(*stream).substr(0, 30), "<</ALTERNATE/DeviceRGB/N 3/Len");
        } catch (const char* text) {
            EXPECT_FALSE(r.taken) << int(r.major) << int(r.minor);
            EXPECT_STREQ(text, "PdfICC::outputIntentFromFile ::: ICC profile of a version after "
                               "2.4, which PDF/A-1 does not take");
        }
    }
    // Ghostscript's own version 4 profiles.
    for (const char* path : {"/usr/share/color/icc/ghostscript/ps_rgb.icc",
                             "/usr/share/color/icc/ghostscript/ps_cmyk.icc"})
        EXPECT_FALSE(ICCprof::Gen(utf8ToWide(path))->isVersionUpTo2_4()) << path;
}

TEST(PdfICC, CloneIsAnIccStreamWithTheSameData) {
    const auto profile = ICCprof::Gen(utf8ToWide(icc::grayPath));
    const PdfICC stream(profile.get());
    const std::unique_ptr<PdfElem> copy = stream.clone();
    ASSERT_NE(dynamic_cast<PdfICC*>(copy.get()), nullptr);
    EXPECT_EQ(writeText(*copy), writeText(stream));
    EXPECT_TRUE(copy->isStream());
}
