/*
 * Checks PDF names: escaping raw bytes into name text, decoding them back, the length limit,
 * ordering and copying. The constructor takes raw bytes and stores the text with its slash and
 * "#xx" escapes; that stored text is what is written and compared. decodeName reverses the step,
 * and the escape test runs each row both ways. The last test covers the digit helper for both
 * letter cases and for characters that are no digits.
 */
#include "pdf/objects/PdfIdentifier.h"
#include "pdf/objects/PdfLiteral.h"

#include "WriteText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace std::string_literals;

TEST(PdfIdentifier, EscapesNameBytes) {
    struct Row {
        std::string name;
        const char* text;
    };
    // Delimiters, the '#' itself, blanks and bytes outside printable ASCII become '#' and two
    // lowercase hex digits, so a blank (0x20) turns into "#20". An escaped '#' is what keeps the
    // decoding unambiguous.
    const Row rows[] = {
        {"Type", "/Type"},
        {"A B", "/A#20B"},
        {"a#b", "/a#23b"},
        {"(x)", "/#28x#29"},
        {"", "/"},
        {"\x0A\x7F\xE9", "/#0a#7f#e9"},
        {"%/<>[]{}", "/#25#2f#3c#3e#5b#5d#7b#7d"},
        {"\0\xFF"s, "/#00#ff"},
        {"!~-_.:;", "/!~-_.:;"}, // printable non-delimiters stay
    };
    for (const Row& r : rows) {
        PdfIdentifier id(r.name, true);
        EXPECT_EQ(writeText(id), r.text);
        EXPECT_EQ(id.getKind(), 3);
        EXPECT_TRUE(id.isName());
        // Round trip through the decoder.
        EXPECT_EQ(PdfIdentifier::decodeName(id.getText()), r.name);
    }
}

TEST(PdfIdentifier, LengthLimitCountsRawBytes) {
    EXPECT_NO_THROW(PdfIdentifier(std::string(127, 'a'), true));
    // 127 bytes that each escape to three characters still pass.
    EXPECT_NO_THROW(PdfIdentifier(std::string(127, ' '), true));
    // The exception is a plain C string, so catching it by hand is what allows its text to be
    // compared.
    try {
        PdfIdentifier(std::string(128, 'a'), true);
        FAIL() << "no exception";
    } catch (const char* msg) {
        EXPECT_STREQ(msg, "PdfIdentifier::PdfIdentifier ::: pdf indefier is too long");
    }
    PdfIdentifier unchecked(std::string(128, 'a'), false);
    // With the check switched off the 128 bytes are accepted; the slash makes 129.
    EXPECT_EQ(unchecked.getText().size(), 129u);
}

TEST(PdfIdentifier, CompareAndOrder) {
    PdfIdentifier a1("A", true), a2("A", true), ab("AB", true), b("B", true);
    EXPECT_TRUE(a1 == a2);
    EXPECT_FALSE(a1 != a2);
    EXPECT_TRUE(a1 < ab);
    EXPECT_TRUE(ab < b);
    EXPECT_FALSE(b < a1);
    EXPECT_FALSE(a1 < a2);
    // Unsigned byte order: a name with a byte above 0x7F escapes to "#..", so compare
    // the unchecked raw forms through copies of literals.
    PdfIdentifier low(PdfLiteral("/a"));
    PdfIdentifier high(PdfLiteral("/\xE9"));
    // The bytes compared are 0x61 and 0xE9. Read as signed chars the second would be -23 and sort
    // first, which would change the order of maps keyed by names.
    EXPECT_TRUE(low < high);

    std::map<PdfIdentifier, int> m;
    m[b] = 2;
    m[a1] = 1;
    m[ab] = 3;
    std::string order;
    for (const auto& [k, v] : m)
        order += k.getText();
    EXPECT_EQ(order, "/A/AB/B");
}

TEST(PdfIdentifier, CopiesAndAssignment) {
    PdfIdentifier orig("Courier-Bold", true);
    // The cast keeps the copy constructor from being chosen, so this goes through the constructor
    // that takes a general value.
    PdfIdentifier fromValue(static_cast<const PdfElem&>(orig));
    EXPECT_EQ(fromValue.getText(), "/Courier-Bold");
    EXPECT_TRUE(fromValue == orig);
    PdfIdentifier fromLiteral(PdfLiteral("/X"));
    EXPECT_EQ(fromLiteral.getKind(), 3);
    EXPECT_EQ(writeText(fromLiteral), "/X");

    PdfIdentifier placeholder;
    EXPECT_EQ(placeholder.getKind(), 3);
    // A default name has no text at all, not even the slash that a name built from "" would have.
    EXPECT_EQ(placeholder.getText(), "");
    placeholder = orig;
    EXPECT_TRUE(placeholder == orig);
}

TEST(PdfIdentifier, DecodeName) {
    struct Row {
        const char* text;
        std::string bytes;
    };
    // A '#' is an escape only when two hex digits of either case follow; otherwise it stays as an
    // ordinary character. The leading slash is dropped.
    const Row rows[] = {
        {"/A#20B", "A B"}, {"/a#2fb", "a/b"}, {"/a#2Fb", "a/b"}, {"/", ""},
        {"", ""},          {"/#", "#"}, // nothing after the '#': kept, never read past the end
        {"/a#4", "a#4"},                // one digit only
        {"/#zz", "#zz"},                // not hexadecimal
        {"/#4g1", "#4g1"},              // second digit not hexadecimal
        {"/#41#42", "AB"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PdfIdentifier::decodeName(r.text), r.bytes) << r.text;
}

TEST(PdfIdentifier, HexDigitValue) {
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(hexDigitValue(digits[i]), i);
        EXPECT_EQ(hexDigitValue(std::toupper(digits[i])), i);
    }
    // Most of these sit right beside a valid range: '/' and ':' around the decimal digits, '@' and
    // 'G' around A to F, '`' and 'g' around a to f.
    for (int c : std::initializer_list<int>{'g', 'G', '/', ':', '@', '`', ' ', -1, 0, 0xE9})
        EXPECT_EQ(hexDigitValue(c), -1) << c;
}
