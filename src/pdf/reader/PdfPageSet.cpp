#include "pdf/reader/PdfPageSet.h"

#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfObjectTable.h"

namespace {

// The attributes a page inherits from the inner nodes above it.
const PdfIdentifier* const inheritedKeys[] = {&PdfNames::Resources, &PdfNames::MediaBox,
                                              &PdfNames::CropBox, &PdfNames::Rotate};

// The most values a page copies of a direct value it inherits. A larger one is shared through
// an object of its own: copied into every page, one large /Resources over many pages would
// take memory and output without bound.
constexpr size_t maxCopiedValues = 32;

bool present(const PdfElem* value) {
    return value != nullptr && !value->isNull();
}

// The values in a direct value, itself included (a reference is one), counted up to limit + 1.
size_t valuesIn(const PdfElem& value, size_t limit) {
    size_t n = 1;
    if (value.isArray()) {
        const auto& arr = static_cast<const PdfArr&>(value);
        for (size_t i = 0; i < arr.size() && n <= limit; ++i)
            if (const PdfElem* element = arr.at(i))
                n += valuesIn(*element, limit - n);
    } else if (value.isDict()) {
        for (const auto& entry : static_cast<const PdfFrame&>(value).entries()) {
            if (n > limit)
                break;
            if (entry.second != nullptr)
                n += valuesIn(*entry.second, limit - n);
        }
    }
    return n;
}

// The dictionary a page-tree value stands for (not a stream), or null.
PdfFrame* dictionaryOf(PdfElem* value) {
    PdfElem* object = PdfObjectTable::resolve(value);
    return object != nullptr && object->isDict() ? static_cast<PdfFrame*>(object) : nullptr;
}

PdfArr* arrayOf(PdfElem* value) {
    PdfElem* object = PdfObjectTable::resolve(value);
    return object != nullptr && object->isArray() ? static_cast<PdfArr*>(object) : nullptr;
}

} // namespace

PdfPageSet::PdfPageSet(PdfObjectTable* d, PdfFrame* c) : document(d), catalog(c) {
    load();
}

PdfFrame* PdfPageSet::pagesRoot() const {
    return catalog != nullptr ? dictionaryOf(catalog->get(PdfNames::Pages)) : nullptr;
}

PdfPageSet::~PdfPageSet() = default;

void PdfPageSet::load() {
    if (!pages.empty())
        return;
    pageNumbers.clear();
    attributeStack.clear();
    nodesSeen.clear();
    if (catalog == nullptr)
        throw "PdfPageSet::load ::: the document has no catalog";
    iteratePages(catalog->get(PdfNames::Pages), 0);
    attributeStack.clear();
    if (PdfFrame* root = pagesRoot())
        root->set(PdfNames::Count, std::make_unique<PdfNumber>(static_cast<int32_t>(pages.size())));
}

void PdfPageSet::reload() {
    pages.clear();
    load();
}

int32_t PdfPageSet::getPageCount() const {
    return pages.empty() ? insertedCount : static_cast<int32_t>(pages.size());
}

void PdfPageSet::iteratePages(PdfElem* node) {
    iteratePages(node, 0);
}

void PdfPageSet::iteratePages(PdfElem* node, int32_t depth) {
    if (depth > maxDepth)
        throw "PdfPageSet::iteratePages ::: the page tree is too deep";
    PdfFrame* dict = dictionaryOf(node);
    if (dict == nullptr)
        throw "PdfPageSet::iteratePages ::: a node of the page tree is not a dictionary";
    // Something else that a damaged tree names (the catalog, a font) would be typed and given a
    // box below: the new file would lose it.
    const PdfElem* type = dict->get(PdfNames::Type);
    if (dict == catalog ||
        (type != nullptr && type->isName() && type->getText() != PdfNames::Page.getText() &&
         type->getText() != PdfNames::Pages.getText()))
        throw "PdfPageSet::iteratePages ::: a node of the page tree is no page";
    auto* ref = dynamic_cast<PdfEngineRef*>(node);
    PdfElem* kidsValue = dict->get(PdfNames::Kids);
    // Typed a page, it is one whatever else it holds, as other readers take it: walked as a
    // node, a page that carries an empty /Kids would be lost from the new file.
    const bool typedPage =
        type != nullptr && type->isName() && type->getText() == PdfNames::Page.getText();

    if (!present(kidsValue) || typedPage) {
        // A page: it keeps what it has and takes the rest from its ancestors.
        if (ref == nullptr)
            throw "PdfPageSet::iteratePages ::: a page is not an indirect object";
        dict->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::Page));
        if (!attributeStack.empty()) {
            for (const PdfIdentifier* key : inheritedKeys) {
                const PdfElem* inherited = attributeStack.back()->get(*key);
                if (inherited != nullptr && !present(dict->get(*key)))
                    dict->set(*key, inherited->clone());
            }
        }
        if (!present(dict->get(PdfNames::MediaBox)))
            dict->set(PdfNames::MediaBox,
                      std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, 612, 792}));
        pages.push_back(ref);
        return;
    }

    PdfArr* kids = arrayOf(kidsValue);
    if (kids == nullptr)
        throw "PdfPageSet::iteratePages ::: /Kids is not an array";
    // Also ends cycles, and walks that would visit a shared subtree over and over.
    if (ref != nullptr && !nodesSeen.insert(ref->getObjectNumber()).second)
        throw "PdfPageSet::iteratePages ::: a node of the page tree is reached twice";
    dict->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::Pages));

    auto record = attributeStack.empty() ? std::make_unique<PdfFrame>()
                                         : std::make_unique<PdfFrame>(*attributeStack.back());
    for (const PdfIdentifier* key : inheritedKeys) {
        if (!present(dict->get(*key)))
            continue;
        if (valuesIn(*dict->get(*key), maxCopiedValues) > maxCopiedValues) {
            std::unique_ptr<PdfEngineRef> shared = document->newReference();
            document->setObject(dict->remove(*key), shared.get());
            dict->set(*key, std::move(shared));
        }
        record->set(*key, dict->get(*key)->clone());
    }
    attributeStack.push_back(std::move(record));
    const size_t before = pages.size();
    for (size_t i = 0; i < kids->size(); ++i) {
        PdfElem* kid = kids->at(i);
        if (dynamic_cast<PdfEngineRef*>(kid) == nullptr)
            throw "PdfPageSet::iteratePages ::: a kid is not an indirect reference";
        iteratePages(kid, depth + 1);
    }
    attributeStack.pop_back();
    dict->set(PdfNames::Count,
              std::make_unique<PdfNumber>(static_cast<int32_t>(pages.size() - before)));
}

