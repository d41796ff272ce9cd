// Page objects, balanced page trees and the document's page list: the trees' shapes walked in
// the object table, and written files read back by qpdf and poppler (page order, boxes and
// rotation inherited from the tree's nodes).
#include "pdf/document/PdfPagesTree.h"

#include "pdf/document/PageResources.h"
#include "pdf/document/PdfEngine.h"
#include "pdf/document/PdfPage.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/graphics/PdfExtGState.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStream.h"
#include "util/StringUtil.h"

#include "TempDir.h"
#include "ThrownText.h"
#include "ToolVerdicts.h"
#include "WriteText.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A page whose media box is as wide as its index says, so that its place shows.
std::unique_ptr<PdfPage> pageOfWidth(int32_t width) {
    return std::make_unique<PdfPage>(std::make_unique<PdfRectangle>(width, 400));
}

// Inserts n pages, page i as wide as 100 + i; with flush, each is written as it is made.
void insertPages(PdfEngine& e, PdfPagesTree& tree, int32_t n, bool flush = false) {
    for (int32_t i = 1; i <= n; ++i) {
        e.setCurrentPageNumber(i);
        tree.Ins(pageOfWidth(100 + i));
        if (flush) {
            ASSERT_TRUE(e.flushObjects());
        }
    }
}

int32_t numberOf(const PdfElem* value) {
    const auto* ref = dynamic_cast<const PdfRef*>(value);
    return ref != nullptr ? ref->getObjectNumber() : -1;
}

// The data of the page's content stream, as the document holds it.
std::string contentsOf(PdfEngine& e, const PdfPage& page) {
    auto* stream = dynamic_cast<PdfStream*>(e.getObject(numberOf(page.get(PdfNames::Contents))));
    if (stream == nullptr)
        return "(the page has no content stream)";
    std::string data;
    stream->appendData(data);
    return data;
}

int32_t intOf(const PdfElem* value) {
    const auto* n = dynamic_cast<const PdfNumber*>(value);
    return n != nullptr ? n->intValue() : -1;
}

// The tree as a reader finds it from the catalog, while every object is still in the table.
struct Walk {
    std::vector<int32_t> pageWidths;              // the pages in order
    std::vector<std::vector<int32_t>> nodeCounts; // the /Count of each node, by level
    std::vector<std::string> problems;
};

int32_t walkNode(PdfEngine& e, int32_t number, int32_t parent, size_t level, Walk& w) {
    auto* node = dynamic_cast<PdfFrame*>(e.getObject(number));
    if (node == nullptr)
        return w.problems.push_back("no object " + std::to_string(number)), 0;
    if (w.nodeCounts.size() <= level)
        w.nodeCounts.resize(level + 1);
    const int32_t count = intOf(node->get(PdfNames::Count));
    w.nodeCounts[level].push_back(count);
    if (numberOf(node->get(PdfNames::Parent)) != parent)
        w.problems.push_back("node " + std::to_string(number) + ": wrong /Parent");
    auto* kids = dynamic_cast<PdfArr*>(node->get(PdfNames::Kids));
    if (kids == nullptr || kids->size() == 0 || (kids->size() > 10 && level > 0))
        w.problems.push_back("node " + std::to_string(number) + ": kids");
    int32_t pages = 0;
    for (size_t k = 0; kids != nullptr && k < kids->size(); ++k) {
        const int32_t kid = numberOf(kids->at(k));
        auto* page = dynamic_cast<PdfFrame*>(e.getObject(kid));
        if (page != nullptr && writeText(page->get(PdfNames::Type)) == "/Page") {
            if (numberOf(page->get(PdfNames::Parent)) != number)
                w.problems.push_back("page " + std::to_string(kid) + ": wrong /Parent");
            auto* box = dynamic_cast<PdfRectangle*>(page->get(PdfNames::MediaBox));
            w.pageWidths.push_back(box != nullptr ? static_cast<int32_t>(box->getWidth()) : -1);
            ++pages;
        } else {
            pages += walkNode(e, kid, number, level + 1, w);
        }
    }
    if (pages != count)
        w.problems.push_back("node " + std::to_string(number) + ": /Count " +
                             std::to_string(count) + " for " + std::to_string(pages));
    return pages;
}

