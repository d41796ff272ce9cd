/*
 * Checks the PDF values that hold no other values: booleans, numbers, null, literals and the two
 * kinds of reference, along with their base class. Tables pair a value with its expected kind,
 * text or number, and the values are mostly used through base pointers, so virtual dispatch is
 * tested as well. The predicates follow the kind number, and writing appends the value's text to a
 * string owned by the caller. Numbers get the closest look, since their text and their numeric
 * value can differ.
 */
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfElem.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfLiteral.h"
#include "pdf/objects/PdfNilRef.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfRef.h"

#include "LocaleGuard.h"
#include "WriteText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

TEST(PdfLeafValues, KindsAndPredicates) {
    struct Row {
        std::shared_ptr<PdfElem> value;
        int32_t kind;
        const char* text;
    };
    // Kind and class are independent: a literal can be given kind 7, and a literal and a reference
    // share kind 8.
    const std::vector<Row> rows = {
        {std::make_shared<PdfElem>(), 7, ""},
        {std::make_shared<PdfBool>(true), 0, "true"},
        {std::make_shared<PdfBool>(false), 0, "false"},
        {std::make_shared<PdfNumber>(int32_t(3)), 1, "3"},
        {std::make_shared<PdfNilRef>(), 7, "null"},
        {std::make_shared<PdfLiteral>("[<00>]"), 8, "[<00>]"},
        {std::make_shared<PdfLiteral>(7, "endobj2"), 7, "endobj2"},
        {std::make_shared<PdfRef>(12, 0), 8, "12 0 R"},
        {std::make_shared<PdfRef>(), 8, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.value->getKind(), r.kind) << r.text;
        EXPECT_EQ(writeText(*r.value), r.text);
        // The predicates look at the kind alone, so the literal "endobj2" counts as null and the
        // literal "[<00>]" as a reference.
        EXPECT_EQ(r.value->isNull(), r.kind == 7);
        EXPECT_EQ(r.value->isNumber(), r.kind == 1);
        EXPECT_EQ(r.value->isRef(), r.kind == 8);
        EXPECT_FALSE(r.value->isName() || r.value->isArray() || r.value->isDict() ||
                     r.value->isStream());
        // Writing with no output changes nothing and does not crash.
        r.value->write(nullptr, nullptr);
        EXPECT_EQ(writeText(*r.value), r.text);
    }
}

TEST(PdfLeafValues, BaseElementTextOperations) {
    std::string t = "abc";
    PdfElem fromPtr(8, &t);
    EXPECT_EQ(fromPtr.getText(), "abc");
    // A bare nullptr could mean either pointer overload; the cast picks the one for std::string,
    // which treats null as empty text.
    PdfElem fromNull(8, static_cast<const std::string*>(nullptr));
    EXPECT_EQ(fromNull.getText(), "");
    PdfElem fromC(4, "x");
    fromC.appendText("yz");
    EXPECT_EQ(fromC.toString(), "xyz");
    EXPECT_EQ(fromC.length(), 3u);
    fromC.setText("q");
    PdfElem copy(fromC);
    EXPECT_EQ(copy.getKind(), 4);
    EXPECT_EQ(writeText(copy), "q");
    // Writing appends: values never add separators of their own.
    std::string out = "<<";
    PdfBool(true).write(&out, nullptr);
    EXPECT_EQ(out, "<<true");
}

TEST(PdfLeafValues, BoolToStringAndCopy) {
    PdfBool t(true);
    PdfBool copy(t);
    EXPECT_EQ(copy.toString(), "true");
    EXPECT_EQ(copy.length(), 4u);
    EXPECT_TRUE(copy.getValue());
    EXPECT_EQ(PdfBool(false).toString(), "false");
}

