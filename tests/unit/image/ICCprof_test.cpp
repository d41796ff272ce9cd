/*
 * Checks how ICCprof::Gen accepts or rejects colour profiles and what the resulting object
 * reports. Gen is called in two forms, with a wide file path and with a byte vector. Accepted
 * input is judged through getComponents and getData, rejected input through the thrown text that
 * genError turns into a string. The inputs are installed profiles, profiles built by
 * icc::makeProfile and then patched at fixed offsets, and a seed corpus found through an
 * environment variable.
 */
#include "pdf/image/ICCprof.h"

#include "IccFixtures.h"
#include "TempDir.h"
#include "util/FileUtil.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

// Only the path form is expected to give this text, when the file has no "acsp" at offset 36. Both
// texts are compared exactly, so the spelling here has to match what Gen throws.
const char* const neader = "ICCprof::Gen ::: Invalid ICC neader";
const char* const header = "ICCprof::Gen ::: Invalid ICC header";

std::u16string widePath(const std::string& utf8) {
    return utf8ToWide(utf8);
}

// The message text that Gen throws, or "" when it accepts the input.
template <class Input> std::string genError(const Input& input) {
    // Only a thrown C string is turned into a result. Another exception type passes through and
    // fails the calling test, so a crash-like error can't be mistaken for a rejection.
    try {
        ICCprof::Gen(input);
    } catch (const char* text) {
        return text;
    }
    return "";
}

std::vector<uint8_t> readBytes(const char* path) {
    const std::string s = readFileString(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

} // namespace

TEST(ICCprof, RealProfiles) {
    struct Row {
        const char* path;
        int32_t components;
    };
    const Row rows[] = {
        {icc::srgbPath, 3},
        {icc::grayPath, 1},
        {icc::cmykPath, 4},
        {icc::labPath, 3},
        {"/usr/share/color/icc/LCMSXYZI.ICM", 3},
    };
    // The path is attached to each check because a failing row is otherwise hard to tell from the
    // others.
    for (const Row& r : rows) {
        const auto profile = ICCprof::Gen(widePath(r.path));
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->getComponents(), r.components) << r.path;
        // The vector starts with unrelated bytes, so the comparison below also proves that getData
        // replaces the old content instead of appending to it.
        std::vector<uint8_t> data{1, 2, 3};
        profile->getData(data);
        EXPECT_EQ(data, readBytes(r.path)) << r.path;
    }
}

TEST(ICCprof, ColourSpaceSignatures) {
    struct Row {
        const char* signature;
        int32_t components;
    };
    // In the nCLR family the first character is a hexadecimal digit that gives the count: "ACLR"
    // is 10 and "FCLR" is 15, while "GCLR" is outside the range and gives 0. Each literal must
    // supply at least four bytes, since makeProfile copies exactly four.
    const Row rows[] = {
        {"XYZ ", 3},
        {"Lab ", 3},
        {"Luv ", 3},
        {"YCbr", 3},
        {"Yxy ", 3},
        {"RGB ", 3},
        {"GRAY", 1},
        {"HSV ", 3},
        {"HLS ", 3},
        {"CMYK", 4},
        {"CMY ", 3},
        {"2CLR", 2},
        {"3CLR", 3},
        {"4CLR", 4},
        {"5CLR", 5},
        {"6CLR", 6},
        {"7CLR", 7},
        {"8CLR", 8},
        {"9CLR", 9},
        {"ACLR", 10},
        {"BCLR", 11},
        {"CCLR", 12},
        {"DCLR", 13},
        {"ECLR", 14},
        {"FCLR", 15},
        // Compared as exact four bytes: no trimming, no case folding.
        {"RGB\0", 0},
        {"rgb ", 0},
        {"Gray", 0},
        {"GCLR", 0},
        {"\xff\xff\xff\xff", 0},
    };
    for (const Row& r : rows) {
        // An unknown signature is no reason to reject a profile: Gen still returns an object,
        // whose component count is 0.
        const auto profile = ICCprof::Gen(icc::makeProfile(r.signature));
        EXPECT_EQ(profile->getComponents(), r.components) << r.signature;
    }
}

TEST(ICCprof, ShortOrUnsignedFiles) {
    std::vector<uint8_t> signed100(100, 0);
    std::memcpy(&signed100[36], "acsp", 4);
    // The copy is taken after the signature is in place and ends right behind it, as "acsp" fills
    // bytes 36 to 39. It is the shortest input that still carries the signature.
    std::vector<uint8_t> signed40(signed100.begin(), signed100.begin() + 40);
    std::vector<uint8_t> unsigned200 = icc::makeProfile("RGB ");
    std::memcpy(&unsigned200[36], "ACSP", 4);
    std::vector<uint8_t> signedLate = icc::makeProfile("RGB ");
    std::memcpy(&signedLate[36], "xxxx", 4);
    std::memcpy(&signedLate[130], "acsp", 4); // the signature counts only at 36

    struct Row {
        std::vector<uint8_t> bytes;
        const char* pathError;  // the path form checks the start of the file first
        const char* bytesError; // the bytes form has one message
    };
    // The boundary for the path form lies between 39 and 40 bytes. At 39 the signature is cut and
    // the text is neader; at 40 it is complete, and the input fails later with header.
    const Row rows[] = {
        {{}, neader, header},
        {std::vector<uint8_t>(10, 'a'), neader, header},
        {std::vector<uint8_t>(signed40.begin(), signed40.end() - 1), neader, header},
        {signed40, header, header},
        {signed100, header, header},
        {unsigned200, neader, header},
        {signedLate, neader, header},
    };
    const TempDir dir;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::string path =
            dir.write("p" + std::to_string(i) + ".icc", icc::asString(rows[i].bytes));
        EXPECT_EQ(genError(widePath(path)), rows[i].pathError) << i;
        EXPECT_EQ(genError(rows[i].bytes), rows[i].bytesError) << i;
    }
}