Walk walkTree(PdfEngine& e) {
    Walk w;
    const int32_t root = numberOf(e.getCatalog()->get(PdfNames::Pages));
    if (e.getObject(root) != e.getPagesRoot())
        w.problems.push_back("the catalog names another root than the document's");
    walkNode(e, root, -1, 0, w);
    return w;
}

std::vector<int32_t> widths(int32_t n) {
    std::vector<int32_t> v;
    for (int32_t i = 1; i <= n; ++i)
        v.push_back(100 + i);
    return v;
}

std::string pdfinfoBoxes(const std::string& path, int32_t last) {
    return runTool("pdfinfo -box -f 1 -l " + std::to_string(last) + " " + shellQuote(path)).output;
}

} // namespace

TEST(PdfPage, KeysInTheirOrderOnlyWhenGiven) {
    PdfPage plain(std::make_unique<PdfRectangle>(595, 842));
    EXPECT_EQ(writeText(plain), "<</Type/Page/MediaBox[0. 0. 595. 842.]>>");
    EXPECT_EQ(plain.getMediaBox(), plain.get(PdfNames::MediaBox));

    PdfPage trimmed(std::make_unique<PdfRectangle>(200, 100),
                    {{"trim", PdfRectangle(10, 10, 190, 90, 0)}}, nullptr, 0);
    EXPECT_EQ(writeText(trimmed), "<</Type/Page/MediaBox[0. 0. 200. 100.]/TrimBox[10. 10. 190. "
                                  "90.]>>");

    // Boxes in the table's order, whatever the map's; an unknown name is passed over.
    PdfPage full(std::make_unique<PdfRectangle>(200, 100),
                 {{"bleed", PdfRectangle(1, 1, 199, 99, 0)},
                  {"art", PdfRectangle(3, 3, 197, 97, 0)},
                  {"crop", PdfRectangle(4, 4, 196, 96, 0)},
                  {"trim", PdfRectangle(2, 2, 198, 98, 0)},
                  {"media", PdfRectangle(9, 9, 9, 9, 0)}},
                 std::make_unique<PdfFrame>(), 270);
    EXPECT_EQ(writeText(full), "<</Type/Page/MediaBox[0. 0. 200. 100.]/Resources<<>>/Rotate 270"
                               "/CropBox[4. 4. 196. 96.]/TrimBox[2. 2. 198. 98.]"
                               "/ArtBox[3. 3. 197. 97.]/BleedBox[1. 1. 199. 99.]>>");

    EXPECT_EQ(thrownText([] { PdfPage(std::make_unique<PdfRectangle>(9, 9), {}, nullptr, 45); }),
              "PdfPage::PdfPage ::: rotation should be a multiple of 90");
    EXPECT_EQ(thrownText([] { PdfPage(nullptr); }), "PdfPage::PdfPage ::: no media box");
}

TEST(PdfPage, SwapMediaBoxAndCopies) {
    PdfPage page(std::make_unique<PdfRectangle>(10, 20, 300, 400, 0));
    page.setContents(std::make_unique<PdfRef>(7, 0));
    PdfRectangle* swapped = page.swapMediaBox();
    EXPECT_EQ(swapped, page.getMediaBox());
    EXPECT_EQ(swapped, page.get(PdfNames::MediaBox));
    EXPECT_EQ(writeText(page), "<</Type/Page/MediaBox[20. 10. 400. 300.]/Contents 7 0 R>>");

    // A copy is a page of its own, its handle on its own box.
    std::unique_ptr<PdfElem> copy = page.clone();
    auto* other = dynamic_cast<PdfPage*>(copy.get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getMediaBox(), other->get(PdfNames::MediaBox));
    other->swapMediaBox();
    EXPECT_EQ(writeText(*other), "<</Type/Page/MediaBox[10. 20. 300. 400.]/Contents 7 0 R>>");
    EXPECT_EQ(writeText(page.get(PdfNames::MediaBox)), "[20. 10. 400. 300.]");
}

