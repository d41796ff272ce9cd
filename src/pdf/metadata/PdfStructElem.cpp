/*
 * Creates structure elements below a parent and ties them to marked content. Both create forms go
 * through init, which makes its checks first, then constructs the element and appends it to the
 * parent's /K array, which owns it. The constructor fills /S and /P and reserves the object number
 * from the root's engine. Later setMarkedContent may put a number in /K, after which the element
 * can take no children, and registers the element's reference with the root.
 */
#include "pdf/metadata/PdfStructElem.h"

#include "pdf/metadata/PdfStructTreeRoot.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfObjectTable.h"

PdfStructElem::PdfStructElem(PdfStructTreeRoot& r, PdfStructElem* p,
                             std::unique_ptr<PdfIdentifier> type)
    : parent(p), root(&r) {
    set(PdfNames::S, std::move(type));
    // The parent's number was reserved when it was made, so /P can refer to it before the parent
    // is stored in the engine.
    const PdfEngineRef& parentRef = p != nullptr ? p->getReference() : r.getReference();
    set(PdfNames::P, parentRef.clone());
    reference = r.getEngine()->newReference();
}

PdfStructElem::~PdfStructElem() = default;

PdfStructElem* PdfStructElem::init(PdfFrame& parentDict, PdfStructTreeRoot& root,
                                   PdfStructElem* parent, std::unique_ptr<PdfIdentifier> type) {
    if (type == nullptr)
        throw "PdfStructElem::init ::: no structure type";
    if (root.getEngine() == nullptr)
        throw "PdfStructElem::init ::: no document";
    if (!root.isOfCurrentDocument())
        throw "PdfStructElem::init ::: the structure tree belongs to another document";
    PdfElem* k = parentDict.get(PdfNames::K);
    // Checked before the number is reserved, so a refusal leaves no gap.
    if (k != nullptr && !k->isArray())
        throw "PdfStructElem::init ::: the parent has another function";
    std::unique_ptr<PdfStructElem> element(new PdfStructElem(root, parent, std::move(type)));
    auto* kids = static_cast<PdfArr*>(k);
    if (kids == nullptr) {
        parentDict.set(PdfNames::K, std::make_unique<PdfArr>());
        // The dictionary owns the new array now, so the pointer is fetched back from it.
        kids = static_cast<PdfArr*>(parentDict.get(PdfNames::K));
    }
    // Taken before the move, which leaves the unique_ptr empty.
    PdfStructElem* raw = element.get();
    kids->add(std::move(element));
    return raw;
}

PdfStructElem* PdfStructElem::create(PdfStructElem& parent, std::unique_ptr<PdfIdentifier> type) {
    return init(parent, *parent.root, &parent, std::move(type));
}

PdfStructElem* PdfStructElem::create(PdfStructTreeRoot& root, std::unique_ptr<PdfIdentifier> type) {
    return init(root, root, nullptr, std::move(type));
}

bool PdfStructElem::setMarkedContent(int32_t key, int32_t mcid) {
    // A negative mcid leaves /K alone and only registers the element; 0 is a valid identifier.
    if (mcid >= 0) {
        // Replacing the children would leave them unreachable from the tree.
        const PdfElem* k = get(PdfNames::K);
        if (k != nullptr && k->isArray())
            throw "PdfStructElem::setMarkedContent ::: the element has children";
        set(PdfNames::K, std::make_unique<PdfNumber>(mcid));
    }
    // Reached only when nothing was thrown above. Repeated calls with one key append the reference
    // again.
    return root->addParentTreeEntry(key, *reference);
}
