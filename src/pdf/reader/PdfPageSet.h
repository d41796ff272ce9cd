// The page list of a document read from a file: the page tree flattened into the references
// of its pages, in document order (a dictionary typed /Page is a page, /Kids or not, as
// other readers take it). Walking the tree types its nodes (/Pages, /Page), gives
// each page the attributes it inherits from its ancestors (/Resources, /MediaBox, /CropBox,
// /Rotate; a US Letter /MediaBox when none is found; a large value is first moved into an
// object of its own, which the node and its pages then refer to) and corrects the /Count of
// every inner node. The tree comes from outside data: a node reached twice (a cycle), a tree
// deeper than maxDepth, a kid that is not a reference to a dictionary or is typed as something
// else than a page or a node (the catalog, a font), or /Kids that is not an array fails with a
// message text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class PdfElem;
class PdfEngineRef;
class PdfFrame;
class PdfObjectTable;

class PdfPageSet {
public:
    // Levels of the page tree below the pages root, at most.
    static constexpr int32_t maxDepth = 256;

    // The page list of the catalog's /Pages in the document's object table, loaded at once
    // (throws as load does). Neither is owned.
    PdfPageSet(PdfObjectTable* document, PdfFrame* catalog);
    ~PdfPageSet();
    PdfPageSet(const PdfPageSet&) = delete;
    PdfPageSet& operator=(const PdfPageSet&) = delete;

    // Walks the tree from the catalog's /Pages when the flat list is empty.
    void load();
    // Empties the flat list and loads again.
    void reload();
    int32_t getPageCount() const;
    // The reference of page n (from 1), owned by the caller, or null when there is none.
    std::unique_ptr<PdfEngineRef> getPageOrigRef(int32_t n);
    // The dictionary of page n, or null.
    PdfFrame* getPage(int32_t n);
    // Puts the page's reference (owned by a /Kids array) at page n, from 1; at the end when n
    // is past the last page.
    void insertPage(int32_t n, PdfEngineRef* ref);
    // Walks the subtree of a page-tree value (a reference or a dictionary).
    void iteratePages(PdfElem* node);
    // The reference (owned by its /Kids array) of the page at the 0-based index, found
    // through the /Count values of the tree; null when no kid reaches it.
    PdfEngineRef* findPage(int32_t index);

private:
    void iteratePages(PdfElem* node, int32_t depth);
    // The catalog's /Pages, or null.
    PdfFrame* pagesRoot() const;

    PdfObjectTable* document;
    PdfFrame* catalog;
    // Page indexes known without the flat list, to object numbers.
    std::map<int32_t, int32_t> pageNumbers;
    // The flat list; the references belong to the /Kids arrays.
    std::vector<PdfEngineRef*> pages;
    // The attributes that the pages below each inner node of the walk inherit.
    std::vector<std::unique_ptr<PdfFrame>> attributeStack;
    // Inner nodes met during the walk, by object number.
    std::set<int32_t> nodesSeen;
    int32_t insertedCount = 0;
};
