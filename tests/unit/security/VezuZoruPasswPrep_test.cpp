/*
 * Runs SASL password preparation over UTF-8 and UTF-16 passwords and compares the result with
 * fixed tables, then with a Python script that prepares the same random passwords. The helper
 * prepared() turns both outcomes into one string, the prepared bytes or "ERR", so a table row can
 * state either in the same column. Most rows are written as UTF-16 literals and passed through
 * utf8(), while malformed input is spelled as raw bytes. The comparison needs QEL_SOURCE_DIR in
 * the environment to find its script.
 */
#include "security/VezuZoruPasswPrep.h"

#include "TempDir.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// Kept as a std::string so that comparing it with the caught const char* compares the text and not
// two pointers.
const std::string kMessage =
    "VezuZoruPasswPrep::SASLPrepare ::: SASLStringPrep can't prepare string";

// "ERR" when the preparation throws our message, else the prepared bytes.
template <class Text> std::string prepared(Text password) {
    // The byte put in beforehand makes both outcomes tell more: on failure the vector must have
    // been cleared, and on success an 'x' left in front would spoil the comparison.
    std::vector<unsigned char> out{'x'};
    try {
        VezuZoruPasswPrep::SASLPrepare(std::move(password), out);
    } catch (const char* message) {
        EXPECT_EQ(message, kMessage);
        EXPECT_TRUE(out.empty()) << "out must stay empty on failure";
        return "ERR";
    }
    return std::string(out.begin(), out.end());
}

std::string utf8(std::u16string_view text) {
    return wideToUtf8(text);
}

