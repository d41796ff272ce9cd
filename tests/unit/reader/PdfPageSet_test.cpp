// The page list of a document read: inherited attributes and the default box, the corrected
// /Count and /Type of the nodes, the queries by page number and by /Count, insertion, and page
// trees that must fail with a message text.
#include "pdf/reader/PdfPageSet.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"

#include "HandMadePdf.h"
#include "WriteText.h"

#include <gtest/gtest.h>

namespace {

// The catalog (1) and the page-tree objects given, in one section.
std::string tree(const std::vector<std::pair<int, std::string>>& nodes) {
    HandMadePdf p;
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (const auto& [number, body] : nodes)
        p.add(number, body);
    p.section("<< /Size 100 /Root 1 0 R >>");
    return p.file;
}

// Root 2 (/MediaBox, /Resources) -> inner 3 (/Rotate, /CropBox) -> pages 10, 11; root -> page 12;
// inner 3 claims a wrong /Count.
const std::vector<std::pair<int, std::string>> twoLevels = {
    {2, "<< /Type /Pages /Kids [3 0 R 12 0 R] /Count 3 /MediaBox [0 0 400 300] "
        "/Resources << /Font << /F1 20 0 R >> >> >>"},
    {3, "<< /Kids [10 0 R 11 0 R] /Count 7 /Parent 2 0 R /Rotate 90 /CropBox [1 1 399 299] >>"},
    {10, "<< /Parent 3 0 R >>"},
    {11, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 100] /Resources null /Rotate 0 >>"},
    {12, "<< /Type /Page /Parent 2 0 R >>"},
};

} // namespace

TEST(PdfPageSet, PagesInheritTheirAncestorsAttributes) {
    PdfEngine e(tree(twoLevels));
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    PdfPageSet* set = e.getPageSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->getPageCount(), 3);
    const std::string resources = "<</Font<</F1 20 0 R>>>>";
    EXPECT_EQ(writeText(set->getPage(1)),
              "<</Parent 3 0 R/Type/Page/Resources" + resources +
                  "/MediaBox[0 0 400 300]/CropBox[1 1 399 299]/Rotate 90>>");
    // Its own entries stay; a null one is taken as absent.
    EXPECT_EQ(writeText(set->getPage(2)),
              "<</Type/Page/Parent 3 0 R/MediaBox[0 0 100 100]/Resources" + resources +
                  "/Rotate 0/CropBox[1 1 399 299]>>");
    EXPECT_EQ(writeText(set->getPage(3)),
              "<</Type/Page/Parent 2 0 R/Resources" + resources + "/MediaBox[0 0 400 300]>>");
    // The nodes are typed and counted as they are.
    const auto* inner = dynamic_cast<const PdfFrame*>(e.getObject(3));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(writeText(inner->get(PdfNames::Count)), "2");
    EXPECT_EQ(writeText(inner->get(PdfNames::Type)), "/Pages");
    EXPECT_EQ(writeText(e.getPagesRoot()->get(PdfNames::Count)), "3");
}