TEST(PdfPagesTree, ShapesOfBalancedTrees) {
    struct Case {
        int32_t pages;
        std::vector<std::vector<int32_t>> counts; // by level, root first
    } cases[] = {
        {1, {{1}}},
        {10, {{10}}},
        {11, {{11}, {10, 1}}},
        {25, {{25}, {10, 10, 5}}},
        {100, {{100}, std::vector<int32_t>(10, 10)}},
        {101, {{101}, {100, 1}, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 1}}},
        {1000, {{1000}, std::vector<int32_t>(10, 100), std::vector<int32_t>(100, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        PdfEngine e;
        e.newDocument();
        PdfPagesTree tree(e);
        insertPages(e, tree, c.pages);
        const PdfEngineRef& root = tree.writePageTree();
        EXPECT_EQ(tree.getRoot()->getObjectNumber(), root.getObjectNumber());
        EXPECT_EQ(numberOf(e.getCatalog()->get(PdfNames::Pages)), root.getObjectNumber());
        Walk w = walkTree(e);
        EXPECT_TRUE(w.problems.empty()) << w.problems.front();
        EXPECT_EQ(w.nodeCounts, c.counts);
        EXPECT_EQ(w.pageWidths, widths(c.pages));
        // The document's own root is gone: its number holds no object.
        EXPECT_EQ(e.getObject(1), nullptr);
        e.releaseObjects();
    }
}

TEST(PdfPagesTree, LinearModeUnderTheDocumentsRoot) {
    PdfEngine e;
    e.newDocument();
    PdfPagesTree tree(e);
    PdfEngineRef rootRef(&e, 1, 0);
    tree.setLinearMode(&rootRef);
    EXPECT_EQ(tree.getMaxKids(), PdfPagesTree::linearKids);
    insertPages(e, tree, 50);
    EXPECT_EQ(thrownText([&] { tree.writePageTree(); }), "");
    // The node replaces the document's root under its number and is the document's root now.
    EXPECT_EQ(e.getObject(1), e.getPagesRoot());
    EXPECT_EQ(writeText(e.getCatalog()->get(PdfNames::Pages)), "1 0 R");
    Walk w = walkTree(e);
    EXPECT_TRUE(w.problems.empty()) << w.problems.front();
    EXPECT_EQ(w.nodeCounts, std::vector<std::vector<int32_t>>{{50}});
    EXPECT_EQ(w.pageWidths, widths(50));
    e.releaseObjects();
}

TEST(PdfPagesTree, LinearModeKeepsTheNodeOfThePagesSoFar) {
    PdfEngine e;
    e.newDocument();
    PdfPagesTree tree(e);
    insertPages(e, tree, 4);
    tree.setLinearMode(nullptr);
    for (int32_t i = 5; i <= 30; ++i) {
        e.setCurrentPageNumber(i);
        tree.Ins(pageOfWidth(100 + i));
    }
    tree.writePageTree();
    Walk w = walkTree(e);
    EXPECT_TRUE(w.problems.empty()) << w.problems.front();
    EXPECT_EQ(w.nodeCounts, std::vector<std::vector<int32_t>>{{30}});
    EXPECT_EQ(w.pageWidths, widths(30));

    // Pages of two nodes cannot go under one; those of one node cannot move to another.
    PdfPagesTree two(e);
    for (int32_t i = 31; i <= 41; ++i) {
        e.setCurrentPageNumber(i);
        two.Ins(pageOfWidth(i));
    }
    EXPECT_EQ(thrownText([&] { two.setLinearMode(nullptr); }),
              "PdfPagesTree::setLinearMode ::: linear page mode should be called with a single "
              "parent");
    PdfPagesTree one(e);
    e.setCurrentPageNumber(42);
    one.Ins(pageOfWidth(42));
    PdfEngineRef rootRef(&e, 1, 0);
    EXPECT_EQ(thrownText([&] { one.setLinearMode(&rootRef); }),
              "PdfPagesTree::setLinearMode ::: the pages inserted so far have another parent");
    e.releaseObjects();
}

TEST(PdfPagesTree, ReorderPages) {
    struct Case {
        std::vector<int32_t> order;
        std::string thrown;
        std::vector<int32_t> widths;
    } cases[] = {
        {{}, "", {101, 102, 103}},
        {{2, 1, 3}, "", {102, 101, 103}},
        {{3, 1, 2}, "", {103, 101, 102}},
        {{1, 1, 3}, "PdfPagesTree::reorderPages ::: reordering requires no page repetition", {}},
        {{0, 1, 2},
         "PdfPagesTree::reorderPages ::: reordering requires pages between 1 and max",
         {}},
        {{1, 2, 4},
         "PdfPagesTree::reorderPages ::: reordering requires pages between 1 and max",
         {}},
        {{1, 2},
         "PdfPagesTree::reorderPages ::: reordering requires an array with the same size as the "
         "number of pages",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.order));
        PdfEngine e;
        e.newDocument();
        PdfPagesTree tree(e);
        insertPages(e, tree, 3);
        int32_t result = 0;
        EXPECT_EQ(thrownText([&] { result = tree.reorderPages(c.order); }), c.thrown);
        if (c.thrown.empty()) {
            EXPECT_EQ(result, 3);
            tree.writePageTree();
            Walk w = walkTree(e);
            EXPECT_TRUE(w.problems.empty()) << w.problems.front();
            EXPECT_EQ(w.pageWidths, c.widths);
        }
        e.releaseObjects();
    }

    PdfEngine e;
    e.newDocument();
    PdfPagesTree tree(e);
    insertPages(e, tree, 11);
    EXPECT_EQ(thrownText([&] { tree.reorderPages(std::vector<int32_t>(11, 1)); }),
              "PdfPagesTree::reorderPages ::: reordering requires a single parent in tree");
    e.releaseObjects();
}

TEST(PdfPagesTree, FailuresAndReferencesOfTheCaller) {
    PdfEngine e;
    e.newDocument();
    PdfPagesTree tree(e);
    EXPECT_EQ(thrownText([&] { tree.writePageTree(); }),
              " PdfPagesTree::writePageTree ::: doc has no pages");
    // No page, no current page, a page number used twice.
    EXPECT_EQ(thrownText([&] { tree.Ins(nullptr); }),
              "PdfPagesTree::Ins ::: error while adding page to tree");
    EXPECT_EQ(thrownText([&] { tree.Ins(pageOfWidth(1)); }),
              "PdfPagesTree::Ins ::: error while adding page to tree");
    e.setCurrentPageNumber(1);
    tree.Ins(pageOfWidth(101));
    EXPECT_EQ(thrownText([&] { tree.Ins(pageOfWidth(1)); }),
              "PdfPagesTree::Ins ::: error while adding page to tree");
    EXPECT_EQ(tree.getPageCount(), 1u);
    EXPECT_EQ(thrownText([&] { tree.InsRef(nullptr); }),
              "PdfPagesTree::InsRef ::: error while adding page ref to tree");
    EXPECT_EQ(thrownText([&] { tree.appendRef(nullptr); }),
              "PdfPagesTree::appendRef ::: no reference");

    // Pages the caller stores: InsRef gives the parent to set.
    for (int32_t i = 2; i <= 12; ++i) {
        auto page = pageOfWidth(100 + i);
        PdfFrame* raw = page.get();
        std::unique_ptr<PdfEngineRef> ref = e.addObject(std::move(page));
        raw->set(PdfNames::Parent, tree.InsRef(std::move(ref)));
    }
    tree.writePageTree();
    Walk w = walkTree(e);
    EXPECT_TRUE(w.problems.empty()) << w.problems.front();
    EXPECT_EQ(w.nodeCounts, (std::vector<std::vector<int32_t>>{{12}, {10, 2}}));
    EXPECT_EQ(w.pageWidths, widths(12));
    e.releaseObjects();

    // appendRef leaves the parent to the caller: under the root in linear mode.
    PdfEngine f;
    f.newDocument();
    PdfPagesTree linear(f);
    PdfEngineRef rootRef(&f, 1, 0);
    linear.setLinearMode(&rootRef);
    for (int32_t i = 1; i <= 3; ++i) {
        auto page = pageOfWidth(100 + i);
        page->set(PdfNames::Parent, std::make_unique<PdfEngineRef>(rootRef));
        linear.appendRef(f.addObject(std::move(page)));
    }
    linear.writePageTree();
    w = walkTree(f);
    EXPECT_TRUE(w.problems.empty()) << w.problems.front();
    EXPECT_EQ(w.pageWidths, widths(3));
    f.releaseObjects();
}

// Without a document there is no catalog to link a tree from: the tree fails with a message
// text, and so does a pages root that is no node.
TEST(PdfPagesTree, NoCatalogNoRoot) {
    PdfEngine e; // no document started
    PdfPagesTree tree(e);
    tree.appendRef(std::make_unique<PdfEngineRef>(&e, 5, 0));
    EXPECT_EQ(thrownText([&] { tree.writePageTree(); }), "PdfEngine::addObject ::: no document");
    EXPECT_EQ(thrownText([&] { e.setPagesRoot(nullptr, PdfEngineRef(&e, 1, 0)); }),
              "PdfEngine::setPagesRoot ::: no pages node");

    PdfEngine f;
    f.newDocument();
    EXPECT_EQ(thrownText([&] { f.setPagesRoot(nullptr, PdfEngineRef(&f, 1, 0)); }),
              "PdfEngine::setPagesRoot ::: no pages node");
    EXPECT_EQ(thrownText([&] { f.appendPage(nullptr); }), "PdfEngine::appendPage ::: no page");
    EXPECT_EQ(writeText(f.getCatalog()->get(PdfNames::Pages)), "1 0 R");
    f.releaseObjects();
}

TEST(PdfEnginePages, PageReferencesByNumber) {
    PdfEngine e;
    e.newDocument();
    EXPECT_EQ(e.getCurrentPageNumber(), 0);
    EXPECT_EQ(thrownText([&] { e.getPageReference(0); }),
              "PdfEngine::getPageReference ::: page numbers index should be >= 1");
    EXPECT_EQ(thrownText([&] { e.getCurrentPageReference(); }),
              "PdfEngine::getPageReference ::: page numbers index should be >= 1");
    EXPECT_EQ(thrownText([&] { e.setCurrentPageNumber(0); }),
              "PdfEngine::setCurrentPageNumber ::: page numbers index should be >= 1");

    // Page 3 first: one number reserved, pages 1 and 2 get theirs when asked.
    const int32_t next = e.getNextNumber();
    PdfEngineRef* third = e.getPageReference(3);
    EXPECT_EQ(third->getObjectNumber(), next);
    EXPECT_EQ(e.getNextNumber(), next + 1);
    EXPECT_EQ(e.getPageReference(3), third);
    EXPECT_EQ(e.getNextNumber(), next + 1);
    EXPECT_EQ(e.getPageReference(1)->getObjectNumber(), next + 1);

    // newPage: page 1 takes the number reserved for it, page 2 a number of its own, page 3
    // the number reserved first; /Kids and the page list each hold their own reference.
    PdfPage* p1 = e.newPage(300, 200);
    EXPECT_EQ(e.getCurrentPageNumber(), 1);
    EXPECT_EQ(e.getObject(next + 1), p1);
    EXPECT_EQ(writeText(*p1), "<</Type/Page/MediaBox[0. 0. 300. 200.]/Parent 1 0 R>>");
    ASSERT_NE(e.getCurrentPageResources(), nullptr);
    PageResources* firstRegistry = e.getCurrentPageResources();
    PdfPage* p2 = e.newPage(300, 200);
    EXPECT_NE(e.getCurrentPageResources(), firstRegistry);
    EXPECT_EQ(e.getObject(e.getPageReference(2)->getObjectNumber()), p2);
    PdfPage* p3 = e.newPage(300, 200);
    EXPECT_EQ(e.getObject(next), p3);
    EXPECT_EQ(e.getCurrentPageReference(), third);
    auto* kids = dynamic_cast<PdfArr*>(e.getPagesRoot()->get(PdfNames::Kids));
    ASSERT_NE(kids, nullptr);
    ASSERT_EQ(kids->size(), 3u);
    EXPECT_NE(kids->at(2), third);
    EXPECT_EQ(numberOf(kids->at(2)), next);
    EXPECT_EQ(writeText(e.getPagesRoot()->get(PdfNames::Count)), "3");

    e.setUserUnit(2.5);
    EXPECT_EQ(writeText(p3->get(PdfNames::UserUnit)), "2.5");

    // A page number that holds a page cannot take another.
    e.setCurrentPageNumber(1);
    EXPECT_EQ(thrownText([&] { e.newPage(10, 10); }),
              "PdfEngine::newPage ::: the page number holds a page already");
    EXPECT_EQ(thrownText([&] { e.placeCurrentPage(pageOfWidth(1)); }),
              "PdfEngine::placeCurrentPage ::: the page number holds a page already");
    e.releaseObjects();

    PdfEngine none;
    EXPECT_EQ(thrownText([&] { none.newPage(10, 10); }), "PdfEngine::newPage ::: no document");
}

// The reference of a far page number (the last one there is) takes the room of one entry,
// not of every number before it: asked in a process held to 1 GiB of address space, it is
// handed out, and a page is made and stored under it. The sanitizer's own reservations do not
// fit in such a limit.
TEST(PdfEnginePages, AFarPageNumberTakesNoRoomForTheNumbersBefore) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#else
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{1u << 30, 1u << 30};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(3);
        int status = 0;
        try {
            const int32_t last = std::numeric_limits<int32_t>::max();
            PdfEngine e;
            e.newDocument();
            const int32_t next = e.getNextNumber();
            PdfEngineRef* far = e.getPageReference(last);
            if (far->getObjectNumber() != next || e.getPageReference(last) != far)
                status = 1;
            e.setCurrentPageNumber(last - 1);
            PdfPage* page = e.newPage(100, 100);
            if (e.getCurrentPageNumber() != last || e.getObject(next) != page)
                status = 1;
            e.setCurrentPageNumber(12345678);
            e.placeCurrentPage(pageOfWidth(7));
            e.releaseObjects();
        } catch (...) {
            status = 2;
        }
        _exit(status);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong references, 2: no memory";
#endif
}

