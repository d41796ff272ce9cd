// The charset reader of CFF font programs, on programs built byte by byte (charset formats 0,
// 1 and 2, the predefined charsets, a CID-keyed font, and damage of every kind: cuts at every
// offset, counts and offsets past the data), and on Debian's OpenType CFF fonts, whose glyph
// names fontTools reads for comparison.
#include "pdf/font/CffCharset.h"

#include "FontFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string u16(uint32_t v) {
    return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string u32(uint32_t v) {
    return u16(v >> 16) + u16(v & 0xFFFF);
}

// An INDEX of the elements with 1-byte offsets.
std::string index(const std::vector<std::string>& elements) {
    if (elements.empty())
        return u16(0);
    std::string out = u16(static_cast<uint32_t>(elements.size())) + "\x01";
    uint32_t offset = 1;
    out += static_cast<char>(offset);
    std::string data;
    for (const std::string& e : elements) {
        offset += static_cast<uint32_t>(e.size());
        out += static_cast<char>(offset);
        data += e;
    }
    return out + data;
}

// A DICT integer of five bytes, so that offsets do not change the DICT's length.
std::string dictInt(uint32_t v) {
    return "\x1D" + u32(v);
}

// A CFF program of one font: header, Name INDEX, Top DICT INDEX (charset, CharStrings and
// any extra operators), String INDEX, an empty global subroutine INDEX, the charset bytes and a
// CharStrings INDEX of the glyphs (each an endchar).
struct Program {
    int32_t glyphs = 4;
    std::vector<std::string> strings;
    // The charset: a predefined id (0, 1, 2), or -1 for the bytes of charsetData.
    int32_t charsetId = -1;
    std::string charsetData;
    // Operators before and after those of the charset and the CharStrings.
    std::string extraDict;
    std::string laterDict;

    std::string bytes() const {
        const std::string header("\x01\x00\x04\x01", 4);
        const std::string names = index({"Test"});
        const size_t dictLength = extraDict.size() + 2 * 6 + laterDict.size();
        const size_t topIndexLength = 2 + 1 + 2 + dictLength;
        const std::string stringIndex = index(strings);
        const size_t charsetAt =
            header.size() + names.size() + topIndexLength + stringIndex.size() + 2;
        const size_t charStringsAt = charsetAt + charsetData.size();
        const uint32_t charset =
            charsetId >= 0 ? static_cast<uint32_t>(charsetId) : static_cast<uint32_t>(charsetAt);
        const std::string dict = extraDict + dictInt(charset) + "\x0F" +
                                 dictInt(static_cast<uint32_t>(charStringsAt)) + "\x11" + laterDict;
        const std::string top = index({dict});
        EXPECT_EQ(top.size(), topIndexLength);
        return header + names + top + stringIndex + u16(0) + charsetData +
               index(std::vector<std::string>(static_cast<size_t>(glyphs), "\x0E"));
    }
};

std::vector<std::string> names(const std::string& program) {
    std::vector<std::string> out;
    for (std::string_view name : CffCharset::glyphNames(program))
        out.emplace_back(name);
    return out;
}

// The message of the failure; "" when the reader accepts the program.
std::string failure(const std::string& program) {
    try {
        CffCharset::glyphNames(program);
    } catch (const char* text) {
        return text;
    }
    return "";
}

constexpr const char* prefix = "CffCharset::glyphNames ::: ";

// Format 0 over standard and custom strings (string id 391 is the first custom one).
Program format0() {
    Program p;
    p.strings = {"afii10017", "A.alt"};
    p.charsetData = std::string("\x00", 1) + u16(34) + u16(391) + u16(392);
    return p;
}

} // namespace

