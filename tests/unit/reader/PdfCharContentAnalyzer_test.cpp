// The PDF tokenizer: token tables, reference folding, the header and cross-reference pointer,
// line reads, and hostile inputs (every truncation, deep nesting, huge numbers, random bytes)
// that may only end in one of the documented message texts.
#include "pdf/reader/PdfCharContentAnalyzer.h"
#include "platform/RegularFile.h"

#include "RunTool.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using T = PdfCharContentAnalyzer;

// The texts are compared to the letter, colons included: two in kHexError and three in kParseError
// tell a failed hexadecimal string from a failed literal one.
const char kParseError[] = "PdfCharContentAnalyzer::nextToken ::: parsing error";
const char kHexError[] = "PdfCharContentAnalyzer::nextToken :: parsing error";
const char kGtError[] = "PdfCharContentAnalyzer::nextToken ::: unexpected char '>'";
// nextToken reports the end of the data by returning false; nextValidToken throws this text
// instead.
const char kEofError[] = "PdfCharContentAnalyzer::nextValidToken ::: unexpected eof";

// One token as the tables write it: its type constant and its decoded bytes. Brackets, dictionary
// marks and comments have an empty text.
struct Tok {
    int32_t kind;
    std::string text;
    bool operator==(const Tok&) const = default;
};

// googletest prints a failed comparison through this operator; bytes outside printable ASCII come
// out as \xNN, so that control bytes show in the message.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
    os << "{" << t.kind << ", \"";
    // Unsigned, because a negative char would be widened and print as \xffffffff, too long for the
    // buffer, instead of \xff.
    for (unsigned char c : t.text) {
        if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            os << hex;
        } else {
            os << c;
        }
    }
    return os << "\"}";
}

// Every token that nextToken gives, up to the end of the data.
std::vector<Tok> rawTokens(const std::string& data) {
    T t(data);
    std::vector<Tok> out;
    // A syntax error is not caught here and fails the calling test, so this is for well-formed
    // data.
    while (t.nextToken())
        out.push_back({t.getTokenType(), t.getStringValue()});
    return out;
}

// The message that tokenizing throws, or "" when it reaches the end.
std::string rawError(const std::string& data) {
    T t(data);
    // The tokenizer throws plain C strings, not std::exception objects, and the handler has to
    // match that type.
    try {
        while (t.nextToken()) {
        }
    } catch (const char* m) {
        return m;
    }
    return "";
}

// nextValidToken until the end; references as {9, "n g"}.
std::vector<Tok> validTokens(const std::string& data) {
    T t(data);
    std::vector<Tok> out;
    // nextValidToken has no result that tells the end, so the loop is left by its exception alone.
    for (;;) {
        try {
            t.nextValidToken();
        } catch (const char* m) {
            // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
            // value. Another message marks the test as failed and still ends the loop.
            EXPECT_STREQ(m, kEofError);
            break;
        }
        // A folded reference has no text of its own; its two numbers are joined here, 12 and 0
        // giving "12 0", so that it fits into a Tok.
        if (t.getTokenType() == T::tokenRef) {
            EXPECT_EQ(t.getStringValue(), "");
            out.push_back({T::tokenRef, std::to_string(t.getRefNumber()) + " " +
                                            std::to_string(t.getRefGeneration())});
        } else {
            out.push_back({t.getTokenType(), t.getStringValue()});
        }
    }
    return out;
}

constexpr int32_t N = T::tokenNumber, S = T::tokenString, NM = T::tokenName, C = T::tokenComment,
                  LB = T::tokenStartArray, RB = T::tokenEndArray, LD = T::tokenStartDict,
                  RD = T::tokenEndDict, R = T::tokenRef, K = T::tokenOther;

