// The root of a tagged document's logical structure: its structure elements (PdfStructElem)
// hang below it in /K arrays, its /RoleMap maps structure types to standard ones, and its
// parent tree, written as a number tree, leads from each page's marked content back to the
// elements.
//
// Order of use: make the root; make the elements top-down, each after its parent; mark their
// contents; map roles at any time; then hand the root to finish() once, before the document
// is ended, and put the reference it returns in the catalog's /StructTreeRoot (with /MarkInfo
// << /Marked true >> for a tagged document).
#pragma once

#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfObjectTable.h"

#include <cstdint>
#include <map>
#include <memory>

class PdfStructTreeRoot : public PdfFrame {
public:
    // An empty root whose object number is reserved in the engine at once.
    explicit PdfStructTreeRoot(PdfObjectTable* engine);
    ~PdfStructTreeRoot() override;

    // Stores name = value in /RoleMap, made when missing; a value mapped before goes.
    void mapRole(const PdfIdentifier& name, std::unique_ptr<PdfElem> value);
    // Appends a copy of ref to the parent-tree array of the key, made when the key is new;
    // returns true.
    bool addParentTreeEntry(int32_t key, const PdfEngineRef& ref);

    // Stores the parent-tree arrays and the number tree over them (/ParentTree), turns every
    // /K array of elements into references and hands the elements and the root to the
    // engine, which owns them from then on (pointers to them stay valid until the document
    // writes them). Returns a copy of the root's reference, for the catalog.
    static std::unique_ptr<PdfEngineRef> finish(std::unique_ptr<PdfStructTreeRoot> root);

    const PdfEngineRef& getReference() const { return *reference; }
    PdfObjectTable* getEngine() const { return engine; }
    // Made for the document the engine is making now: its numbers are of that document.
    bool isOfCurrentDocument() const { return made.isOf(engine); }

private:
    // For each parent-tree key, the references registered under it in the order of the calls.
    std::map<int32_t, std::unique_ptr<PdfArr>> parentTree;
    std::unique_ptr<PdfEngineRef> reference;
    PdfObjectTable* engine;
    PdfDocumentBond made;
};