TEST(ICCprof, UnreadableFileFailsAsTheFileReaderDoes) {
    const TempDir dir;
    // The path form lets the reader's std::length_error through, so genError, which catches only C
    // strings, can't be used here. A missing file and a directory give the same type.
    EXPECT_THROW(ICCprof::Gen(widePath((dir.path() / "missing.icc").string())), std::length_error);
    EXPECT_THROW(ICCprof::Gen(widePath(dir.path().string())), std::length_error);
}

// Sizes and offsets come from the file: each must be checked against the data.
TEST(ICCprof, HostileSizesAndOffsets) {
    // Only the size field at offset 0 changes; the vector keeps its real length, so the two can
    // disagree.
    auto withStated = [](uint32_t stated) {
        std::vector<uint8_t> b = icc::makeProfile("RGB ");
        icc::putBigEndian32(b, 0, stated);
        return b;
    };
    auto withTagCount = [](uint32_t count) {
        std::vector<uint8_t> b = icc::makeProfile("RGB ");
        icc::putBigEndian32(b, 128, count);
        return b;
    };
    // This is 152: 132 bytes up to the end of the tag count, one 12-byte table entry and 8 bytes
    // of tag data.
    const uint32_t n = static_cast<uint32_t>(icc::makeProfile("RGB ").size());
    struct Row {
        std::vector<uint8_t> bytes;
        bool accepted;
        const char* what;
    };
    // The wrapping rows need 64-bit sums. A count of 0x15555556 times 12 is 0x100000008, which
    // leaves 8 in 32 bits and would seem to fit. Likewise 0xFFFFFFF0 + 0x20 leaves 0x10. A count
    // of 2 needs 132 + 24 = 156 bytes, more than the 152 present.
    const Row rows[] = {
        {icc::makeProfile("RGB "), true, "well-formed"},
        {withStated(n + 1), false, "stated size one past the data"},
        {withStated(0xFFFFFFFF), false, "stated size far past the data"},
        {withStated(0), false, "stated size zero"},
        {withStated(131), false, "stated size without room for the tag count"},
        {withStated(n - 1), false, "the last tag ends past a smaller stated size"},
        {withTagCount(2), false, "tag table runs past the stated size"},
        {withTagCount(0xFFFFFFFF), false, "tag count that overflows 32-bit arithmetic"},
        {withTagCount(0x15555556), false, "tag count whose table size wraps to 8 in 32 bits"},
        {withTagCount(0), true, "no tags"},
        {icc::makeProfile("RGB ", {{156, 8}, {160, 4}}), true, "tags may share data"},
        {icc::makeProfile("RGB ", {{156, 0}}), true, "an empty tag at the end"},
        {icc::makeProfile("RGB ", {{0xFFFFFFF0, 0x20}}), false, "offset + size wraps in 32 bits"},
        {icc::makeProfile("RGB ", {{0x10, 0xFFFFFFF8}}), false, "size wraps in 32 bits"},
        {icc::makeProfile("RGB ", {{200, 8}, {156, 4}, {0x7FFFFFFF, 1}}), false,
         "a later tag past the end"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(genError(r.bytes), r.accepted ? "" : header) << r.what;
    }
}

// Anything after the stated size belongs to the file and is kept.
TEST(ICCprof, DataAfterTheStatedSizeIsKept) {
    std::vector<uint8_t> b = readBytes(icc::grayPath);
    // The size field isn't updated, so the vector is now four bytes longer than the profile says.
    b.insert(b.end(), {'t', 'a', 'i', 'l'});
    const auto profile = ICCprof::Gen(b);
    std::vector<uint8_t> data;
    profile->getData(data);
    EXPECT_EQ(data, b);
}

// Every truncation of a real profile fails with a message text and nothing worse.
TEST(ICCprof, EveryTruncationOfARealProfileFails) {
    const std::vector<uint8_t> whole = readBytes(icc::grayPath);
    for (size_t length = 0; length < whole.size(); ++length) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + length);
        EXPECT_EQ(genError(part), header) << length;
    }
    // The uncut profile must pass, otherwise the failures above would say nothing about
    // truncation.
    EXPECT_EQ(genError(whole), "");
}

TEST(ICCprof, FuzzSeedCorpusReplays) {
    const char* source = std::getenv("QEL_SOURCE_DIR");
    // Stops the test before a null pointer reaches the path constructor below.
    ASSERT_NE(source, nullptr);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) /
                                                                 "fuzz" / "corpus" / "iccprof")) {
        const std::vector<uint8_t> bytes = readBytes(entry.path().c_str());
        const std::string error = genError(bytes);
        // Seeds may be valid or not, so both outcomes pass, but a rejection must carry the one
        // text of the bytes form.
        if (!error.empty()) {
            EXPECT_EQ(error, header) << entry.path();
        }
        ++files;
    }
    // Without this an empty corpus directory would pass with nothing replayed.
    EXPECT_GT(files, 0u);
}