TEST(PdfLeafValues, NumberTextTable) {
    LocaleGuard comma("de_DE.UTF-8"); // must not matter; a no-op when not available
    struct Row {
        std::shared_ptr<PdfNumber> n;
        const char* text;
        double value;
    };
    // Reals keep a decimal point even when whole, so 612.0 writes "612." and the integer 3 writes
    // "3". A number made from a string keeps that string unchanged, blanks included, and has the
    // value 0 if it cannot be parsed. The smallest int32 is spelled as a subtraction because
    // 2147483648 does not fit the type.
    const std::vector<Row> rows = {
        {std::make_shared<PdfNumber>(int32_t(0)), "0", 0},
        {std::make_shared<PdfNumber>(int32_t(-5)), "-5", -5},
        {std::make_shared<PdfNumber>(int32_t(-2147483647 - 1)), "-2147483648", -2147483648.0},
        {std::make_shared<PdfNumber>(uint32_t(4294967295u)), "4294967295", 4294967295.0},
        {std::make_shared<PdfNumber>(0.5), "0.5", 0.5},
        {std::make_shared<PdfNumber>(612.0), "612.", 612},
        {std::make_shared<PdfNumber>(0.0), "0.", 0},
        {std::make_shared<PdfNumber>(-0.25), "-0.25", -0.25},
        {std::make_shared<PdfNumber>(0.5f), "0.5", 0.5},
        // A float is widened: its text shows the float's own value.
        {std::make_shared<PdfNumber>(0.1f), "0.10000000149011611938", double(0.1f)},
        {std::make_shared<PdfNumber>(std::string(" 12 ")), " 12 ", 12},
        {std::make_shared<PdfNumber>(std::string("1.5")), "1.5", 1.5},
        {std::make_shared<PdfNumber>(std::string("abc")), "abc", 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(writeText(*r.n), r.text);
        EXPECT_EQ(r.n->getKind(), 1);
        EXPECT_EQ(r.n->doubleValue(), r.value) << r.text;
    }
}

TEST(PdfLeafValues, NumberAddAndIntValue) {
    PdfNumber a(2.5);
    a.add(int32_t(1));
    EXPECT_EQ(a.doubleValue(), 3.5);
    // Adding an integer switches the text to integer form and cuts the fraction, while the stored
    // value keeps it: 2.5 + 1 is 3.5 but writes "3". Adding a double, as below, writes "3.5".
    EXPECT_EQ(writeText(a), "3");
    EXPECT_EQ(a.intValue(), 3);

    PdfNumber b(2.5);
    b.add(1.0);
    EXPECT_EQ(writeText(b), "3.5");

    PdfNumber neg(-2.75);
    EXPECT_EQ(neg.intValue(), -2); // toward zero
    // Adding zero changes only the text: -2.75 is now written in integer form, cut toward zero to
    // "-2".
    neg.add(int32_t(0));
    EXPECT_EQ(writeText(neg), "-2");

    // Counts and lengths beyond 32 bits neither wrap nor invoke undefined behaviour.
    PdfNumber big(uint32_t(4294967295u));
    // 4294967295 + 10 = 4294967305 still writes exactly, but intValue stops at the int32 maximum.
    big.add(int32_t(10));
    EXPECT_EQ(writeText(big), "4294967305");
    EXPECT_EQ(big.intValue(), 2147483647);
    PdfNumber low(int32_t(-2147483647 - 1));
    // Twice -2147483648 is -4294967296, which the text shows in full while intValue stops at the
    // int32 minimum.
    low.add(int32_t(-2147483647 - 1));
    EXPECT_EQ(writeText(low), "-4294967296");
    EXPECT_EQ(low.intValue(), -2147483647 - 1);
    PdfNumber huge(1e300);
    EXPECT_EQ(huge.intValue(), 2147483647);
    huge.add(int32_t(1));
    // Beyond 64 bits the integer text stops at the int64 maximum, since converting 1e300 directly
    // would be undefined.
    EXPECT_EQ(writeText(huge), "9223372036854775807");
    EXPECT_EQ(PdfNumber(std::nan("")).intValue(), 0);
    // PDF has no notation for infinity, so a plain 0 is written to keep the output parseable.
    EXPECT_EQ(writeText(PdfNumber(std::numeric_limits<double>::infinity())), "0");
}

TEST(PdfLeafValues, References) {
    PdfRef r(12, 0);
    EXPECT_EQ(writeText(r), "12 0 R");
    EXPECT_EQ(r.getObjectNumber(), 12);
    EXPECT_EQ(writeText(PdfRef(5, 2)), "5 2 R");

    PdfEngineRef e(nullptr, 7, 3);
    EXPECT_EQ(writeText(e), "7 0 R"); // always generation 0
    // The engine reference stores no text; "7 0 R" is produced only while writing, so the text,
    // its diagnostic form and its length are all empty.
    EXPECT_EQ(e.getText(), "");
    EXPECT_EQ(e.toString(), "");
    EXPECT_EQ(e.length(), 0u);
    EXPECT_EQ(e.getObjectNumber(), 7);
    EXPECT_EQ(e.getKind(), 8);
}

TEST(PdfLeafValues, CloneKeepsTheClass) {
    // The list covers values whose output depends on their own class, such as the engine
    // reference, which a copy cut down to the base class would write as nothing.
    const std::vector<std::shared_ptr<PdfElem>> values = {
        std::make_shared<PdfBool>(true),   std::make_shared<PdfNumber>(1.5),
        std::make_shared<PdfNilRef>(),     std::make_shared<PdfLiteral>("x"),
        std::make_shared<PdfRef>(3, 1),    std::make_shared<PdfEngineRef>(nullptr, 4, 0),
        std::make_shared<PdfElem>(8, "z"),
    };
    for (const auto& v : values) {
        std::unique_ptr<PdfElem> c = v->clone();
        // Dereferencing gives the dynamic type, so a class that inherits its parent's clone
        // instead of overriding it fails here.
        EXPECT_EQ(typeid(*c), typeid(*v));
        EXPECT_EQ(writeText(*c), writeText(*v));
        EXPECT_NE(c.get(), v.get());
    }
}
