/*
 * Checks the PDF array through the text it writes, its indexed access and its lookup. The tests
 * build arrays from owned elements or from number vectors, and compare the output of writeText
 * with the exact PDF text, so blanks between elements count. Elements go in as unique_ptr and come
 * back out of remove and replace the same way, which lets the tests follow ownership. An empty
 * pointer is a valid slot throughout.
 */
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfLiteral.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"

#include "WriteText.h"

#include <gtest/gtest.h>

TEST(PdfArr, WritesWithCompactSeparators) {
    EXPECT_EQ(writeText(PdfArr()), "[]");
    EXPECT_EQ(PdfArr().getKind(), 4);

    PdfArr a;
    a.add(std::make_unique<PdfNumber>(int32_t(1)));
    a.add(std::make_unique<PdfIdentifier>(PdfNames::Type));
    a.add(std::make_unique<PdfStr>("x"));
    a.add(std::make_unique<PdfArr>(std::vector<int32_t>{2}));
    a.add(std::make_unique<PdfFrame>());
    a.add(nullptr);
    EXPECT_TRUE(a.add(std::make_unique<PdfBool>(true)));
    // A blank appears only where the next element does not bring its own delimiter: the name,
    // string, array and dictionary follow directly, while null and true need one. Without it
    // "null" and "true" would run together into one token.
    EXPECT_EQ(writeText(a), "[1/Type(x)[2]<<>> null true]");

    // A first slot never gets a blank, whatever its kind.
    PdfArr first(std::make_unique<PdfNumber>(int32_t(5)));
    first.add(std::make_unique<PdfEngineRef>(nullptr, 3, 0));
    first.add(std::make_unique<PdfLiteral>("<ab>"));
    // The literal gets a blank although its text starts with "<", so the choice goes by the kind
    // of element and not by its first character.
    EXPECT_EQ(writeText(first), "[5 3 0 R <ab>]");
    PdfArr nullFirst(nullptr);
    EXPECT_EQ(writeText(nullFirst), "[null]");
}

TEST(PdfArr, NumberVectorsAndToString) {
    PdfArr ints(std::vector<int32_t>{0, -1, 612});
    EXPECT_EQ(writeText(ints), "[0 -1 612]");
    EXPECT_TRUE(ints.add(std::vector<int32_t>{7, 8}));
    EXPECT_EQ(writeText(ints), "[0 -1 612 7 8]");
    PdfArr floats(std::vector<float>{1.0f, 0.5f});
    EXPECT_EQ(writeText(floats), "[1. 0.5]");
    // The diagnostic form joins with ", " and is not PDF syntax, so it must not be mixed up with
    // the written form "[1 2]".
    EXPECT_EQ(PdfArr(std::vector<int32_t>{1, 2}).toString(), "[1, 2]");
    EXPECT_EQ(PdfArr().toString(), "[]");
    PdfArr withNull(nullptr);
    withNull.add(std::make_unique<PdfBool>(false));
    EXPECT_EQ(withNull.toString(), "[null, false]");
}

TEST(PdfArr, AtRemoveAndOwnership) {
    PdfArr a(std::vector<int32_t>{10, 20, 30});
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(writeText(*a.at(1)), "20");
    // Removing closes the gap: 30 moves from index 2 to index 1, which is why at(2) throws below.
    std::unique_ptr<PdfElem> taken = a.remove(1);
    EXPECT_EQ(writeText(*taken), "20");
    EXPECT_EQ(writeText(a), "[10 30]");
    EXPECT_THROW(a.at(2), const char*);
    EXPECT_THROW(a.remove(5), const char*);
    // The cast gives the largest size_t, so a bounds check that computes index + 1 would wrap to 0
    // and let it through.
    EXPECT_THROW(a.at(static_cast<size_t>(-1)), const char*);

    // A replaced element passes to the caller and the slot keeps its place; an empty slot
    // can be filled and emptied.
    a.add(nullptr);
    std::unique_ptr<PdfElem> old = a.replace(0, std::make_unique<PdfNumber>(int32_t(11)));
    EXPECT_EQ(writeText(*old), "10");
    // The array is [10→11, 30, null] here, so replacing slot 2 hands back the empty pointer it
    // held.
    EXPECT_EQ(a.replace(2, std::make_unique<PdfNumber>(int32_t(40))), nullptr);
    EXPECT_EQ(writeText(*a.replace(1, nullptr)), "30");
    EXPECT_EQ(writeText(a), "[11 null 40]");
    EXPECT_THROW(a.replace(3, nullptr), const char*);
}

TEST(PdfArr, Contains) {
    PdfArr a;
    a.add(std::make_unique<PdfIdentifier>(PdfNames::FlateDecode));
    a.add(std::make_unique<PdfNumber>(int32_t(3)));
    a.add(std::make_unique<PdfEngineRef>(nullptr, 12, 0));
    a.add(nullptr);
    EXPECT_TRUE(a.contains(&PdfNames::FlateDecode));
    EXPECT_FALSE(a.contains(&PdfNames::DCTDecode));
    PdfNumber three(int32_t(3));
    // A match needs the same kind and the same text, not the same object: this separate number
    // also writes "3".
    EXPECT_TRUE(a.contains(&three));
    PdfNumber threeReal(3.0); // text "3." differs
    EXPECT_FALSE(a.contains(&threeReal));
    PdfStr nameText("/FlateDecode"); // same text, other kind
    EXPECT_FALSE(a.contains(&nameText));
    // Engine references have empty texts: they compare by object number.
    PdfEngineRef same(nullptr, 12, 0), other(nullptr, 13, 0);
    EXPECT_TRUE(a.contains(&same));
    EXPECT_FALSE(a.contains(&other));
    PdfRef plain(12, 0);
    // A plain reference stores the text "12 0 R" and the engine reference stores none, so this
    // match can come only from the object number 12.
    EXPECT_TRUE(a.contains(&plain));
    PdfLiteral empty(""); // kind 8 with empty text is no reference
    EXPECT_FALSE(a.contains(&empty));
    EXPECT_FALSE(a.contains(nullptr));
}

TEST(PdfArr, CopiesAreDeep) {
    auto a = std::make_unique<PdfArr>(std::vector<int32_t>{1});
    a->add(std::make_unique<PdfArr>(std::vector<int32_t>{2, 3}));
    a->add(nullptr);
    std::unique_ptr<PdfElem> c = a->clone();
    // Different addresses show that the nested array was cloned too, not just the outer list.
    EXPECT_NE(static_cast<PdfArr*>(c.get())->at(1), a->at(1));
    a.reset(); // the copy must not share anything with the deleted original
    EXPECT_EQ(writeText(*c), "[1[2 3] null]");
}
