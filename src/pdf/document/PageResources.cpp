/*
 * Collects the fonts, XObjects, colour spaces and other resources that a content stream names,
 * then hands them over as one dictionary. An add method first has registry confirm that its
 * dictionary is still held, then settles the name through getUniqueName, stores the entry and
 * returns the name to be used in the stream. Names to avoid have to be reserved before the first
 * add, because reserving is what switches renaming on. createResources moves the dictionaries out
 * and leaves null members behind, so adding afterwards throws.
 */
#include "pdf/document/PageResources.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfLiteral.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfRef.h"
#include "util/NumberText.h"

#include <limits>

PageResources::PageResources()
    : font(std::make_unique<PdfFrame>()), xObject(std::make_unique<PdfFrame>()),
      colorSpace(std::make_unique<PdfFrame>()), pattern(std::make_unique<PdfFrame>()),
      shading(std::make_unique<PdfFrame>()), extGState(std::make_unique<PdfFrame>()),
      properties(std::make_unique<PdfFrame>()) {}

PageResources::~PageResources() = default;

// A single reserved name turns renaming on for every request, clashing or not, and renamings makes
// the answer repeatable. With only Xi0 reserved, a first request for F1 skips Xi0, returns Xi1 and
// leaves the counter at 2; asking for F1 again returns Xi1. The map is shared by all resource
// kinds, so a font and a pattern both called F1 get the same new name, but in separate
// dictionaries.
PdfIdentifier PageResources::getUniqueName(const PdfIdentifier& name) {
    if (reservedNames.empty())
        return name;
    auto it = renamings.find(name);
    if (it != renamings.end())
        return it->second;
    for (;;) {
        // Stops before the increment below could overflow the signed counter.
        if (nameCounter == std::numeric_limits<int32_t>::max())
            throw "PageResources::getUniqueName ::: no resource name left";
        PdfIdentifier candidate("Xi" + intToString(nameCounter++), true);
        if (reservedNames.count(candidate) == 0)
            return renamings.emplace(name, candidate).first->second;
    }
}

PdfIdentifier PageResources::addReference(PdfFrame& dict, const PdfIdentifier& name,
                                          const PdfRef& ref) {
    PdfIdentifier used = getUniqueName(name);
    // A fresh reference is built from the object number, so the dictionary does not depend on how
    // long the caller's ref lives.
    dict.set(used, std::make_unique<PdfRef>(ref.getObjectNumber(), 0));
    return used;
}

PdfIdentifier PageResources::addValue(PdfFrame& dict, const PdfIdentifier& name,
                                      std::unique_ptr<PdfElem> value) {
    PdfIdentifier used = getUniqueName(name);
    dict.set(used, std::move(value));
    return used;
}

namespace {

// Runs before a name is drawn, so a refused add uses up no number.
PdfFrame& registry(const std::unique_ptr<PdfFrame>& dict) {
    if (dict == nullptr)
        throw "PageResources::add ::: resources were handed over already";
    return *dict;
}

} // namespace

PdfIdentifier PageResources::addFont(const PdfIdentifier& name, const PdfRef& ref) {
    PdfFrame& dict = registry(font);
    PdfIdentifier used = getUniqueName(name);
    if (dict.get(used) == nullptr)
        dict.set(used, std::make_unique<PdfRef>(ref.getObjectNumber(), 0));
    return used;
}

PdfIdentifier PageResources::addXObject(const PdfIdentifier& name, const PdfRef& ref) {
    return addReference(registry(xObject), name, ref);
}

PdfIdentifier PageResources::addColorSpace(const PdfIdentifier& name,
                                           std::unique_ptr<PdfElem> value) {
    return addValue(registry(colorSpace), name, std::move(value));
}

PdfIdentifier PageResources::addPattern(const PdfIdentifier& name, const PdfRef& ref) {
    return addReference(registry(pattern), name, ref);
}

PdfIdentifier PageResources::addShading(const PdfIdentifier& name, std::unique_ptr<PdfElem> value) {
    return addValue(registry(shading), name, std::move(value));
}

PdfIdentifier PageResources::addExtGState(const PdfIdentifier& name, const PdfRef& ref) {
    return addReference(registry(extGState), name, ref);
}

void PageResources::setDefaultColorspace(const PdfIdentifier& name,
                                         std::unique_ptr<PdfElem> value) {
    PdfFrame& dict = registry(colorSpace);
    if (value == nullptr || value->isNull())
        dict.remove(name);
    else
        dict.set(name, std::move(value));
}

std::unique_ptr<PdfResources> PageResources::createResources() {
    auto res = std::make_unique<PdfResources>();
    // Merged first, so that the registry's own entries come on top: /ProcSet is set over it, and
    // the dictionaries are joined to those already there.
    if (existingResources != nullptr)
        res->merge(*existingResources);
    res->set(PdfNames::ProcSet2,
             std::make_unique<PdfLiteral>("[/PDF /Text /ImageB /ImageC /ImageI]"));
    // The pairs hold references to the members, so the move in the loop empties the member itself,
    // and that null is what registry tests for.
    std::pair<const PdfIdentifier&, std::unique_ptr<PdfFrame>&> parts[] = {
        {PdfNames::Font, font},
        {PdfNames::XObject, xObject},
        {PdfNames::ColorSpace, colorSpace},
        {PdfNames::Pattern, pattern},
        {PdfNames::Shading, shading},
        {PdfNames::ExtGState, extGState},
        {PdfNames::Properties, properties},
    };
    for (auto& [key, dict] : parts) {
        if (dict != nullptr)
            putOrMerge(*res, key, std::move(dict));
    }
    return res;
}

void PageResources::putOrMerge(PdfFrame& resources, const PdfIdentifier& key,
                               std::unique_ptr<PdfFrame> dict) {
    if (dict == nullptr)
        return;
    // The entry may be a reference, so it is resolved before its kind is tested; the merge then
    // goes into the dictionary it leads to. An entry of another kind is replaced.
    PdfElem* existing = PdfEngine::getPdfObject(resources.get(key));
    if (existing != nullptr && existing->isDict())
        static_cast<PdfFrame*>(existing)->merge(*dict);
    else
        resources.set(key, std::move(dict));
}
