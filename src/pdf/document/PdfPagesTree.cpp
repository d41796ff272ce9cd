/*
 * Gathers the object numbers of pages and of the lowest /Pages nodes while the document grows,
 * then builds the node dictionaries in one pass at the end. Numbers are reserved ahead of their
 * objects, so a page can name its parent long before that node exists. maxKids decides how pages
 * map to nodes: the page at index i belongs to parents[i / maxKids], which insertion and the final
 * pass must both follow.
 */
#include "pdf/document/PdfPagesTree.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"

PdfPagesTree::PdfPagesTree(PdfEngine& e) : engine(&e) {}

std::unique_ptr<PdfEngineRef> PdfPagesTree::ref(int32_t number) const {
    return std::make_unique<PdfEngineRef>(engine, number, 0);
}

int32_t PdfPagesTree::reserve() {
    return engine->newReference()->getObjectNumber();
}

// Must run before the new page is listed. With ten kids, the first page finds 0 >= 0 and reserves
// a node, and the eleventh finds 10 >= 10 and reserves the second.
void PdfPagesTree::reserveParent() {
    // When the nodes so far are full: the root given to linear mode takes the first page.
    if (pages.size() >= parents.size() * static_cast<size_t>(maxKids))
        parents.push_back(reserve());
}

void PdfPagesTree::Ins(std::unique_ptr<PdfFrame> page) {
    try {
        if (page == nullptr)
            throw "no page";
        // Ownership goes to the engine in the next statement, so the raw pointer is what still
        // reaches the page to set its /Parent.
        PdfFrame* raw = page.get();
        // Refuses a page number that holds a page already: the tree would list it twice.
        const int32_t number = engine->placeCurrentPage(std::move(page))->getObjectNumber();
        reserveParent();
        raw->set(PdfNames::Parent, ref(parents.back()));
        pages.push_back(number);
    } catch (...) {
        throw "PdfPagesTree::Ins ::: error while adding page to tree";
    }
}

std::unique_ptr<PdfEngineRef> PdfPagesTree::InsRef(std::unique_ptr<PdfEngineRef> page) {
    try {
        if (page == nullptr)
            throw "no reference";
        reserveParent();
        pages.push_back(page->getObjectNumber());
        return ref(parents.back());
    } catch (...) {
        throw "PdfPagesTree::InsRef ::: error while adding page ref to tree";
    }
}

void PdfPagesTree::appendRef(std::unique_ptr<PdfEngineRef> page) {
    if (page == nullptr)
        throw "PdfPagesTree::appendRef ::: no reference";
    pages.push_back(page->getObjectNumber());
}

const PdfEngineRef& PdfPagesTree::writePageTree() {
    if (pages.empty())
        throw " PdfPagesTree::writePageTree ::: doc has no pages";
    const int64_t total = static_cast<int64_t>(pages.size());
    const size_t kids = static_cast<size_t>(maxKids);
    // Pages listed without a parent (appendRef) may leave the lowest level short of nodes.
    while (parents.size() * kids < pages.size())
        parents.push_back(reserve());

    std::vector<int32_t> children = pages;
    std::vector<int32_t> nodes = parents;
    int64_t span = 1;
    for (;;) {
        // The pages under one full node of this level: 10, then 100, then 1000 in a balanced tree.
        span *= maxKids;
        // A remainder of 0 means that the last node is full: 20 children give it 10, 23 give it 3.
        const size_t lastKids = children.size() % kids == 0 ? kids : children.size() % kids;
        std::vector<int32_t> next;
        const bool single = nodes.size() == 1;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const bool last = i + 1 == nodes.size();
            const size_t kidCount = last ? lastKids : kids;
            // /Count is the number of pages below the node, not of its direct kids. For 23 pages
            // the lowest nodes get 10, 10 and 3; one level up, span is 100 and the single node
            // gets 23 with three kids.
            const int64_t count = !last ? span : (total % span == 0 ? span : total % span);
            auto node = std::make_unique<PdfFrame>(PdfNames::Pages);
            node->set(PdfNames::Count, std::make_unique<PdfNumber>(static_cast<int32_t>(count)));
            auto kidArray = std::make_unique<PdfArr>();
            for (size_t k = i * kids; k < i * kids + kidCount && k < children.size(); ++k)
                kidArray->add(ref(children[k]));
            node->set(PdfNames::Kids, std::move(kidArray));
            if (single) {
                root = ref(nodes[i]);
                engine->setPagesRoot(std::move(node), *root);
                return *root;
            }
            // One parent is reserved for each group of kids nodes, before the first of the group
            // needs it for /Parent.
            if (i % kids == 0)
                next.push_back(reserve());
            node->set(PdfNames::Parent, ref(next[i / kids]));
            engine->setObject(std::move(node), ref(nodes[i]).get());
        }
        // This level's nodes become the kids of the next. Their number shrinks at each pass until
        // a single node is left, which becomes the root and ends the loop.
        children = std::move(nodes);
        nodes = std::move(next);
    }
}

void PdfPagesTree::setLinearMode(const PdfEngineRef* rootRef) {
    if (parents.size() > 1)
        throw "PdfPagesTree::setLinearMode ::: linear page mode should be called with a single "
              "parent";
    if (rootRef != nullptr) {
        // The pages inserted so far name their node as their /Parent.
        if (!pages.empty() && !parents.empty() && parents.front() != rootRef->getObjectNumber())
            throw "PdfPagesTree::setLinearMode ::: the pages inserted so far have another "
                  "parent";
        root = ref(rootRef->getObjectNumber());
        // Pages inserted from here on find this node already in place, so reserveParent adds no
        // other until linearKids pages are listed.
        parents.assign(1, rootRef->getObjectNumber());
    }
    maxKids = linearKids;
}

int32_t PdfPagesTree::reorderPages(const std::vector<int32_t>& order) {
    const int32_t count = static_cast<int32_t>(pages.size());
    if (order.empty())
        return count;
    // Pages already carry the /Parent they were given, and moving one to another node's range
    // would make that entry wrong.
    if (parents.size() > 1)
        throw "PdfPagesTree::reorderPages ::: reordering requires a single parent in tree";
    if (order.size() != pages.size())
        throw "PdfPagesTree::reorderPages ::: reordering requires an array with the same size "
              "as the number of pages";
    // One slot more than there are pages, as positions count from 1. Equal size, range and no
    // repetition together make order a full permutation.
    std::vector<bool> seen(pages.size() + 1, false);
    for (int32_t n : order) {
        if (n < 1 || n > count)
            throw "PdfPagesTree::reorderPages ::: reordering requires pages between 1 and max";
        if (seen[static_cast<size_t>(n)])
            throw "PdfPagesTree::reorderPages ::: reordering requires no page repetition";
        seen[static_cast<size_t>(n)] = true;
    }
    std::vector<int32_t> reordered;
    reordered.reserve(pages.size());
    // With pages 7, 9, 12 and order 3, 1, 2 the result is 12, 7, 9. The list is replaced after all
    // checks, so a refused order leaves it unchanged.
    for (int32_t n : order)
        reordered.push_back(pages[static_cast<size_t>(n - 1)]);
    pages = std::move(reordered);
    return count;
}
