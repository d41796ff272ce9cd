// The simple fonts that the pages of a document use: each page's /Resources /Font, and the
// resources of the form XObjects placed on it, nested to a bounded depth. The pages are
// found by walking the page tree from the catalog. Every indirect object is looked at once,
// so a form or a page tree that refers to itself ends the walk instead of repeating it.
#include "pdf/font/PdfBaseFont.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfRef.h"

#include <set>

namespace {

// Resources nested deeper than this below the start of the walk are not read.
constexpr int32_t maxResourceDepth = 50;
// Page-tree levels read at most.
constexpr int32_t maxTreeDepth = 64;

const PdfFrame* asDict(const PdfElem* value) {
    return dynamic_cast<const PdfFrame*>(PdfEngine::getPdfObject(value));
}

class FontCollector {
public:
    std::map<std::string, std::unique_ptr<PdfRef>> fonts;

    // The resources of a page or form, at the depth of its caller.
    void collectPageFonts(const PdfFrame& dict, int32_t depth) {
        ++depth;
        if (depth > maxResourceDepth)
            return;
        const PdfFrame* resources = asDict(dict.get(PdfNames::Resources));
        if (resources == nullptr)
            return;
        if (const PdfFrame* fontDict = asDict(resources->get(PdfNames::Font))) {
            for (const auto& [name, value] : fontDict->entries()) {
                const auto* ref = dynamic_cast<const PdfRef*>(value.get());
                if (ref != nullptr && visitedFonts.count(ref->getObjectNumber()) == 0)
                    addDocumentFont(*ref);
            }
        }
        if (const PdfFrame* xobjects = asDict(resources->get(PdfNames::XObject))) {
            for (const auto& [name, value] : xobjects->entries()) {
                if (!firstVisit(value.get()))
                    continue;
                if (const PdfFrame* form = asDict(value.get()))
                    collectPageFonts(*form, depth);
            }
        }
    }

    // Leaf pages in document order, for the page tree below node.
    void collectPages(const PdfFrame& node, int32_t depth, std::vector<const PdfFrame*>& pages) {
        if (depth > maxTreeDepth)
            return;
        const auto* kids =
            dynamic_cast<const PdfArr*>(PdfEngine::getPdfObject(node.get(PdfNames::Kids)));
        if (kids == nullptr) {
            pages.push_back(&node);
            return;
        }
        for (size_t i = 0; i < kids->size(); ++i) {
            const PdfElem* kid = kids->at(i);
            if (!firstVisit(kid))
                continue;
            if (const PdfFrame* dict = asDict(kid))
                collectPages(*dict, depth + 1, pages);
        }
    }

private:
    void addDocumentFont(const PdfRef& ref) {
        const PdfFrame* font = asDict(&ref);
        if (font == nullptr)
            return;
        const PdfElem* subtype = PdfEngine::getPdfObject(font->get(PdfNames::Subtype));
        if (subtype == nullptr || !subtype->isName() ||
            (subtype->getText() != PdfNames::Type1.getText() &&
             subtype->getText() != PdfNames::TrueType.getText()))
            return;
        const PdfElem* baseFont = PdfEngine::getPdfObject(font->get(PdfNames::BaseFont));
        if (baseFont == nullptr || !baseFont->isName())
            return;
        std::unique_ptr<PdfElem> copy = ref.clone();
        fonts[PdfIdentifier::decodeName(baseFont->getText())].reset(
            static_cast<PdfRef*>(copy.release()));
        visitedFonts.insert(ref.getObjectNumber());
    }

    // Direct values cannot form a loop; an indirect object is read the first time only.
    bool firstVisit(const PdfElem* value) {
        const auto* ref = dynamic_cast<const PdfRef*>(value);
        return ref == nullptr || visitedObjects.insert(ref->getObjectNumber()).second;
    }

    std::set<int32_t> visitedFonts;
    std::set<int32_t> visitedObjects;
};

} // namespace

std::map<std::string, std::unique_ptr<PdfRef>> PdfBaseFont::getDocumentFonts(PdfEngine& document,
                                                                             int32_t page) {
    FontCollector collector;
    const PdfFrame* root = nullptr;
    if (const PdfFrame* trailer = document.getTrailer()) {
        if (const PdfFrame* catalog = asDict(trailer->get(PdfNames::Root)))
            root = asDict(catalog->get(PdfNames::Pages));
    }
    if (root == nullptr)
        root = document.getPagesRoot();
    if (root == nullptr)
        return std::move(collector.fonts);
    std::vector<const PdfFrame*> pages;
    collector.collectPages(*root, 1, pages);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (page == 0 || static_cast<size_t>(page) == i + 1)
            collector.collectPageFonts(*pages[i], 1);
    }
    return std::move(collector.fonts);
}
