// A structure element of a tagged document: /S its structure type, /P its parent (an
// element or the root), /K either the array of its child elements or the marked-content
// identifier of the content it stands for, never both. An element lives in its parent's /K
// array until PdfStructTreeRoot::finish hands it to the document.
#pragma once

#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"

#include <cstdint>
#include <memory>

class PdfStructTreeRoot;

class PdfStructElem : public PdfFrame {
public:
    // A new element of the type (a name, taken over) as the last child of the parent element
    // or of the root, with its object number reserved. The parent owns it; the pointer stays
    // valid until the document writes it after PdfStructTreeRoot::finish. Throws when the
    // parent holds a marked-content identifier instead of children.
    static PdfStructElem* create(PdfStructElem& parent, std::unique_ptr<PdfIdentifier> type);
    static PdfStructElem* create(PdfStructTreeRoot& root, std::unique_ptr<PdfIdentifier> type);
    ~PdfStructElem() override;

    // With mcid 0 or more, /K becomes mcid (throws when the element has children); in every
    // case the element is registered under key in the root's parent tree, after the elements
    // registered there before. Returns true.
    bool setMarkedContent(int32_t key, int32_t mcid);

    const PdfEngineRef& getReference() const { return *reference; }
    // The parent element; null when the parent is the root.
    PdfStructElem* getParent() const { return parent; }

private:
    PdfStructElem(PdfStructTreeRoot& root, PdfStructElem* parent,
                  std::unique_ptr<PdfIdentifier> type);
    // Makes the element and appends it to the /K array of parentDict.
    static PdfStructElem* init(PdfFrame& parentDict, PdfStructTreeRoot& root, PdfStructElem* parent,
                               std::unique_ptr<PdfIdentifier> type);

    PdfStructElem* parent;
    PdfStructTreeRoot* root;
    std::unique_ptr<PdfEngineRef> reference;
};
