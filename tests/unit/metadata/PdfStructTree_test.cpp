/*
 * Builds structure trees in memory, hands them to the engine and compares the written text of the
 * stored objects. Each test makes a root on the fixture's engine, hangs elements under it with
 * PdfStructElem::create and registers marked content under integer keys. PdfStructTreeRoot::finish
 * then consumes the root, so its object number is read beforehand, while the element pointers are
 * still used afterwards. Expected numbers are counted from getNextNumber, not fixed, so the order
 * in which objects are added matters.
 */
#include "pdf/metadata/PdfStructElem.h"
#include "pdf/metadata/PdfStructTreeRoot.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/metadata/NumberTree.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"

#include "WriteText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

std::unique_ptr<PdfIdentifier> type(const char* name) {
    return std::make_unique<PdfIdentifier>(name, true);
}

std::string ref(int32_t number) {
    return std::to_string(number) + " 0 R";
}

std::string refOf(const PdfStructElem* e) {
    return ref(e->getReference().getObjectNumber());
}

// The stored object's written form.
std::string stored(const PdfEngine& e, int32_t number) {
    const PdfElem* obj = e.getObject(number);
    return obj != nullptr ? writeText(*obj) : "<none>";
}

// The module reports failures by throwing string literals, so only const char* is caught; an
// exception of another type leaves the helper and fails the test. The marker returned when nothing
// is thrown makes the comparison fail with readable text.
std::string thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (const char* message) {
        return message;
    }
    return "<nothing thrown>";
}

class PdfStructTreeTest : public ::testing::Test {
protected:
    void SetUp() override { e.newDocument(); }
    // A new fixture object is built for each test, so object numbers do not carry over. The engine
    // also outlives the roots, which are locals of the test bodies.
    PdfEngine e;
};

} // namespace

TEST_F(PdfStructTreeTest, OneElementWithOneMarkedContent) {
    auto root = std::make_unique<PdfStructTreeRoot>(&e);
    const int32_t rootNumber = root->getReference().getObjectNumber();
    EXPECT_EQ(root->getEngine(), &e);
    PdfStructElem* p = PdfStructElem::create(*root, type("P"));
    // Directly under the root there is no parent element, although the written /P names the root.
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_TRUE(p->setMarkedContent(0, 0));
    // Before the hand-over the element is nested in the root, its number reserved only.
    EXPECT_EQ(writeText(*root),
              "<</Type/StructTreeRoot/K[<</S/P/P " + ref(rootNumber) + "/K 0>>]>>");
    EXPECT_EQ(e.getObject(p->getReference().getObjectNumber()), nullptr);

    // Read immediately before finish, because finish adds the array under this number and the
    // number tree under the next. Adding an object in between would shift both expectations.
    const int32_t next = e.getNextNumber();
    std::unique_ptr<PdfEngineRef> rootRef = PdfStructTreeRoot::finish(std::move(root));
    EXPECT_EQ(rootRef->getObjectNumber(), rootNumber);
    // The parent-tree array, then the number tree over it.
    EXPECT_EQ(stored(e, next), "[" + refOf(p) + "]");
    EXPECT_EQ(stored(e, next + 1), "<</Nums[0 " + ref(next) + "]>>");
    EXPECT_EQ(stored(e, rootNumber),
              "<</Type/StructTreeRoot/K[" + refOf(p) + "]/ParentTree " + ref(next + 1) + ">>");
    EXPECT_EQ(stored(e, p->getReference().getObjectNumber()),
              "<</S/P/P " + ref(rootNumber) + "/K 0>>");
}

