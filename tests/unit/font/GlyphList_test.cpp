#include "pdf/font/GlyphList.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// Each test loads the list it needs; the process-wide list is left empty afterwards, as
// it is at start in the test's directory, which holds no glyph list.
class GlyphListTest : public ::testing::Test {
protected:
    void TearDown() override { GlyphList::loadText(""); }
};

} // namespace

TEST_F(GlyphListTest, NamesAndValues) {
    GlyphList::loadText("# comment;0041\n"
                        "space;0020\n"
                        "#hidden;0021\n"
                        "dalethatafpatah;05D3 05B2\n"
                        "lower; 0061\n"
                        "upper;0x41\n");
    EXPECT_EQ(GlyphList::nameToUnicode("space"), 0x20);
    EXPECT_EQ(GlyphList::unicodeToName(0x20), "space");
    // Only the first value of a line counts.
    EXPECT_EQ(GlyphList::nameToUnicode("dalethatafpatah"), 0x05D3);
    EXPECT_EQ(GlyphList::unicodeToName(0x05B2), "");
    // "%x" skips leading blanks and takes a 0x prefix.
    EXPECT_EQ(GlyphList::nameToUnicode("lower"), 0x61);
    EXPECT_EQ(GlyphList::nameToUnicode("upper"), 0x41);
    // Comment lines say nothing.
    EXPECT_EQ(GlyphList::nameToUnicode("#hidden"), 0);
    EXPECT_EQ(GlyphList::nameToUnicode("hidden"), 0);
    EXPECT_EQ(GlyphList::unicodeToName(0x21), "");
    EXPECT_EQ(GlyphList::unicodeToName(0x41), "upper");
    EXPECT_EQ(GlyphList::nameToUnicode("nosuchglyph"), 0);
}

TEST_F(GlyphListTest, LineEnds) {
    // LF, CR LF, lone CR and runs of empty lines all separate lines.
    GlyphList::loadText("\r\n\r\nA;0041\r\nB;0042\rC;0043\n\n\r\nD;0044\r\n");
    EXPECT_EQ(GlyphList::nameToUnicode("A"), 0x41);
    EXPECT_EQ(GlyphList::nameToUnicode("B"), 0x42);
    EXPECT_EQ(GlyphList::nameToUnicode("C"), 0x43);
    EXPECT_EQ(GlyphList::nameToUnicode("D"), 0x44);
    EXPECT_EQ(GlyphList::unicodeToName(0x44), "D");
}

TEST_F(GlyphListTest, LaterLinesReplaceEarlierOnes) {
    GlyphList::loadText("space;0020\n"
                        "spacehackarabic;0020\n"
                        "twice;0031\n"
                        "twice;0032\n");
    EXPECT_EQ(GlyphList::nameToUnicode("space"), 0x20);
    EXPECT_EQ(GlyphList::nameToUnicode("spacehackarabic"), 0x20);
    EXPECT_EQ(GlyphList::unicodeToName(0x20), "spacehackarabic");
    EXPECT_EQ(GlyphList::nameToUnicode("twice"), 0x32);
    // The value the name had first still names it back.
    EXPECT_EQ(GlyphList::unicodeToName(0x31), "twice");
}

TEST_F(GlyphListTest, UnusualLines) {
    GlyphList::loadText("0041\n"            // no ";": the whole line is the name and the value
                        "beef\n"            // hexadecimal letters are a value too
                        "bad;zz\n"          // no hexadecimal number after ";": skipped
                        "novalue\n"         // no ";" and no number: skipped
                        "neg;-1\n"          // a sign is part of "%x"
                        "huge;FFFFFFFFFF\n" // clamps instead of wrapping
                        ";0042\n");         // an empty name
    EXPECT_EQ(GlyphList::nameToUnicode("0041"), 0x41);
    EXPECT_EQ(GlyphList::nameToUnicode("beef"), 0xBEEF);
    EXPECT_EQ(GlyphList::nameToUnicode("bad"), 0);
    EXPECT_EQ(GlyphList::nameToUnicode("novalue"), 0);
    EXPECT_EQ(GlyphList::unicodeToName(0), "");
    EXPECT_EQ(GlyphList::nameToUnicode("neg"), -1);
    EXPECT_EQ(GlyphList::nameToUnicode("huge"), 0x7FFFFFFF);
    EXPECT_EQ(GlyphList::nameToUnicode(""), 0x42);
    EXPECT_EQ(GlyphList::unicodeToName(0x42), "");
}

TEST_F(GlyphListTest, Files) {
    TempDir dir;
    GlyphList::loadFile(dir.write("glyphlist.txt", "space;0020\r\nA;0041\r\n"));
    EXPECT_EQ(GlyphList::unicodeToName(0x20), "space");
    EXPECT_EQ(GlyphList::nameToUnicode("A"), 0x41);

    // A missing file empties the list.
    GlyphList::loadFile((dir.path() / "missing.txt").string());
    EXPECT_EQ(GlyphList::unicodeToName(0x20), "");
    EXPECT_EQ(GlyphList::nameToUnicode("A"), 0);

    // So does a directory.
    GlyphList::loadFile(dir.path().string());
    EXPECT_EQ(GlyphList::nameToUnicode("A"), 0);
}