TEST(PdfEnginePages, PagesRootReplacement) {
    PdfEngine e;
    e.newDocument();
    e.newPage(100, 100);
    std::unique_ptr<PdfEngineRef> ref = e.newReference();
    // The pages of the document's root would be lost.
    EXPECT_EQ(
        thrownText([&] { e.setPagesRoot(std::make_unique<PdfFrame>(PdfNames::Pages), *ref); }),
        "PdfEngine::setPagesRoot ::: the pages root holds pages already");
    EXPECT_EQ(thrownText([&] {
                  e.setPagesRoot(std::make_unique<PdfFrame>(PdfNames::Pages),
                                 PdfEngineRef(&e, 2, 0));
              }),
              "PdfEngine::setPagesRoot ::: the catalog cannot be replaced");
    EXPECT_EQ(thrownText([&] {
                  e.setPagesRoot(std::make_unique<PdfFrame>(PdfNames::Pages),
                                 PdfEngineRef(&e, 999, 0));
              }),
              "PdfEngine::setPagesRoot ::: object number was not given out");
    e.releaseObjects();

    // The new root stays in the table through every flush, until the end.
    TempDir dir;
    const std::string path = (dir.path() / "root.pdf").string();
    PdfEngine f;
    f.newDocument();
    ASSERT_TRUE(f.beginDocument(utf8ToWide(path)));
    PdfPagesTree tree(f);
    insertPages(f, tree, 3, true);
    tree.writePageTree();
    PdfFrame* root = f.getPagesRoot();
    ASSERT_TRUE(f.flushObjects());
    EXPECT_EQ(f.getObject(tree.getRoot()->getObjectNumber()), root);
    PdfEngineRef rootRef = *tree.getRoot();
    EXPECT_EQ(thrownText([&] { f.setObject(std::make_unique<PdfFrame>(), &rootRef); }),
              "PdfEngine::setObject ::: the pages root and the catalog cannot be replaced");
    ASSERT_TRUE(f.endDocument());
    f.releaseObjects();
    expectToolsAccept(path, 3);
}