TEST_F(PdfStructTreeTest, NestingRolesAndRegistrationOrder) {
    auto root = std::make_unique<PdfStructTreeRoot>(&e);
    const int32_t rootNumber = root->getReference().getObjectNumber();
    PdfStructElem* doc = PdfStructElem::create(*root, type("Document"));
    PdfStructElem* sect = PdfStructElem::create(*doc, type("Sect"));
    PdfStructElem* a = PdfStructElem::create(*sect, type("Para"));
    PdfStructElem* b = PdfStructElem::create(*sect, type("H1"));
    PdfStructElem* figure = PdfStructElem::create(*doc, type("Figure"));
    EXPECT_EQ(sect->getParent(), doc);
    EXPECT_EQ(a->getParent(), sect);
    root->mapRole(PdfIdentifier("Para", true), type("P"));
    root->mapRole(PdfIdentifier("Chapter", true), type("Sect"));
    root->mapRole(PdfIdentifier("Para", true), type("Span")); // mapped again
    // Two elements under one key, in the order of the calls; an identifier below 0 leaves /K
    // alone and still registers.
    b->setMarkedContent(4, 1);
    a->setMarkedContent(4, 0);
    figure->setMarkedContent(-7, -1);
    // This element is registered under keys 4 and 5, so its reference is expected in both arrays,
    // while its /K holds a single identifier and goes from 0 to 3.
    a->setMarkedContent(5, 3);

    const int32_t next = e.getNextNumber();
    PdfStructTreeRoot::finish(std::move(root));
    // Keys -7, 4, 5 in ascending order: their arrays, then the number tree.
    EXPECT_EQ(stored(e, next), "[" + refOf(figure) + "]");
    EXPECT_EQ(stored(e, next + 1), "[" + refOf(b) + " " + refOf(a) + "]");
    EXPECT_EQ(stored(e, next + 2), "[" + refOf(a) + "]");
    EXPECT_EQ(stored(e, next + 3),
              "<</Nums[-7 " + ref(next) + " 4 " + ref(next + 1) + " 5 " + ref(next + 2) + "]>>");
    // Mapping Para a second time replaces its value in place: Span is written instead of P, and
    // Para still stands before Chapter.
    EXPECT_EQ(stored(e, rootNumber), "<</Type/StructTreeRoot/K[" + refOf(doc) +
                                         "]/RoleMap<</Para/Span/Chapter/Sect>>/ParentTree " +
                                         ref(next + 3) + ">>");
    EXPECT_EQ(stored(e, doc->getReference().getObjectNumber()),
              "<</S/Document/P " + ref(rootNumber) + "/K[" + refOf(sect) + " " + refOf(figure) +
                  "]>>");
    // Kids follow the order of creation, a before b, unlike the array of key 4, which follows the
    // order of registration, b before a.
    EXPECT_EQ(stored(e, sect->getReference().getObjectNumber()),
              "<</S/Sect/P " + refOf(doc) + "/K[" + refOf(a) + " " + refOf(b) + "]>>");
    // The last identifier given counts.
    EXPECT_EQ(stored(e, a->getReference().getObjectNumber()),
              "<</S/Para/P " + refOf(sect) + "/K 3>>");
    EXPECT_EQ(stored(e, b->getReference().getObjectNumber()),
              "<</S/H1/P " + refOf(sect) + "/K 1>>");
    EXPECT_EQ(stored(e, figure->getReference().getObjectNumber()),
              "<</S/Figure/P " + refOf(doc) + ">>");
}

TEST_F(PdfStructTreeTest, ContentOrChildrenNeverBoth) {
    auto root = std::make_unique<PdfStructTreeRoot>(&e);
    PdfStructElem* leaf = PdfStructElem::create(*root, type("Span"));
    leaf->setMarkedContent(0, 2);
    // No child for an element with content: refused before a number is reserved.
    const int32_t next = e.getNextNumber();
    EXPECT_EQ(thrown([&] { PdfStructElem::create(*leaf, type("Span")); }),
              "PdfStructElem::init ::: the parent has another function");
    EXPECT_EQ(e.getNextNumber(), next);
    EXPECT_EQ(writeText(*leaf->get(PdfNames::K)), "2");

    // No content for an element with children: they stay in the tree.
    PdfStructElem* parent = PdfStructElem::create(*root, type("Div"));
    PdfStructElem* child = PdfStructElem::create(*parent, type("P"));
    // The refusal must leave /K as it was, because the child hangs there until the hand-over.
    EXPECT_EQ(thrown([&] { parent->setMarkedContent(1, 0); }),
              "PdfStructElem::setMarkedContent ::: the element has children");
    EXPECT_EQ(writeText(*parent->get(PdfNames::K)), "[" + writeText(*child) + "]");
    // An identifier below 0 asks for no content and registers.
    EXPECT_TRUE(parent->setMarkedContent(1, -1));

    EXPECT_EQ(thrown([&] { PdfStructElem::create(*root, nullptr); }),
              "PdfStructElem::init ::: no structure type");
    EXPECT_EQ(thrown([] { PdfStructTreeRoot none(nullptr); }),
              "PdfStructTreeRoot::PdfStructTreeRoot ::: no document");
    EXPECT_EQ(thrown([] { PdfStructTreeRoot::finish(nullptr); }),
              "PdfStructTreeRoot::finish ::: no structure tree");
}