// A row lists all tokens of its data, so a token too many fails as well as a wrong one. Two
// results worked out: \777 is 511, of which the low byte 255 stays; <486> has a lone last digit,
// read as 60.
TEST(PdfCharContentAnalyzer, TokenTable) {
    struct Row {
        const char* what;
        // Data with a NUL carries the s suffix; made from a plain literal, the string would end at
        // the first NUL.
        std::string data;
        // Some expected texts are split into two literals, as "\x05" and "3", because a C++ hex
        // escape would swallow the digit behind it.
        std::vector<Tok> tokens;
    };
    using namespace std::string_literals;
    const Row rows[] = {
        {"nested parentheses belong to the string", "(a(b)c)", {{S, "a(b)c"}}},
        {"escaped closing parenthesis", "(a\\)b)", {{S, "a)b"}}},
        {"escaped delimiters and backslash", "(\\(\\\\\\))", {{S, "(\\)"}}},
        {"letter escapes", "(\\b\\f\\n\\r\\t)", {{S, "\b\f\n\r\t"}}},
        {"unknown escape stands for the byte", "(\\q\\%)", {{S, "q%"}}},
        {"three octal digits", "(\\101)", {{S, "A"}}},
        {"octal stops after three digits",
         "(\\0053)",
         {{S, "\x05"
              "3"}}},
        {"octal stops at a non-octal byte",
         "(\\18\\7)",
         {{S, "\x01"
              "8\x07"}}},
        {"octal value wraps into a byte", "(\\777)", {{S, "\xff"}}},
        {"backslash LF joins lines", "(a\\\nb)", {{S, "ab"}}},
        {"backslash CR LF joins lines", "(a\\\r\nb)", {{S, "ab"}}},
        {"backslash CR joins lines", "(a\\\rb)", {{S, "ab"}}},
        {"bare CR becomes LF", "(a\rb)", {{S, "a\nb"}}},
        {"bare CR LF becomes one LF", "(a\r\nb)", {{S, "a\nb"}}},
        {"bare LF kept", "(a\nb)", {{S, "a\nb"}}},
        {"empty literal string", "()", {{S, ""}}},
        {"NUL inside a string", "(a\0b)"s, {{S, "a\0b"s}}},
        {"hexadecimal string with blanks", "<48 65 6c>", {{S, "Hel"}}},
        {"odd last hex digit", "<486>", {{S, "\x48\x60"}}},
        {"white space between the digits of a pair", "< 4\n8\t>", {{S, "H"}}},
        {"empty hexadecimal string", "<>", {{S, ""}}},
        {"upper and lower hex digits", "<aAfF>", {{S, "\xaa\xff"}}},
        {"name escape", "/A#20B", {{NM, "A B"}}},
        {"name at the end of the data", "/abc", {{NM, "abc"}}},
        {"# with one hex digit stays", "/A#2", {{NM, "A#2"}}},
        {"# with a non-hex byte stays", "/A#G0", {{NM, "A#G0"}}},
        {"# at the end stays", "/A#", {{NM, "A#"}}},
        {"# before a delimiter stays", "/A#2/B", {{NM, "A#2"}, {NM, "B"}}},
        {"# before a second #", "/#4#41", {{NM, "#4A"}}},
        {"empty name", "/ /", {{NM, ""}, {NM, ""}}},
        {"braces are no delimiters", "/a{b}", {{NM, "a{b}"}}},
        {"names end at every delimiter",
         "/a(x)/b<>/c[]/d%\n",
         {{NM, "a"},
          {S, "x"},
          {NM, "b"},
          {S, ""},
          {NM, "c"},
          {LB, ""},
          {RB, ""},
          {NM, "d"},
          {C, ""}}},
        {"number with sign and point", "-.5", {{N, "-.5"}}},
        {"a second sign ends the number", "1-2", {{N, "1"}, {N, "-2"}}},
        {"sign alone", "+-3", {{N, "+"}, {N, "-3"}}},
        {"points are taken as they come", "1.2.3", {{N, "1.2.3"}}},
        {"number ends at a letter", "12obj", {{N, "12"}, {K, "obj"}}},
        {"number at the end of the data", "12", {{N, "12"}}},
        {"brackets and dictionary marks", "[]<<>>", {{LB, ""}, {RB, ""}, {LD, ""}, {RD, ""}}},
        {"keywords", "true null\tobj R", {{K, "true"}, {K, "null"}, {K, "obj"}, {K, "R"}}},
        {"keyword ends at a delimiter", "endobj<<", {{K, "endobj"}, {LD, ""}}},
        {"stray closing parenthesis is a keyword", ")x )", {{K, ")x"}, {K, ")"}}},
        {"comment up to the line end", "%abc\r1", {{C, ""}, {N, "1"}}},
        {"comment at the end of the data", "%abc", {{C, ""}}},
        {"all six white-space bytes", "\0\t\n\f\r 1 \0"s, {{N, "1"}}},
        {"only white space", " \r\n", {}},
        {"empty data", "", {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rawTokens(r.data), r.tokens) << r.what;
}

// <41> and (A) decode to the same text, so this flag alone tells them apart. It has to be cleared
// by the next token, whether that is a string or a name.
TEST(PdfCharContentAnalyzer, HexFlagBelongsToTheCurrentToken) {
    T t("<41> (A) /A");
    ASSERT_TRUE(t.nextToken());
    EXPECT_TRUE(t.isHexString());
    ASSERT_TRUE(t.nextToken());
    EXPECT_FALSE(t.isHexString());
    ASSERT_TRUE(t.nextToken());
    EXPECT_FALSE(t.isHexString());
}

// The end of the data inside a string is an error wherever it falls, also within an escape or a
// line end, and does not yield a shortened string. In "<<>a" the dictionary mark is read first and
// the second token throws.
TEST(PdfCharContentAnalyzer, SyntaxErrors) {
    struct Row {
        const char* what;
        std::string data;
        const char* message;
    };
    const Row rows[] = {
        {"unterminated literal string", "(abc", kParseError},
        {"unbalanced nesting", "(a(b)", kParseError},
        {"end right after a backslash", "(abc\\", kParseError},
        {"end right after a CR", "(abc\r", kParseError},
        {"end right after backslash CR", "(abc\\\r", kParseError},
        {"end inside an octal escape", "(\\12", kParseError},
        {"bad hex digit", "<4G>", kHexError},
        {"unterminated hex string", "<48", kHexError},
        {"end after one hex digit", "<4", kHexError},
        {"lone <", "<", kHexError},
        {"> before a blank", "> ", kGtError},
        {"> at the end", ">", kGtError},
        {"> before a letter", "<<>a", kGtError},
    };
    for (const Row& r : rows)
        EXPECT_EQ(rawError(r.data), r.message) << r.what;
}

// A number becomes a reference only when a second number and then the keyword R follow, comments
// aside. In "1 2 3 R" the third token after 1 is 3, not R, so 1 stands alone; the attempt starts
// anew at 2 and gives the reference 2 3.
TEST(PdfCharContentAnalyzer, ReferenceFolding) {
    struct Row {
        const char* what;
        std::string data;
        std::vector<Tok> tokens;
    };
    const Row rows[] = {
        {"reference", "12 0 R", {{R, "12 0"}}},
        {"object header is not folded", "12 0 obj", {{N, "12"}, {N, "0"}, {K, "obj"}}},
        {"comments between the parts", "12 %a\n0%b\rR", {{R, "12 0"}}},
        {"two numbers at the end", "1 2", {{N, "1"}, {N, "2"}}},
        {"one number at the end", "12", {{N, "12"}}},
        {"three numbers then R", "1 2 3 R", {{N, "1"}, {R, "2 3"}}},
        {"references in an array", "[1 0 R 2 0 R]", {{LB, ""}, {R, "1 0"}, {R, "2 0"}, {RB, ""}}},
        {"R as a name is not a reference", "5 0 /R", {{N, "5"}, {N, "0"}, {NM, "R"}}},
        {"keyword other than R", "5 0 Rx", {{N, "5"}, {N, "0"}, {K, "Rx"}}},
        {"comments only", "%a\n%b", {}},
        {"number text is converted as a C integer", "7.9 +1 R", {{R, "7 1"}}},
        {"huge numbers clamp", "99999999999 -99999999999 R", {{R, "2147483647 -2147483648"}}},
        {"a number followed by a string", "1 <41>", {{N, "1"}, {S, "A"}}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(validTokens(r.data), r.tokens) << r.what;
}

// The look-ahead reads "0" and "obj" before it finds that there is no reference. The position must
// return to 2, right behind "12", or the next call would miss those two tokens.
TEST(PdfCharContentAnalyzer, FoldingGoesBackRightAfterTheFirstNumber) {
    T t("12 0 obj");
    t.nextValidToken();
    EXPECT_EQ(t.getTokenType(), T::tokenNumber);
    EXPECT_EQ(t.getFilePointer(), 2);
    EXPECT_EQ(t.intValue(), 12);

    T hex("1 <41>");
    hex.nextValidToken();
    EXPECT_FALSE(hex.isHexString()); // the look-ahead string is not the current token
}

// Digits count up to the first byte that does not fit: 12.7 gives 12, and a text without a leading
// digit gives 0. Values beyond 32 bits stop at the limits instead of wrapping round, even with
// 5000 digits.
TEST(PdfCharContentAnalyzer, IntValue) {
    struct Row {
        std::string data;
        int32_t value;
    };
    const Row rows[] = {
        {"12.7", 12},
        {"-12", -12},
        {"+5", 5},
        {"-", 0},
        {".5", 0},
        {"obj", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<int32_t>::max()},
        {"-2147483649", std::numeric_limits<int32_t>::min()},
        {std::string(5000, '9'), std::numeric_limits<int32_t>::max()},
        {"(\t 42x)", 42}, // a string token: leading white space is skipped
    };
    for (const Row& r : rows) {
        T t(r.data);
        // intValue converts the current token, so one must have been read first.
        ASSERT_TRUE(t.nextToken()) << r.data;
        EXPECT_EQ(t.intValue(), r.value) << r.data;
    }
}

TEST(PdfCharContentAnalyzer, ReadSeekAndBoundaries) {
    T t("abcdef");
    EXPECT_EQ(t.getFilePointer(), 0);
    t.backOnePosition();
    EXPECT_EQ(t.getFilePointer(), 0); // never before the start
    EXPECT_EQ(t.read(), 'a');
    // 5 is the last offset that seek accepts for six bytes.
    EXPECT_EQ(t.seek(5), 5);
    EXPECT_EQ(t.read(), 'f');
    // Repeated reads at the end keep giving -1 and do not count as steps, which is why one step
    // back further down lands on 'f'.
    EXPECT_EQ(t.read(), -1);
    EXPECT_EQ(t.read(), -1);
    EXPECT_EQ(t.getFilePointer(), 6); // the end of the data does not move
    // 6 is refused too, although reading can bring the position there: a seek target must be the
    // offset of an existing byte. A refused seek returns -1 and leaves the position alone.
    for (int32_t bad :
         {-1, 6, 7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(t.seek(bad), -1) << bad;
        EXPECT_EQ(t.getFilePointer(), 6) << bad;
    }
    t.backOnePosition();
    EXPECT_EQ(t.read(), 'f');

    EXPECT_EQ(t.seek(2), 2);
    EXPECT_EQ(t.readString(2), "cd");
    EXPECT_EQ(t.getFilePointer(), 4);
    EXPECT_EQ(t.readString(-3), "");
    // A huge length returns what is left; position plus length must not overflow on the way.
    EXPECT_EQ(t.readString(std::numeric_limits<int32_t>::max()), "ef");
    EXPECT_EQ(t.getFilePointer(), 6);

    EXPECT_EQ(t.seek(2), 2);
    // The size of the string passed to rest is the request: three bytes are filled here, while the
    // buffer of ten below shrinks to the four bytes left. Neither call moves the position.
    std::string small(3, '.');
    t.rest(small);
    EXPECT_EQ(small, "cde");
    std::string big(10, '.');
    t.rest(big);
    EXPECT_EQ(big, "cdef");
    EXPECT_EQ(t.getFilePointer(), 2);

    // Bytes at an offset leave the position where it stood, the end of the data included.
    struct At {
        // Offsets outside the data and lengths of zero or less give an empty text, and a length
        // that is too large is cut at the end.
        int32_t offset, n;
        const char* bytes;
    };
    const At rows[] = {{0, 2, "ab"},
                       {4, 9, "ef"},
                       {5, 1, "f"},
                       {6, 1, ""},
                       {-1, 2, ""},
                       {2, 0, ""},
                       {2, -1, ""},
                       {std::numeric_limits<int32_t>::max(), 1, ""},
                       {0, std::numeric_limits<int32_t>::max(), "abcdef"}};
    for (int32_t at : {0, 3, 6}) {
        T u("abcdef");
        // Moves by reading, because seek refuses 6, the end of the data, which is one of the
        // positions to be tried.
        while (u.getFilePointer() < at)
            u.read();
        for (const At& r : rows) {
            EXPECT_EQ(u.readStringAt(r.offset, r.n), r.bytes) << r.offset << " " << r.n;
            EXPECT_EQ(u.getFilePointer(), at) << r.offset << " " << r.n;
        }
    }

    T empty("");
    EXPECT_EQ(empty.read(), -1);
    // Without any byte even offset 0 is no valid target.
    EXPECT_EQ(empty.seek(0), -1);
    EXPECT_EQ(empty.readString(4), "");
    EXPECT_EQ(empty.readStringAt(0, 4), "");
    std::string buf(4, '.');
    empty.rest(buf);
    EXPECT_EQ(buf, "");
}

// A number or name ends at the byte behind it, which stays unread. At the end of the data there is
// no such byte, and stepping back all the same would make "12" give 12 and then 2.
TEST(PdfCharContentAnalyzer, TokenAtTheEndLeavesThePositionAtTheEnd) {
    for (const std::string data : {"/abc", "12", "obj", "/A#2", "%c"}) {
        T t(data);
        ASSERT_TRUE(t.nextToken()) << data;
        EXPECT_EQ(t.getFilePointer(), static_cast<int32_t>(data.size())) << data;
        EXPECT_FALSE(t.nextToken()) << data; // the last byte is not read again
    }
    T t("/abc ");
    ASSERT_TRUE(t.nextToken());
    EXPECT_EQ(t.getFilePointer(), 4); // the delimiter is not consumed
}

TEST(PdfCharContentAnalyzer, WhiteSpaceBytes) {
    // Starts at -1, the value that read() gives at the end, which must not pass for white space.
    // The vertical tab, 11, is not white either.
    for (int32_t c = -1; c < 256; ++c) {
        const bool white = c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
        EXPECT_EQ(T::isWhitespace(c), white) << c;
    }
}

// The result is the last version digit as a character, '4' and not 4, or -1. The position is left
// at the start of the header found, or where the search ended: 14 for the 14 bytes without a
// header.
TEST(PdfCharContentAnalyzer, CheckPdfHeader) {
    struct Row {
        const char* what;
        std::string data;
        int32_t digit;
        int32_t position;
    };
    // The limit of 1024 bytes is tried from both sides: from offset 1019 the five bytes %PDF- end
    // at byte 1023 and are found, though the digit lies beyond; from 1020 the dash is outside.
    const Row rows[] = {
        {"version 1.4 at the start", "%PDF-1.4\n%\xe2\xe3\n1 0 obj", '4', 0},
        {"header after junk", "junk%PDF-1.7\n", '7', 4},
        {"the first header counts", "%PDF-1.3 %PDF-1.6", '3', 0},
        {"digit beyond the data", "%PDF-1.", -1, 0},
        {"no header", "%PDX-1.4 hello", -1, 14},
        {"header past the first 1024 bytes", std::string(1020, ' ') + "%PDF-1.5", -1, 1024},
        {"header starting inside the first 1024 bytes", std::string(1019, ' ') + "%PDF-1.6", '6',
         1019},
        {"empty data", "", -1, 0},
    };
    for (const Row& r : rows) {
        T t(r.data);
        EXPECT_EQ(t.checkPdfHeader(), r.digit) << r.what;
        EXPECT_EQ(t.getFilePointer(), r.position) << r.what;
    }
}

// The result is the offset of the word startxref, not the number behind it, and only the last 1024
// bytes are searched.
TEST(PdfCharContentAnalyzer, GetStartxref) {
    const std::string tail = "startxref\n123\n%%EOF\n";
    struct Row {
        const char* what;
        std::string data;
        int32_t offset;
    };
    // The row cut by the window has 9 + 1020 = 1029 bytes, so the search begins at offset 5 and
    // sees just "xref". With two pointers the later counts: 3000 + 20 for the first tail + 8 for
    // the object line = 3028.
    const Row rows[] = {
        {"short file searched whole", "xref\n" + tail, 5},
        {"short file, pointer at the start", tail, 0},
        {"long file", std::string(5000, 'x') + tail, 5000},
        {"pointer only outside the last 1024 bytes", tail + std::string(1024, 'x'), -1},
        {"pointer cut by the 1024-byte window", "startxref" + std::string(1020, 'x'), -1},
        {"the newest of two pointers", std::string(3000, 'x') + tail + "1 0 obj\n" + tail,
         3000 + static_cast<int32_t>(tail.size()) + 8},
        {"none", "%PDF-1.4", -1},
        {"empty data", "", -1},
    };
    for (const Row& r : rows) {
        T t(r.data);
        EXPECT_EQ(t.getStartxref(), r.offset) << r.what;
    }
}

// Each call skips leading white space and blank lines, copies one line into the buffer and adds a
// blank and an X when two bytes are free. With room for 6, "abc" becomes "abc X" and the last dot
// stays; with room for 4 the marker does not fit and is left out whole.
TEST(PdfCharContentAnalyzer, ReadLineSegment) {
    struct Row {
        const char* what;
        std::string data;
        // Size of the buffer. A line longer than this is cut and its rest is skipped, so the next
        // call starts at the next line; with 0 each line still counts as read.
        size_t room;
        std::vector<std::string> lines; // buffer contents after each true
    };
    const Row rows[] = {
        {"lines with the marker", "  abc\r\ndef\rgh\n", 6, {"abc X.", "def X.", "gh X.."}},
        {"leading blank lines skipped", "\n\n\r\n xy", 4, {"xy X"}},
        {"no room for the marker", "abc\nd", 4, {"abc.", "d X."}},
        {"long line cut, rest skipped", "abcdefgh\nij", 3, {"abc", "ij."}},
        {"CR at the very end", "ab\r", 5, {"ab X."}},
        {"no room at all", "abc\nde", 0, {"", ""}},
        {"white space only", " \t\r\n\f", 4, {}},
    };
    for (const Row& r : rows) {
        T t(r.data);
        std::vector<std::string> got;
        // The guard ends the loop after ten lines, so that a reader that never reports the end
        // fails the comparison instead of hanging.
        for (size_t guard = 0; guard < 10; ++guard) {
            // Filled with dots anew each time, so bytes that the call does not write can be seen.
            std::string buf(r.room, '.');
            if (!t.readLineSegment(buf))
                break;
            got.push_back(buf);
        }
        EXPECT_EQ(got, r.lines) << r.what;
    }
}

// Tokenizes to the end with both readers. Each step must move forward and stay inside
// the data; the only way out besides the end is one of the documented texts.
void expectTame(const std::string& data) {
    // The first pass uses nextToken, the second nextValidToken with its look-ahead.
    for (int pass = 0; pass < 2; ++pass) {
        T t(data);
        int32_t last = 0;
        for (size_t steps = 0;; ++steps) {
            // A token takes at least one byte, so n bytes allow n tokens and one more step that
            // meets the end: "[" is read in step 0 and ends in step 1.
            ASSERT_LE(steps, data.size()) << "no progress";
            try {
                if (pass == 0) {
                    if (!t.nextToken())
                        break;
                } else {
                    t.nextValidToken();
                }
            } catch (const char* m) {
                const std::string s = m;
                // The end of the data may be thrown in the second pass only; nextToken has to
                // return false for it.
                ASSERT_TRUE(s == kParseError || s == kHexError || s == kGtError ||
                            (pass == 1 && s == kEofError))
                    << s;
                break;
            }
            // Holds for the second pass too: going back after a failed reference must still end
            // behind the first number.
            ASSERT_GT(t.getFilePointer(), last);
            ASSERT_LE(t.getFilePointer(), static_cast<int32_t>(data.size()));
            last = t.getFilePointer();
        }
    }
}

// Mixes escapes, an octal code, a joined line, an odd hexadecimal string, a broken name escape,
// references and a cross-reference table, so that the cuts fall into the middle of these
// constructs.
const char kSample[] = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
                       "1 0 obj\n<</Type/Catalog/Pages 2 0 R/Names[(a\\(b\\)\\101\\\r\n"
                       "c)<4142 4>]/N#41me /x#2 /y 1.5 -.5 +3>>\nendobj\n"
                       "2 0 obj [1 2 3 R true null] %comment\r\nendobj\n"
                       "xref\n0 3\n0000000000 65535 f\r\n"
                       "trailer\n<</Size 3/Root 1 0 R>>\nstartxref\n123\n%%EOF";

TEST(PdfCharContentAnalyzer, EveryTruncationEndsTame) {
    // The length is given without the literal's closing NUL, which would otherwise be one more
    // byte of white space.
    const std::string sample(kSample, sizeof kSample - 1);
    for (size_t n = 0; n <= sample.size(); ++n)
        expectTame(sample.substr(0, n));
    // Every single byte, alone and in front of the sample.
    for (int c = 0; c < 256; ++c) {
        expectTame(std::string(1, static_cast<char>(c)));
        // A byte in front can change the meaning of all that follows: with "(" the sample becomes
        // the inside of a string that is never closed.
        expectTame(std::string(1, static_cast<char>(c)) + sample);
    }
}

TEST(PdfCharContentAnalyzer, DeepNestingAndHugeTokens) {
    // Deep enough that a reader calling itself once for each level would risk running out of
    // stack.
    const size_t depth = 200000;
    {
        const std::vector<Tok> toks =
            rawTokens("(" + std::string(depth, '(') + std::string(depth, ')') + ")");
        ASSERT_EQ(toks.size(), 1u);
        // The outermost pair delimits the string and is no part of it; 200000 opening and 200000
        // closing parentheses remain, 400000 bytes.
        EXPECT_EQ(toks[0].text.size(), 2 * depth);
    }
    EXPECT_EQ(rawError(std::string(depth, '(')), kParseError);
    {
        T t(std::string(depth, '['));
        size_t n = 0;
        while (t.nextToken())
            ++n;
        EXPECT_EQ(n, depth);
    }
    {
        std::string dicts;
        for (size_t i = 0; i < depth / 2; ++i)
            dicts += "<</A";
        // Each "<</A" is two tokens, so 100000 copies give 200000.
        EXPECT_EQ(rawTokens(dicts).size(), depth);
    }
    {
        const std::string digits(depth, '9');
        EXPECT_EQ(validTokens(digits + " " + digits + " R"),
                  (std::vector<Tok>{{R, "2147483647 2147483647"}}));
        // A number that is not part of a reference keeps its whole text; the limits apply to the
        // conversion alone.
        EXPECT_EQ(validTokens("-" + digits), (std::vector<Tok>{{N, "-" + digits}}));
    }
    // Long runs of one byte keep the tokenizer within a single token, escape or stretch of white
    // space, where a loop that makes no progress would show.
    for (const std::string& big :
         {std::string(depth, '#'), "/" + std::string(depth, '#'), std::string(depth, '\\'),
          "(" + std::string(depth, '\\'), "<" + std::string(depth, ' '), std::string(depth, '%'),
          std::string(depth, '\r')})
        expectTame(big);
}

TEST(PdfCharContentAnalyzer, RandomBytesEndTame) {
    // A fixed seed repeats the same data on each run, so a failing round can be reproduced.
    std::mt19937 rng(20240611);
    // Bytes drawn mostly from the syntax so that strings, names and numbers really start.
    const std::string syntax = "()<>[]/%#\\0123456789+-.R \r\n\tabcdefobjx";
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 63, the empty input included.
        std::string data(rng() % 64, '\0');
        for (char& c : data)
            c = rng() % 4 == 0 ? static_cast<char>(rng()) : syntax[rng() % syntax.size()];
        expectTame(data);
    }
}

TEST(PdfCharContentAnalyzer, FuzzSeedCorpusReplays) {
    const char* source = std::getenv("QEL_SOURCE_DIR");
    // The variable must name the source tree; a null pointer must not reach the path built from
    // it.
    ASSERT_NE(source, nullptr);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) /
                                                                 "fuzz" / "corpus" / "tokenizer")) {
        std::ifstream f(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        SCOPED_TRACE(entry.path().string());
        expectTame(ss.str());
        ++files;
    }
    // An empty folder would otherwise pass without having tested anything.
    EXPECT_GT(files, 0u);
}

// A file written by qpdf: every object offset of its cross-reference table starts
// "n 0 obj", and its trailer reads with the references folded.
TEST(PdfCharContentAnalyzer, ReadsAFileWrittenByQpdf) {
    TempDir dir;
    // The input has no cross-reference table, so qpdf has to rebuild one, and its status for
    // warnings is accepted below.
    const std::string in = dir.write(
        "in.pdf", "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                  "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                  "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
                  "/Resources<<>>>>endobj\n"
                  "4 0 obj<</Length 24>>stream\n0 0 1 rg 10 10 50 50 re f\nendstream endobj\n"
                  "trailer<</Root 1 0 R/Size 5>>\n%%EOF\n");
    const std::string out = (dir.path() / "out.pdf").string();
    // Without object streams the output keeps a plain cross-reference table and numbered objects,
    // which the steps below walk through.
    const ToolResult r = runTool("qpdf --static-id --object-streams=disable --compress-streams=n " +
                                 shellQuote(in) + " " + shellQuote(out));
    ASSERT_TRUE(r.status == 0 || r.status == 3) << r.output; // 3: warnings (repaired)
    std::ifstream f(out, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    T t(ss.str());

    // A missing header gives -1 and fails here as well.
    EXPECT_GE(t.checkPdfHeader(), '3');
    const int32_t sx = t.getStartxref();
    ASSERT_GE(sx, 0);
    ASSERT_EQ(t.seek(sx), sx);
    t.nextValidToken();
    ASSERT_EQ(t.getStringValue(), "startxref");
    t.nextValidToken();
    ASSERT_EQ(t.getTokenType(), T::tokenNumber);
    // The number behind startxref is the offset of the table itself.
    ASSERT_EQ(t.seek(t.intValue()), t.intValue());
    t.nextValidToken();
    ASSERT_EQ(t.getStringValue(), "xref");
    t.nextValidToken();
    // The table opens with its first object number and its number of entries. Neither is folded
    // into a reference, as the tokens that follow hold no R in the third place.
    const int32_t first = t.intValue();
    t.nextValidToken();
    const int32_t count = t.intValue();
    ASSERT_EQ(first, 0);
    // Four objects and the free entry 0 make at least five.
    ASSERT_GE(count, 5);
    std::vector<int32_t> offsets;
    for (int32_t k = 0; k < count; ++k) {
        // An entry's offset, generation and letter take 10 + 1 + 5 + 1 + 1 = 18 characters. Bytes
        // left unused stay NUL, which the tokenizer skips as white space.
        std::string line(20, '\0');
        // The position still stands right behind the count; the first call skips that line end as
        // leading white space.
        ASSERT_TRUE(t.readLineSegment(line));
        T entry(line);
        entry.nextValidToken();
        // Has to be fetched now, since the next token replaces the value.
        const int32_t offset = entry.intValue();
        entry.nextValidToken();
        entry.nextValidToken();
        // A free entry is kept as -1 instead of being left out, so that the index into offsets
        // stays the object number.
        offsets.push_back(entry.getStringValue() == "n" ? offset : -1);
    }
    t.nextValidToken();
    EXPECT_EQ(t.getStringValue(), "trailer");
    t.nextValidToken();
    EXPECT_EQ(t.getTokenType(), T::tokenStartDict);
    bool root = false;
    // Ends at the closing mark of the trailer; if the data ended first, the exception would fail
    // the test.
    for (;;) {
        t.nextValidToken();
        if (t.getTokenType() == T::tokenEndDict)
            break;
        if (t.getTokenType() == T::tokenName && t.getStringValue() == "Root") {
            t.nextValidToken();
            EXPECT_EQ(t.getTokenType(), T::tokenRef);
            root = true;
        }
    }
    EXPECT_TRUE(root);

    int32_t objects = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (offsets[k] < 0)
            continue;
        ASSERT_EQ(t.seek(offsets[k]), offsets[k]);
        t.nextValidToken();
        EXPECT_EQ(t.getTokenType(), T::tokenNumber);
        // Index and object number agree because the table was found to start at 0.
        EXPECT_EQ(t.intValue(), k);
        t.nextValidToken();
        EXPECT_EQ(t.getStringValue(), "0");
        t.nextValidToken();
        EXPECT_EQ(t.getStringValue(), "obj");
        ++objects;
    }
    // Entry 0 must be the only one that was skipped as free.
    EXPECT_EQ(objects, count - 1);
}

} // namespace

// A file read through the window gives the tokens, positions and bytes of the same data in
// memory, also after seeks back and forth across the window's edges and at the very end.
TEST(PdfCharContentAnalyzer, FileThroughTheWindowReadsAsMemory) {
    std::mt19937 rng(24);
    std::string data = "%PDF-1.5\n";
    const std::string pieces[] = {"12 0 R ",     "(str\\)ing) ", "<4142> ",
                                  "/Na#20me ",   "[1 -2.5] ",    "<< /K 3 >> ",
                                  "% comment\n", "word ",        "\r\n"};
    // 300 KiB, so that the data reaches beyond the last edge tried below, 4 * 64 KiB = 256 KiB.
    while (data.size() < 300 * 1024)
        data += pieces[rng() % std::size(pieces)];
    data += "startxref\n123\n%%EOF";
    TempDir dir;
    const std::string path = dir.write("big.pdf", data);
    RegularFile::Stage stage;
    int error = 0;
    T file(RegularFileReader::open(path, stage, error));
    T memory(data);
    ASSERT_EQ(file.size(), memory.size());
    EXPECT_EQ(file.checkPdfHeader(), memory.checkPdfHeader());
    EXPECT_EQ(file.getStartxref(), memory.getStartxref());

    // A seek into the middle of a token may make it unreadable: then both fail alike.
    auto step = [](T& t, std::string& failure) {
        // An error is turned into false and its text, so that both readers can be compared after a
        // failure too.
        try {
            return t.nextToken();
        } catch (const char* message) {
            failure = message;
            return false;
        }
    };
    auto same = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            std::string memoryFailure, fileFailure;
            const bool more = step(memory, memoryFailure);
            ASSERT_EQ(step(file, fileFailure), more);
            // Compared before the end is looked at: false with a text is an error, false without
            // one is the end of the data.
            ASSERT_EQ(fileFailure, memoryFailure);
            if (!more)
                return;
            ASSERT_EQ(file.getTokenType(), memory.getTokenType());
            ASSERT_EQ(file.getStringValue(), memory.getStringValue());
            ASSERT_EQ(file.getFilePointer(), memory.getFilePointer());
        }
    };
    for (int round = 0; round < 200; ++round) {
        // Near an edge of the window, or anywhere.
        int32_t p = round % 2 == 0 ? static_cast<int32_t>(rng() % data.size())
                                   : static_cast<int32_t>((rng() % 5) * 64 * 1024 + rng() % 9) - 4;
        // Odd rounds aim from 4 bytes before to 4 bytes behind a multiple of 64 KiB; for multiple
        // 0 that can be -4, which is raised to 0. The upper bound is the last byte, as seek
        // refuses the size itself.
        p = std::clamp(p, 0, static_cast<int32_t>(data.size()) - 1);
        ASSERT_EQ(file.seek(p), memory.seek(p));
        same(20);
        const int32_t at = static_cast<int32_t>(rng() % data.size());
        // Up to just under 100 KiB, more than one step of 64 KiB, and often beyond the end of the
        // data, where both must cut alike.
        const int32_t n = static_cast<int32_t>(rng() % (100 * 1024));
        ASSERT_EQ(file.readStringAt(at, n), memory.readStringAt(at, n));
    }
    // The last five bytes, %%EOF, read as one comment. After it both readers stand at the end, so
    // rest has nothing left to give.
    file.seek(static_cast<int32_t>(data.size()) - 5);
    memory.seek(static_cast<int32_t>(data.size()) - 5);
    same(10);
    std::string room(10, '\0'), memoryRoom(10, '\0');
    file.rest(room);
    memory.rest(memoryRoom);
    EXPECT_EQ(room, memoryRoom);
}

// A file that shrinks after it was opened fails with a message text, not with bytes that are
// not there.
TEST(PdfCharContentAnalyzer, FileThatShrinksFailsToRead) {
    TempDir dir;
    const std::string path = dir.write("shrinks.pdf", std::string(200 * 1024, 'x'));
    RegularFile::Stage stage;
    int error = 0;
    T file(RegularFileReader::open(path, stage, error));
    // The file is cut to 1000 bytes behind the reader's back, after its size was taken.
    std::filesystem::resize_file(path, 1000);
    // The seek still succeeds, since it does not notice the new size; the failure comes with the
    // first read there.
    ASSERT_EQ(file.seek(150 * 1024), 150 * 1024);
    try {
        file.nextToken();
        FAIL() << "read past the end of the file";
    } catch (const char* message) {
        EXPECT_STREQ(message, "PdfCharContentAnalyzer::read ::: the file cannot be read");
    }
    // An offset beyond the size known at opening would give an empty text; this one lies within
    // it, so the bytes that are gone must be reported by an exception.
    EXPECT_THROW(file.readStringAt(100 * 1024, 10), const char*);
}