// Trees written page by page through the streamed writer, as poppler and qpdf read them.
TEST(PdfPagesTree, WrittenTreesKeepTheirOrder) {
    for (int32_t n : {1, 10, 11, 1000}) {
        SCOPED_TRACE(n);
        TempDir dir;
        const std::string path = (dir.path() / "tree.pdf").string();
        PdfEngine e;
        e.newDocument();
        ASSERT_TRUE(e.beginDocument(utf8ToWide(path)));
        PdfPagesTree tree(e);
        insertPages(e, tree, n, true);
        tree.writePageTree();
        ASSERT_TRUE(e.endDocument());
        e.releaseObjects();

        expectToolsAccept(path, n);
        ToolResult npages = runTool("qpdf --show-npages " + shellQuote(path));
        EXPECT_EQ(npages.output, std::to_string(n) + "\n");
        // Every page in its place: page i is 100 + i points wide.
        std::string out = pdfinfoBoxes(path, n);
        std::istringstream lines(out);
        std::string line;
        int32_t seen = 0;
        while (std::getline(lines, line)) {
            int32_t page = 0;
            double x0, y0, x1, y1;
            if (std::sscanf(line.c_str(), "Page %d MediaBox: %lf %lf %lf %lf", &page, &x0, &y0, &x1,
                            &y1) != 5)
                continue;
            ++seen;
            EXPECT_EQ(page, seen);
            EXPECT_EQ(x1, 100 + page) << line;
        }
        EXPECT_EQ(seen, n) << out;
    }
}