// With 100 keys the parent tree outgrows the 64 entries one node may hold, so the top has leaves
// of 64 and 36 entries below it and no /Nums of its own.
TEST_F(PdfStructTreeTest, ManyKeysMakeAParentTreeOfLeaves) {
    auto root = std::make_unique<PdfStructTreeRoot>(&e);
    const int32_t rootNumber = root->getReference().getObjectNumber();
    std::vector<PdfStructElem*> elements;
    for (int32_t page = 0; page < 100; ++page) {
        elements.push_back(PdfStructElem::create(*root, type("P")));
        elements.back()->setMarkedContent(page, 0);
    }
    PdfStructTreeRoot::finish(std::move(root));
    auto* top = dynamic_cast<PdfFrame*>(PdfEngine::getPdfObject(
        static_cast<PdfFrame*>(e.getObject(rootNumber))->get(PdfNames::ParentTree)));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->get(PdfNames::Nums), nullptr);
    std::map<int32_t, PdfElem*> keys;
    readNumberTree(*top, keys);
    ASSERT_EQ(keys.size(), 100u);
    for (int32_t page = 0; page < 100; ++page) {
        // The value under a key is a reference to the array, so it is resolved before the cast.
        auto* refs = dynamic_cast<PdfArr*>(PdfEngine::getPdfObject(keys[page]));
        ASSERT_NE(refs, nullptr);
        EXPECT_EQ(writeText(*refs), "[" + refOf(elements[static_cast<size_t>(page)]) + "]");
    }
}

TEST_F(PdfStructTreeTest, EveryLevelOfADeepNestingIsHandedOver) {
    auto root = std::make_unique<PdfStructTreeRoot>(&e);
    const std::string rootRef = ref(root->getReference().getObjectNumber());
    std::vector<PdfStructElem*> chain{PdfStructElem::create(*root, type("Div"))};
    // Each element becomes the only child of the one before, which gives 3000 levels with the
    // marked content at the very bottom.
    for (int i = 1; i < 3000; ++i)
        chain.push_back(PdfStructElem::create(*chain.back(), type("Div")));
    chain.back()->setMarkedContent(0, 0);
    PdfStructTreeRoot::finish(std::move(root));
    for (size_t i = 0; i < chain.size(); ++i) {
        const std::string parent = i == 0 ? rootRef : refOf(chain[i - 1]);
        // The writer needs no space between a key and "[", but does need one before a number,
        // hence the blank in " 0" for the last element.
        const std::string kids = i + 1 < chain.size() ? "[" + refOf(chain[i + 1]) + "]" : " 0";
        // An assertion that stops at the first mismatch keeps one broken level from reporting
        // thousands of failures.
        ASSERT_EQ(stored(e, chain[i]->getReference().getObjectNumber()),
                  "<</S/Div/P " + parent + "/K" + kids + ">>");
    }
}

// The numbers of a tree are reserved in the document it was made for; in the next document of
// the engine they hold that document's own objects, which the tree must not replace.
TEST_F(PdfStructTreeTest, ATreeBelongsToTheDocumentItWasMadeFor) {
    auto root = std::make_unique<PdfStructTreeRoot>(&e);
    PdfStructElem* p = PdfStructElem::create(*root, type("P"));
    p->setMarkedContent(0, 0);
    // The highest number the old tree reserved, taken without relying on whether the root or the
    // element got its number first.
    const int32_t last =
        std::max(root->getReference().getObjectNumber(), p->getReference().getObjectNumber());
    e.newDocument();
    const int32_t first = e.getNextNumber();
    // Fills the new document up to that number with sevens. If the old tree held 4 and 5 and
    // numbering began again at 4, two objects would be added, and a wrongly stored element would
    // show in place of a 7.
    while (e.getNextNumber() <= last)
        e.addObject(std::make_unique<PdfNumber>(int32_t(7)));
    const int32_t next = e.getNextNumber();
    EXPECT_EQ(thrown([&] { PdfStructElem::create(*p, type("Span")); }),
              "PdfStructElem::init ::: the structure tree belongs to another document");
    EXPECT_EQ(e.getNextNumber(), next);
    EXPECT_EQ(thrown([&] { PdfStructTreeRoot::finish(std::move(root)); }),
              "PdfStructTreeRoot::finish ::: the structure tree belongs to another document");
    for (int32_t n = first; n <= last; ++n)
        EXPECT_EQ(stored(e, n), "7") << n;
    // A tree made for this document is handed over as ever.
    auto fresh = std::make_unique<PdfStructTreeRoot>(&e);
    PdfStructElem::create(*fresh, type("P"))->setMarkedContent(0, 0);
    const int32_t freshNumber = fresh->getReference().getObjectNumber();
    PdfStructTreeRoot::finish(std::move(fresh));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(stored(e, freshNumber).rfind("<</Type/StructTreeRoot", 0), 0u);
}
