// The structure tree root and the hand-over of the whole tree to the document. The tree is
// walked with a stack of its own, so a deep nesting of elements cannot exhaust the call stack.
#include "pdf/metadata/PdfStructTreeRoot.h"

#include "pdf/metadata/NumberTree.h"
#include "pdf/metadata/PdfStructElem.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfObjectTable.h"

#include <utility>
#include <vector>

PdfStructTreeRoot::PdfStructTreeRoot(PdfObjectTable* e)
    : PdfFrame(PdfNames::StructTreeRoot), engine(e), made(e) {
    if (e == nullptr)
        throw "PdfStructTreeRoot::PdfStructTreeRoot ::: no document";
    reference = e->newReference();
}

PdfStructTreeRoot::~PdfStructTreeRoot() = default;

void PdfStructTreeRoot::mapRole(const PdfIdentifier& name, std::unique_ptr<PdfElem> value) {
    auto* roles = dynamic_cast<PdfFrame*>(get(PdfNames::RoleMap));
    if (roles == nullptr) {
        set(PdfNames::RoleMap, std::make_unique<PdfFrame>());
        roles = static_cast<PdfFrame*>(get(PdfNames::RoleMap));
    }
    roles->set(name, std::move(value));
}

bool PdfStructTreeRoot::addParentTreeEntry(int32_t key, const PdfEngineRef& ref) {
    std::unique_ptr<PdfArr>& refs = parentTree[key];
    if (refs == nullptr)
        refs = std::make_unique<PdfArr>();
    refs->add(ref.clone());
    return true;
}

std::unique_ptr<PdfEngineRef> PdfStructTreeRoot::finish(std::unique_ptr<PdfStructTreeRoot> root) {
    if (root == nullptr)
        throw "PdfStructTreeRoot::finish ::: no structure tree";
    PdfObjectTable& engine = *root->engine;
    // Its numbers, reserved in an earlier document of the engine, hold other objects now.
    if (!root->isOfCurrentDocument())
        throw "PdfStructTreeRoot::finish ::: the structure tree belongs to another document";

    std::map<int32_t, std::unique_ptr<PdfElem>> arrays;
    for (auto& [key, refs] : root->parentTree)
        arrays[key] = engine.addObject(std::move(refs));
    root->parentTree.clear();
    if (std::unique_ptr<PdfFrame> top = writeNumberTree(std::move(arrays), engine))
        root->set(PdfNames::ParentTree, engine.addObject(std::move(top)));

    auto result = std::make_unique<PdfEngineRef>(*root->reference);
    // Each element is taken out of its parent's /K array, where its reference replaces it,
    // and stored under its reserved number once its own kids are references too.
    struct Pending {
        PdfFrame* dict;
        std::unique_ptr<PdfElem> owned;
        int32_t number;
    };
    std::vector<Pending> pending;
    const int32_t rootNumber = root->reference->getObjectNumber();
    pending.push_back({root.get(), std::move(root), rootNumber});
    while (!pending.empty()) {
        Pending p = std::move(pending.back());
        pending.pop_back();
        if (auto* kids = dynamic_cast<PdfArr*>(p.dict->get(PdfNames::K))) {
            for (size_t i = 0; i < kids->size(); ++i) {
                auto* element = dynamic_cast<PdfStructElem*>(kids->at(i));
                if (element == nullptr)
                    continue;
                const PdfEngineRef& ref = element->getReference();
                std::unique_ptr<PdfElem> owned = kids->replace(i, ref.clone());
                pending.push_back({element, std::move(owned), ref.getObjectNumber()});
            }
        }
        PdfEngineRef ref(&engine, p.number, 0);
        engine.setObject(std::move(p.owned), &ref);
    }
    return result;
}