// Boxes and rotation set on the nodes are inherited by the pages below them; a page's own
// entries win. poppler's -box shows what each page ends with.
TEST(PdfPagesTree, InheritedBoxesAndRotation) {
    TempDir dir;
    const std::string path = (dir.path() / "inherit.pdf").string();
    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(utf8ToWide(path)));
    PdfPagesTree tree(e);
    const int32_t n = 25;
    for (int32_t i = 1; i <= n; ++i) {
        e.setCurrentPageNumber(i);
        // Pages 1 to 10 have no media box of their own; page 7 turns itself upside down and
        // page 12 has a crop box of its own.
        std::map<std::string, PdfRectangle> boxes;
        if (i == 12)
            boxes.emplace("crop", PdfRectangle(20, 20, 200, 300, 0));
        auto page = std::make_unique<PdfPage>(std::make_unique<PdfRectangle>(500, 700), boxes,
                                              nullptr, i == 7 ? 180 : 0);
        if (i <= 10)
            page->remove(PdfNames::MediaBox);
        tree.Ins(std::move(page));
    }
    tree.writePageTree();
    // The root: a crop box and a quarter turn for every page; the first lowest node: a media
    // box for its ten pages.
    PdfFrame* root = e.getPagesRoot();
    root->set(PdfNames::Rotate, std::make_unique<PdfNumber>(int32_t(90)));
    root->set(PdfNames::CropBox, std::make_unique<PdfRectangle>(10, 10, 400, 600, 0));
    auto* kids = dynamic_cast<PdfArr*>(root->get(PdfNames::Kids));
    ASSERT_NE(kids, nullptr);
    auto* first = dynamic_cast<PdfFrame*>(e.getObject(numberOf(kids->at(0))));
    ASSERT_NE(first, nullptr);
    first->set(PdfNames::MediaBox, std::make_unique<PdfRectangle>(450, 650));
    ASSERT_TRUE(e.endDocument());
    e.releaseObjects();

    expectToolsAccept(path, n);
    const std::string out = pdfinfoBoxes(path, n);
    auto has = [&](const std::string& text) {
        EXPECT_NE(out.find(text + "\n"), std::string::npos) << text << "\n" << out;
    };
    has("Page    1 rot:   90");
    has("Page    7 rot:   180");
    has("Page   25 rot:   90");
    has("Page    3 MediaBox:      0.00     0.00   450.00   650.00");
    has("Page    3 CropBox:      10.00    10.00   400.00   600.00");
    has("Page    3 TrimBox:      10.00    10.00   400.00   600.00");
    has("Page   11 MediaBox:      0.00     0.00   500.00   700.00");
    has("Page   11 CropBox:      10.00    10.00   400.00   600.00");
    has("Page   11 ArtBox:       10.00    10.00   400.00   600.00");
    has("Page   12 CropBox:      20.00    20.00   200.00   300.00");
    has("Page   12 BleedBox:     20.00    20.00   200.00   300.00");
}