// Gives the UTF-16 form of one code point, which must not be above U+10FFFF. For U+1F600 the rest
// after subtracting 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200
// give DE00.
std::u16string wide(char32_t c) {
    if (c < 0x10000)
        return std::u16string(1, static_cast<char16_t>(c));
    c -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

std::string repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned because a plain char may be signed, and a byte such as 0xC3
    // would then give a negative index into the digits.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace

TEST(VezuZoruPasswPrep, Rfc4013Examples) {
    struct Row {
        std::u16string in;
        const char* out;
    };
    const Row rows[] = {
        {u"I\u00ADX", "IX"},      // soft hyphen mapped to nothing
        {u"user", "user"},        // no transformation
        {u"USER", "USER"},        // case preserved
        {u"\u00AA", "a"},         // NFKC
        {u"\u2168", "IX"},        // NFKC
        {u"\u0007", "ERR"},       // prohibited character
        {u"\u0627\u0031", "ERR"}, // bidirectional check: RandALCat not last
    };
    for (const Row& r : rows) {
        EXPECT_EQ(prepared(utf8(r.in)), r.out) << hex(utf8(r.in));
        // The two overloads part on the bidirectional row: UTF-8 input is refused, while UTF-16
        // input comes back as its own text in UTF-8, unprepared.
        EXPECT_EQ(prepared(r.in), r.in == u"\u0627\u0031" ? utf8(r.in) : r.out)
            << "wide " << hex(utf8(r.in));
    }
}

TEST(VezuZoruPasswPrep, MappingAndRefusal) {
    struct Row {
        std::string in;
        std::string out;
        const char* what;
    };
    // Rows with an inner NUL need the s suffix, since a plain literal would end at the NUL before
    // the call. In the row "ab", NUL, 0x07 the prohibited character after the NUL must not cause a
    // refusal.
    const Row rows[] = {
        {"", "", "empty password, no exception"},
        {"Secret-Pa55 !~", "Secret-Pa55 !~", "ASCII unchanged, ASCII space allowed"},
        {utf8(u"a\u00A0b\u3000c\u2003d"), "a b c d", "non-ASCII spaces become ASCII spaces"},
        {utf8(u"a\u2060b\uFEFFc\uFE0F"), "abc", "commonly mapped to nothing"},
        {utf8(u"a\u200Bb"), "a b", "zero width space: a space first"},
        {utf8(u"\uFB03\uFF21\U0001D400"), "ffiAA", "compatibility forms"},
        {utf8(u"e\u0301"), utf8(u"\u00E9"), "composed"},
        {utf8(u"\u1100\u1161\u11A8"), utf8(u"\uAC01"), "Hangul jamo composed"},
        {utf8(u"\u0221"), utf8(u"\u0221"), "unassigned in Unicode 3.2: accepted"},
        {utf8(u"\u05D0a\u05D0"), "ERR", "RandALCat with LCat"},
        {utf8(u"\u05D0\u05D1"), utf8(u"\u05D0\u05D1"), "RandALCat only"},
        {utf8(u"\u0627\u0661\u0627"), utf8(u"\u0627\u0661\u0627"), "RandALCat around a digit"},
        {utf8(u"a\u200Eb"), "ERR", "direction mark"},
        {utf8(u"a\uE000"), "ERR", "private use"},
        {utf8(u"a\u0085"), "ERR", "C1 control"},
        {utf8(u"\U000E0001"), "ERR", "tag character"},
        {utf8(u"a\uFFFD"), "ERR", "replacement character"},
        {"a\xC3", "ERR", "incomplete UTF-8"},
        {"\xC0\x80", "ERR", "overlong UTF-8"},
        {"\xED\xA0\x80", "ERR", "encoded surrogate"},
        {"\xFF", "ERR", "not UTF-8"},
        {"ab\0\x07"s, "ab", "only the text before a NUL counts"},
        {"\0abc"s, "", "NUL first: empty"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(prepared(r.in), r.out) << r.what;
}

// The limit is 127 bytes, counted in bytes and not in characters, and text over it is shortened
// without an error. Lengths 126, 127 and 200 cover both sides of the limit.
TEST(VezuZoruPasswPrep, CutTo127BytesAfterPreparation) {
    const std::string letters = repeat("abcdefghij", 20);
    EXPECT_EQ(prepared(letters), letters.substr(0, 127));
    EXPECT_EQ(prepared(letters.substr(0, 127)), letters.substr(0, 127));
    EXPECT_EQ(prepared(letters.substr(0, 126)), letters.substr(0, 126));

    // 300 bytes in, 100 out: the limit applies to the prepared text.
    EXPECT_EQ(prepared(repeat(utf8(u"a\u00AD"), 100)), repeat("a", 100));

    // 126 letters and a two-byte character: the cut falls inside the character.
    EXPECT_EQ(prepared(repeat("a", 126) + utf8(u"\u00E9")), repeat("a", 126) + "\xC3");

    // Each ligature grows from 3 to 33 bytes: the buffer must grow to 330 before the cut.
    const std::string expanded = prepared(repeat(utf8(u"\uFDFA"), 10));
    ASSERT_EQ(expanded.size(), 127u);
    EXPECT_EQ(expanded.substr(0, 33), utf8(u"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 "
                                           u"\u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645"));
    // 127 bytes hold three whole expansions of 33 bytes and 28 bytes of the fourth. The first 27
    // of those end after U+0648, so the last byte kept is the lead byte of U+0633.
    EXPECT_EQ(static_cast<unsigned char>(expanded.back()), 0xD8); // first byte of a character
}

TEST(VezuZoruPasswPrep, WideText) {
    struct Row {
        std::u16string in;
        std::string out;
        const char* what;
    };
    // A bidirectional refusal returns the text with no step applied, so the ligature U+FB03 stays
    // whole instead of becoming "ffi". A prohibited character still gives the error, even in text
    // that is right-to-left throughout.
    const Row rows[] = {
        {u"", "", "empty"},
        {u"p\u00E4ss\u00A0w\u00ADord", utf8(u"p\u00E4ss word"), "prepared like UTF-8"},
        {u"\xD83D\xDE00", utf8(u"\U0001F600"), "surrogate pair"},
        {u"ab\0\xD800"s, "ab", "only the text before a NUL counts"},
        {u"abc\xD800", "ERR", "lone surrogate: never the empty password"},
        {u"\xDC00", "ERR", "lone low surrogate"},
        {u"a\u0007", "ERR", "prohibited"},
        {u"\u05D0a\u05D0", utf8(u"\u05D0a\u05D0"), "bidirectional refusal keeps the text"},
        {u"\u0627\uFB03\u0031", utf8(u"\u0627\uFB03\u0031"), "... unprepared"},
        {u"\u05D0\u200E\u05D0", "ERR", "prohibited in bidirectional text"},
        {std::u16string(200, u'x'), std::string(127, 'x'), "cut"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(prepared(r.in), r.out) << r.what;
}

// Passwords made of characters from every table the profile uses, prepared by us and by an
// independent implementation over Python's stringprep tables and Unicode 3.2 data.
TEST(VezuZoruPasswPrep, AgreesWithReferenceImplementation) {
    // Code points rather than UTF-16 units, since some lie above U+FFFF. The pool holds no
    // surrogate and no NUL, so each password built from it is valid UTF-8 and is read to its end.
    const char32_t pool[] = {
        U'a',   U'Z',   U'0',   U' ',   U'~',   0x00A0,  0x00AA,  0x00AD,  0x00B5,  0x00C5,
        0x00DF, 0x00E9, 0x0130, 0x017F, 0x01C4, 0x0221,  0x0301,  0x0308,  0x0327,  0x034F,
        0x0340, 0x0387, 0x03A9, 0x05BE, 0x05D0, 0x05EA,  0x0627,  0x0644,  0x0661,  0x06F1,
        0x1100, 0x1161, 0x11A8, 0x1806, 0x180B, 0x1E9B,  0x2000,  0x200B,  0x200D,  0x200E,
        0x202A, 0x2060, 0x2126, 0x2160, 0x2168, 0x2460,  0x3000,  0x3099,  0x309B,  0x30AB,
        0x3300, 0xAC00, 0xE000, 0xF900, 0xFB01, 0xFB1D,  0xFDFA,  0xFE0F,  0xFEFF,  0xFF21,
        0xFF76, 0xFFFD, 0x0007, 0x007F, 0x0085, 0x1D400, 0x1F600, 0xE0001, 0xF0000, 0x2F800,
    };
    // The fixed seed repeats the same engine output on each run, so a mismatch can be reproduced.
    std::mt19937 random(20240101);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
    std::uniform_int_distribution<int> length(1, 8);
    std::vector<std::string> passwords;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += utf8(wide(pool[pick(random)]));
        passwords.push_back(text);
    }
    passwords.push_back(repeat(utf8(u"\u3300\uFDFA"), 20));

    // Hex keeps control characters and spaces out of the exchange: one password is one line, and
    // the order of the lines ties each answer to its password.
    std::string lines;
    for (const std::string& p : passwords)
        lines += hex(p) + '\n';
    const TempDir dir;
    const std::string in = dir.write("in.txt", lines), out = dir.write("out.txt", "");
    const char* source = std::getenv("QEL_SOURCE_DIR");
    // This has to stop the test before the next statement, because building a std::string from a
    // null pointer is undefined.
    ASSERT_NE(source, nullptr) << "QEL_SOURCE_DIR is not set";
    const std::string script = std::string(source) + "/tests/unit/security/saslprep_reference.py";
    const std::string command = "/usr/bin/python3 '" + script + "' <'" + in + "' >'" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream results(out);
    std::string expected;
    std::size_t changed = 0, refused = 0;
    for (const std::string& p : passwords) {
        // Fewer answers than passwords ends the test here, so an expected value is not compared
        // without a line of its own.
        ASSERT_TRUE(std::getline(results, expected));
        const std::string ours = prepared(p);
        // The script writes a refusal as bare ERR and prepared text as lowercase hex, so the two
        // cannot be mistaken for each other.
        EXPECT_EQ(ours == "ERR" ? ours : hex(ours), expected) << hex(p);
        changed += ours != "ERR" && ours != p;
        refused += ours == "ERR";
    }
    // The sample must exercise both outcomes, or it proves little.
    EXPECT_GT(changed, 100u);
    EXPECT_GT(refused, 100u);
}