PdfEngineRef* PdfPageSet::findPage(int32_t index) {
    PdfFrame* node = pagesRoot();
    int64_t base = 0;
    for (int32_t depth = 0; node != nullptr && depth <= maxDepth; ++depth) {
        PdfArr* kids = arrayOf(node->get(PdfNames::Kids));
        if (kids == nullptr)
            return nullptr;
        PdfFrame* next = nullptr;
        for (size_t i = 0; i < kids->size() && next == nullptr; ++i) {
            PdfElem* kid = kids->at(i);
            PdfFrame* kidDict = dictionaryOf(kid);
            const auto* count = kidDict != nullptr
                                    ? dynamic_cast<const PdfNumber*>(
                                          PdfObjectTable::resolve(kidDict->get(PdfNames::Count)))
                                    : nullptr;
            const int64_t size = count != nullptr ? count->intValue() : 1;
            if (index - base < size) {
                if (count == nullptr)
                    return dynamic_cast<PdfEngineRef*>(kid);
                next = kidDict;
            } else {
                base += size;
            }
        }
        node = next;
    }
    return nullptr;
}

std::unique_ptr<PdfEngineRef> PdfPageSet::getPageOrigRef(int32_t n) {
    try {
        const int64_t i = static_cast<int64_t>(n) - 1;
        if (i < 0 || i >= getPageCount())
            return nullptr;
        if (!pages.empty()) {
            const PdfEngineRef* ref = pages[static_cast<size_t>(i)];
            return std::make_unique<PdfEngineRef>(document, ref->getObjectNumber(), 0);
        }
        const int32_t index = static_cast<int32_t>(i);
        auto known = pageNumbers.find(index);
        if (known != pageNumbers.end())
            return std::make_unique<PdfEngineRef>(document, known->second, 0);
        PdfEngineRef* found = findPage(index);
        if (found == nullptr)
            return nullptr;
        pageNumbers[index] = found->getObjectNumber();
        return std::make_unique<PdfEngineRef>(document, found->getObjectNumber(), 0);
    } catch (...) {
        throw "PdfPageSet::getPageOrigRef :::";
    }
}

PdfFrame* PdfPageSet::getPage(int32_t n) {
    std::unique_ptr<PdfEngineRef> ref = getPageOrigRef(n);
    return dictionaryOf(ref.get());
}

void PdfPageSet::insertPage(int32_t n, PdfEngineRef* ref) {
    const int64_t i = static_cast<int64_t>(n) - 1;
    if (!pages.empty()) {
        if (i >= 0 && i < static_cast<int64_t>(pages.size()))
            pages.insert(pages.begin() + i, ref);
        else
            pages.push_back(ref);
        return;
    }
    const int32_t count = getPageCount();
    ++insertedCount;
    const int32_t number = ref != nullptr ? ref->getObjectNumber() : 0;
    if (i >= 0 && i < count) {
        // Every remembered index from i on moves up by one.
        std::map<int32_t, int32_t> moved;
        for (const auto& [index, object] : pageNumbers)
            moved[index >= i ? index + 1 : index] = object;
        pageNumbers.swap(moved);
        pageNumbers[static_cast<int32_t>(i)] = number;
    } else {
        pageNumbers[count] = number;
    }
}