// A page of newPage with its content built on the document: the stream and the resources the
// builder named, in a file qpdf and poppler read.
TEST(PdfEnginePages, ContentsFromTheBuilder) {
    PdfEngine e;
    e.newDocument();
    PdfCharSeq early(&e);
    EXPECT_EQ(thrownText([&] { e.addContents(early); }),
              "PdfEngine::addContents ::: the current page is not in the table");
    TempDir dir;
    const std::string path = (dir.path() / "contents.pdf").string();
    ASSERT_TRUE(e.beginDocument(utf8ToWide(path)));

    PdfPage* page = e.newPage(200, 100);
    PdfCharSeq seq(&e);
    auto image = std::make_unique<PdfStream>(std::string("\x00\x80\xFF\x40", 4));
    image->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::XObject));
    image->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Image));
    image->set(PdfNames::Width, std::make_unique<PdfNumber>(int32_t(2)));
    image->set(PdfNames::Height, std::make_unique<PdfNumber>(int32_t(2)));
    image->set(PdfNames::ColorSpace, std::make_unique<PdfIdentifier>(PdfNames::DeviceGray));
    image->set(PdfNames::BitsPerComponent, std::make_unique<PdfNumber>(int32_t(8)));
    std::unique_ptr<PdfEngineRef> imageRef = e.addObject(std::move(image));
    seq.rectangle(10, 10, 50, 50);
    seq.fill();
    seq.addXObject(*imageRef, PdfIdentifier("Im1", true), 80, 0, 0, 80, 100, 10);
    e.addContents(seq);
    const std::string resources = writeText(page->get(PdfNames::Resources));
    EXPECT_NE(
        resources.find("/XObject<</Im1 " + std::to_string(imageRef->getObjectNumber()) + " 0 R>>"),
        std::string::npos)
        << resources;
    EXPECT_EQ(contentsOf(e, *page), seq.getContent());
    ASSERT_TRUE(e.flushObjects());
    EXPECT_EQ(thrownText([&] { e.addContents(seq); }),
              "PdfEngine::addContents ::: the current page is not in the table");
    EXPECT_EQ(thrownText([&] { e.setUserUnit(2); }),
              "PdfEngine::setUserUnit ::: the current page is not in the table");
    ASSERT_TRUE(e.endDocument());
    e.releaseObjects();
    expectToolsAccept(path, 1);
    EXPECT_NE(runTool("pdfimages -list " + shellQuote(path)).output.find("gray    1   8"),
              std::string::npos);
}

