// A balanced page tree: pages are inserted in order, each lowest /Pages node takes maxKids
// of them (10), and writePageTree builds the nodes above level by level at the end, so every
// page can be written and freed as soon as it is made; only the references stay. In linear
// mode every page hangs under one node. The root becomes the document's pages root.
#pragma once

#include "pdf/objects/PdfEngineRef.h"

#include <cstdint>
#include <memory>
#include <vector>

class PdfEngine;
class PdfFrame;

class PdfPagesTree {
public:
    static constexpr int32_t balancedKids = 10;
    static constexpr int32_t linearKids = 10000000;

    explicit PdfPagesTree(PdfEngine& engine);

    // Sets the page's /Parent and stores it under the reference of the engine's current page
    // number, which the caller moves on between two calls.
    void Ins(std::unique_ptr<PdfFrame> page);
    // Lists a page stored by the caller; returns the reference of its parent, which the
    // caller puts in the page's /Parent.
    std::unique_ptr<PdfEngineRef> InsRef(std::unique_ptr<PdfEngineRef> ref);
    // Lists a page without choosing a parent: for a page whose /Parent the caller sets to the
    // node that will hold it (the root in linear mode).
    void appendRef(std::unique_ptr<PdfEngineRef> ref);

    // Stores every /Pages node and makes the root the document's pages root, linked from the
    // catalog; returns the root's reference. Throws for a tree of no page.
    const PdfEngineRef& writePageTree();
    // The root, or null before writePageTree or setLinearMode gave one.
    const PdfEngineRef* getRoot() const { return root.get(); }
    // Hangs every page under one node: rootRef when given (the document's pages root, for
    // one), else the node of the pages inserted so far. Throws when they have several.
    void setLinearMode(const PdfEngineRef* rootRef);
    // Position i receives the page that stood at position order[i] (from 1); an empty order
    // changes nothing. Returns the number of pages. Needs a tree of one node.
    int32_t reorderPages(const std::vector<int32_t>& order);

    size_t getPageCount() const { return pages.size(); }
    int32_t getMaxKids() const { return maxKids; }

private:
    // Reserves the next lowest node when the pages so far fill the last one.
    void reserveParent();
    std::unique_ptr<PdfEngineRef> ref(int32_t number) const;
    int32_t reserve();

    // Object numbers: a reference of the document's table is its number (generation 0).
    std::vector<int32_t> pages;
    std::vector<int32_t> parents;
    int32_t maxKids = balancedKids;
    PdfEngine* engine;
    std::unique_ptr<PdfEngineRef> root;
};