// A large value that a node passes down is not copied into every page, which would let a small
// file of many pages under one large /Resources take memory and output without bound: it
// becomes an object of its own, which the node and its pages refer to. Small values (a box)
// are still copied.
TEST(PdfPageSet, LargeInheritedValuesAreSharedNotCopied) {
    std::string fonts;
    for (int i = 0; i < 200; ++i)
        fonts += " /F" + std::to_string(i) + " 5 0 R";
    std::string kids;
    for (int k = 10; k < 310; ++k)
        kids += " " + std::to_string(k) + " 0 R";
    HandMadePdf p;
    p.add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    p.add(2, "<< /Type /Pages /Kids [" + kids +
                 "] /Count 300 /MediaBox [0 0 400 300] "
                 "/Resources << /Font <<" +
                 fonts + " >> >> >>");
    p.add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int k = 10; k < 310; ++k)
        p.add(k, "<< /Type /Page /Parent 2 0 R >>");
    p.section("<< /Size 310 /Root 1 0 R >>");
    PdfEngine e(p.file);
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    ASSERT_EQ(e.getPageSet()->getPageCount(), 300);

    const auto* shared =
        dynamic_cast<const PdfEngineRef*>(e.getPagesRoot()->get(PdfNames::Resources));
    ASSERT_NE(shared, nullptr);
    const int32_t number = shared->getObjectNumber();
    EXPECT_EQ(number, 310); // the next number after the objects read
    EXPECT_EQ(
        writeText(e.getObject(number)), "<</Font<<" + [&] {
            std::string written;
            for (int i = 0; i < 200; ++i)
                written += "/F" + std::to_string(i) + " 5 0 R";
            return written;
        }() + ">>>>");
    EXPECT_EQ(writeText(e.getTrailer()->get(PdfNames::Size)), "311");
    for (int32_t n = 1; n <= 300; ++n)
        ASSERT_EQ(writeText(e.getPageSet()->getPage(n)),
                  "<</Type/Page/Parent 2 0 R/Resources 310 0 R/MediaBox[0 0 400 300]>>")
            << n;
}

// A dictionary typed /Page is a page though it carries /Kids, as poppler and mupdf take it:
// walked as a node, the page would be dropped from the list and retyped /Pages.
TEST(PdfPageSet, APageTypedSoIsOneWhateverKidsItHas) {
    PdfEngine e(tree({{2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 >>"},
                      {10, "<< /Type /Page /Kids [] >>"},
                      {11, "<< /Type /Page /Kids [12 0 R] >>"},
                      {12, "<< /Type /Page >>"}}));
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    ASSERT_EQ(e.getPageSet()->getPageCount(), 3);
    for (int32_t n = 1; n <= 3; ++n) {
        const auto ref = e.getPageSet()->getPageOrigRef(n);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->getObjectNumber(), 9 + n);
        EXPECT_EQ(writeText(e.getPageSet()->getPage(n)->get(PdfNames::Type)), "/Page") << n;
    }
    EXPECT_EQ(writeText(e.getPagesRoot()->get(PdfNames::Count)), "3");
}