// A page given its contents again, by a builder that has drawn on: the resources its text named
// before the first time (which the page's registry handed over then) stay the page's, so that
// Ghostscript, mupdf and poppler find them; the registry has nothing left to give and names
// nothing more.
TEST(PdfEnginePages, ContentsGivenAgainKeepTheResourcesNamedBefore) {
    PdfEngine e;
    e.newDocument();
    TempDir dir;
    const std::string path = (dir.path() / "again.pdf").string();
    ASSERT_TRUE(e.beginDocument(utf8ToWide(path)));
    PdfPage* page = e.newPage(200, 100);
    PdfCharSeq seq(&e);
    auto half = std::make_unique<PdfExtGState>();
    half->setFillOpacity(0.5f);
    seq.setGState(std::move(half));
    seq.rectangle(10, 10, 50, 50);
    seq.fill();
    e.addContents(seq);
    const std::string first = writeText(page->get(PdfNames::Resources));
    EXPECT_NE(first.find("/ExtGState<</GS1 "), std::string::npos) << first;
    seq.rectangle(100, 10, 50, 50);
    seq.fill();
    e.addContents(seq);
    EXPECT_EQ(writeText(page->get(PdfNames::Resources)), first);
    auto quarter = std::make_unique<PdfExtGState>();
    quarter->setFillOpacity(0.25f);
    EXPECT_EQ(thrownText([&] { seq.setGState(std::move(quarter)); }),
              "PageResources::add ::: resources were handed over already");
    EXPECT_EQ(contentsOf(e, *page), seq.getContent());
    ASSERT_TRUE(e.endDocument());
    e.releaseObjects();
    expectToolsAccept(path, 1);
    const ToolResult gs = runTool("gs -q -dNOPAUSE -dBATCH -dPDFSTOPONERROR -sDEVICE=png16m "
                                  "-r18 -sOutputFile=/dev/null " +
                                  shellQuote(path));
    EXPECT_EQ(gs.status, 0) << gs.output;
    EXPECT_EQ(gs.output, "");
    const ToolResult mu = runTool("mutool draw -o /dev/null -r 18 " + shellQuote(path));
    EXPECT_EQ(mu.output.find("error"), std::string::npos) << mu.output;
    const ToolResult poppler = runTool("pdftoppm -r 18 " + shellQuote(path) + " /dev/null");
    EXPECT_EQ(poppler.output, "");
}