TEST(CffCharset, FormatsAndPredefinedCharsets) {
    struct Case {
        const char* label;
        Program program;
        std::vector<std::string> expected;
    };
    Program format1;
    format1.glyphs = 5;
    format1.strings = {"uni0410"};
    // Two ranges: 34 (A) and the two after it, then the custom string alone.
    format1.charsetData = std::string("\x01", 1) + u16(34) + "\x02" + u16(391) + "\x00";
    Program format2;
    format2.glyphs = 5;
    // One range of 16-bit length naming all four glyphs, clipped at the glyph count.
    format2.charsetData = std::string("\x02", 1) + u16(66) + u16(300);
    Program isoAdobe;
    isoAdobe.charsetId = 0;
    Program expert;
    expert.charsetId = 1;
    Program expertSubset;
    expertSubset.charsetId = 2;
    Program onlyNotdef;
    onlyNotdef.glyphs = 1;
    onlyNotdef.charsetData = std::string("\x00", 1);
    const Case cases[] = {
        {"format 0", format0(), {".notdef", "A", "afii10017", "A.alt"}},
        {"format 1", format1, {".notdef", "A", "B", "C", "uni0410"}},
        {"format 2", format2, {".notdef", "a", "b", "c", "d"}},
        {"ISOAdobe", isoAdobe, {".notdef", "space", "exclam", "quotedbl"}},
        {"Expert", expert, {".notdef", "space", "exclamsmall", "Hungarumlautsmall"}},
        {"Expert Subset", expertSubset, {".notdef", "space", "dollaroldstyle", "dollarsuperior"}},
        {"glyph 0 alone", onlyNotdef, {".notdef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(names(c.program.bytes()), c.expected);
    }
}

TEST(CffCharset, PredefinedCharsetsEndWithTheirTables) {
    // Past the 229 names of ISOAdobe (and the 166 of Expert) a glyph has no name.
    Program p;
    p.charsetId = 0;
    p.glyphs = 231;
    const std::vector<std::string> iso = names(p.bytes());
    ASSERT_EQ(iso.size(), 231u);
    EXPECT_EQ(iso[228], "zcaron");
    EXPECT_EQ(iso[229], "");
    p.charsetId = 1;
    const std::vector<std::string> expert = names(p.bytes());
    EXPECT_EQ(expert[165], "Ydieresissmall");
    EXPECT_EQ(expert[166], "");
    EXPECT_EQ(CffCharset::standardString(390), "Semibold");
    EXPECT_EQ(CffCharset::standardString(391), "");
}

TEST(CffCharset, CidKeyedFontsHaveNoNames) {
    Program p = format0();
    // ROS: Adobe (391), Identity (392), supplement 0.
    p.extraDict = dictInt(391) + dictInt(392) + "\x8B" + "\x0C\x1E";
    EXPECT_EQ(failure(p.bytes()), std::string(prefix) + "a CID-keyed font has no glyph names");
}

TEST(CffCharset, EveryCutOfTheProgramFails) {
    // The CharStrings INDEX comes last: any cut leaves something past the data.
    Program predefined;
    predefined.charsetId = 0;
    for (const Program& p : {format0(), predefined}) {
        const std::string whole = p.bytes();
        ASSERT_EQ(failure(whole), "");
        for (size_t n = 0; n < whole.size(); ++n) {
            const std::string text = failure(whole.substr(0, n));
            EXPECT_EQ(text.rfind(prefix, 0), 0u) << "cut at " << n << ": " << text;
        }
    }
}

TEST(CffCharset, DamagedProgramsFailWithAMessage) {
    struct Case {
        const char* label;
        std::string program;
        std::string message;
    };
    const std::string good = format0().bytes();
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string p = good;
        p.replace(at, bytes.size(), bytes);
        return p;
    };
    // Layout of format0(): header 4, Name INDEX at 4 (count 2, offSize 1, offsets 2, "Test"),
    // Top DICT INDEX at 13.
    Program sidPastStrings = format0();
    sidPastStrings.charsetData = std::string("\x00", 1) + u16(34) + u16(391) + u16(393);
    Program sidTooHigh = format0();
    sidTooHigh.charsetData = std::string("\x01", 1) + u16(64999) + "\x02";
    Program unknownFormat = format0();
    unknownFormat.charsetData[0] = '\x03';
    Program charsetPastData = format0();
    charsetPastData.charsetId = 1 << 30;
    Program charStringsPastData = format0();
    charStringsPastData.laterDict = dictInt(1 << 20) + "\x11";
    Program noOperand = format0();
    noOperand.laterDict = "\x0F";
    Program realNumbers = format0();
    // FontMatrix of reals; the charset's operand follows them.
    realNumbers.extraDict = std::string("\x1E\x1F", 2) + "\x1E\xA2\x5F" + "\x0C\x07";
    Program tooManyOperands = format0();
    tooManyOperands.extraDict = std::string(49, '\x8B') + "\x0C\x00";
    Program reservedByte = format0();
    reservedByte.extraDict = "\xFF";
    Program noGlyphs = format0();
    noGlyphs.glyphs = 0;
    const Case cases[] = {
        {"version 2", patched(0, "\x02"), "not a CFF font program of version 1"},
        {"short header", patched(2, std::string("\x03", 1)), "the CFF header is too short"},
        {"name count past the data", patched(4, u16(0x7FFF)), "the font program ends too soon"},
        {"offset size 0", patched(6, std::string("\x00", 1)), "an INDEX has a bad offset size"},
        {"offset size 5", patched(6, "\x05"), "an INDEX has a bad offset size"},
        {"first offset 2", patched(7, "\x02"), "an INDEX does not start at offset 1"},
        {"last offset past the data", patched(8, "\xF0"), "an INDEX runs past the font program"},
        {"no fonts", good.substr(0, 4) + u16(0) + good.substr(13),
         "the font program holds no font"},
        {"CharStrings past the data", charStringsPastData.bytes(),
         "the CharStrings lie outside the font program"},
        {"operator without operand", noOperand.bytes(), "a DICT operator lacks its operand"},
        {"string id past the strings", sidPastStrings.bytes(), "a glyph name is past the strings"},
        {"string id past 64999", sidTooHigh.bytes(), "a glyph name is past the strings"},
        {"unknown charset format", unknownFormat.bytes(), "the charset has an unknown format"},
        {"charset past the data", charsetPastData.bytes(),
         "the charset lies outside the font program"},
        {"too many operands", tooManyOperands.bytes(), "a DICT stacks too many operands"},
        {"reserved DICT byte", reservedByte.bytes(), "a DICT holds a reserved byte"},
        {"no glyphs", noGlyphs.bytes(), "the font program has no glyphs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(failure(c.program), prefix + c.message);
    }
    EXPECT_EQ(names(realNumbers.bytes()), names(good));
    // A string INDEX whose offsets go back: the element between them is refused.
    Program backwards = format0();
    backwards.strings = {"ab", "cd"};
    std::string bytes = backwards.bytes();
    const size_t stringIndex = bytes.find(std::string("\x00\x02\x01\x01\x03\x05", 6));
    ASSERT_NE(stringIndex, std::string::npos);
    bytes[stringIndex + 4] = '\x06';
    EXPECT_EQ(failure(bytes), std::string(prefix) + "an INDEX has offsets out of order");
}

TEST(CffCharset, DebiansOpenTypeFontsReadAsFontToolsReadsThem) {
    // The glyph order of fontTools is the charset's names by glyph id.
    for (const char* file : {"NimbusSans-Regular.otf", "NimbusRoman-Italic.otf", "C059-Bold.otf",
                             "StandardSymbolsPS.otf", "D050000L.otf"}) {
        SCOPED_TRACE(file);
        const std::string path = "/usr/share/fonts/opentype/urw-base35/" + std::string(file);
        const ToolResult r =
            runTool("/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; "
                    "f = TTFont(sys.argv[1]); "
                    "sys.stdout.write(chr(10).join(f['CFF '].cff.topDictIndex[0].charset))\" " +
                    shellQuote(path));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string& expected = r.output;
        const std::string font = fonts::readFile(path);
        // The CFF table, by the table directory.
        const std::vector<std::string> tags = fonts::tableTags(font);
        std::string cff;
        for (size_t i = 0; i < tags.size(); ++i)
            if (tags[i] == "CFF ") {
                auto at = [&](size_t k) {
                    return static_cast<uint32_t>(static_cast<unsigned char>(font[k]));
                };
                const size_t record = 12 + 16 * i;
                const size_t offset = at(record + 8) << 24 | at(record + 9) << 16 |
                                      at(record + 10) << 8 | at(record + 11);
                const size_t length = at(record + 12) << 24 | at(record + 13) << 16 |
                                      at(record + 14) << 8 | at(record + 15);
                cff = font.substr(offset, length);
            }
        ASSERT_FALSE(cff.empty());
        std::string got;
        for (const std::string& name : names(cff))
            got += (got.empty() ? "" : "\n") + name;
        EXPECT_EQ(got, expected);
    }
}