TEST(PdfPageSet, PageWithoutAnyBoxGetsLetter) {
    PdfEngine e(tree({{2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"}, {10, "<< >>"}}));
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    EXPECT_EQ(writeText(e.getPageSet()->getPage(1)), "<</Type/Page/MediaBox[0 0 612 792]>>");
}

TEST(PdfPageSet, PagesByNumberAndByCount) {
    PdfEngine e(tree(twoLevels));
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    PdfPageSet* set = e.getPageSet();
    EXPECT_EQ(set->getPageOrigRef(0), nullptr);
    EXPECT_EQ(set->getPageOrigRef(4), nullptr);
    EXPECT_EQ(set->getPage(-1), nullptr);
    const int32_t expected[] = {10, 11, 12};
    for (int32_t n = 1; n <= 3; ++n) {
        std::unique_ptr<PdfEngineRef> ref = set->getPageOrigRef(n);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->getObjectNumber(), expected[n - 1]);
        // The same page through the /Count values of the tree (corrected by the walk).
        PdfEngineRef* found = set->findPage(n - 1);
        ASSERT_NE(found, nullptr) << n;
        EXPECT_EQ(found->getObjectNumber(), expected[n - 1]);
    }
    EXPECT_EQ(set->findPage(3), nullptr);

    // Insertion into the flat list: at a page number, or at the end past the last.
    PdfEngineRef* first = set->findPage(0);
    set->insertPage(1, set->findPage(2));
    set->insertPage(9, first);
    ASSERT_EQ(set->getPageCount(), 5);
    const int32_t after[] = {12, 10, 11, 12, 10};
    for (int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(set->getPageOrigRef(n)->getObjectNumber(), after[n - 1]) << n;
    set->reload();
    EXPECT_EQ(set->getPageCount(), 3);
}

// With no page in the tree, pages inserted are counted and remembered by number.
TEST(PdfPageSet, InsertionWithoutAFlatList) {
    PdfEngine e(tree({{2, "<< /Type /Pages /Kids [] /Count 0 >>"}}));
    ASSERT_EQ(e.readDocument(), 0) << e.getReadFailure();
    PdfPageSet* set = e.getPageSet();
    EXPECT_EQ(set->getPageCount(), 0);
    PdfEngineRef a(&e, 30, 0), b(&e, 31, 0), c(&e, 32, 0);
    set->insertPage(1, &a);
    set->insertPage(1, &b); // a moves up
    set->insertPage(7, &c); // past the end: the last
    ASSERT_EQ(set->getPageCount(), 3);
    EXPECT_EQ(set->getPageOrigRef(1)->getObjectNumber(), 31);
    EXPECT_EQ(set->getPageOrigRef(2)->getObjectNumber(), 30);
    EXPECT_EQ(set->getPageOrigRef(3)->getObjectNumber(), 32);
    EXPECT_EQ(set->getPage(1), nullptr); // no such object in the document
}

TEST(PdfPageSet, TreesThatCannotBeWalked) {
    std::vector<std::pair<int, std::string>> chain;
    for (int k = 2; k < 2 + PdfPageSet::maxDepth + 2; ++k)
        chain.push_back({k, "<< /Kids [" + std::to_string(k + 1) + " 0 R] >>"});
    struct Row {
        const char* what;
        std::string file;
        const char* failure;
    };
    std::vector<Row> rows = {
        {"a cycle", tree({{2, "<< /Kids [3 0 R] >>"}, {3, "<< /Kids [2 0 R] >>"}}),
         "PdfPageSet::iteratePages ::: a node of the page tree is reached twice"},
        {"a subtree shared twice",
         tree({{2, "<< /Kids [3 0 R 3 0 R] >>"}, {3, "<< /Kids [10 0 R] >>"}, {10, "<< >>"}}),
         "PdfPageSet::iteratePages ::: a node of the page tree is reached twice"},
        {"a direct kid", tree({{2, "<< /Kids [10 0 R << /Type /Page >>] >>"}, {10, "<< >>"}}),
         "PdfPageSet::iteratePages ::: a kid is not an indirect reference"},
        {"a missing kid", tree({{2, "<< /Kids [10 0 R] >>"}}),
         "PdfPageSet::iteratePages ::: a node of the page tree is not a dictionary"},
        {"a kid that is a stream",
         tree({{2, "<< /Kids [10 0 R] >>"}, {10, "<< /Length 0 >>\nstream\n\nendstream"}}),
         "PdfPageSet::iteratePages ::: a node of the page tree is not a dictionary"},
        {"/Kids not an array", tree({{2, "<< /Kids 10 0 R >>"}, {10, "<< >>"}}),
         "PdfPageSet::iteratePages ::: /Kids is not an array"},
        {"too deep", tree(chain), "PdfPageSet::iteratePages ::: the page tree is too deep"},
        // Taken for pages, they would be typed and given a box: the file would be changed.
        {"a kid that is a font",
         tree({{2, "<< /Kids [10 0 R 5 0 R] >>"},
               {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
               {10, "<< >>"}}),
         "PdfPageSet::iteratePages ::: a node of the page tree is no page"},
        {"a kid that is the catalog", tree({{2, "<< /Kids [1 0 R] >>"}}),
         "PdfPageSet::iteratePages ::: a node of the page tree is no page"},
    };
    // The catalog's /Pages naming the catalog (which has no /Kids) and no /Type to tell.
    HandMadePdf own;
    own.add(1, "<< /Pages 1 0 R >>");
    own.section("<< /Size 2 /Root 1 0 R >>");
    rows.push_back({"the catalog as the pages root", own.file,
                    "PdfPageSet::iteratePages ::: a node of the page tree is no page"});
    for (const Row& r : rows) {
        PdfEngine e(r.file);
        EXPECT_EQ(e.readDocument(), 1) << r.what;
        EXPECT_STREQ(e.getReadFailure() != nullptr ? e.getReadFailure() : "", r.failure) << r.what;
    }
}
