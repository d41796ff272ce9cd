// The document's registries of the resources that content streams name, so that each is made
// once per document under one resource name: fonts (F), tiling and shading patterns (P), spot
// and pattern colour spaces (CS), shadings (Sh), graphics-state parameters (GS) and forms (Fm).
// Every object a registry names is in the document by its end: colour spaces, shadings, shading
// patterns and graphics states are stored as they are registered, fonts are written by their
// records at the end, forms and tiling patterns by their builders when these go or when the
// document ends, whichever comes first.
#include "pdf/document/PdfEngine.h"

#include "pdf/document/PageResources.h"

#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/PdfShading.h"
#include "pdf/graphics/PdfShadingPattern.h"
#include "pdf/graphics/PdfTemplate.h"
#include "pdf/graphics/SpotColor.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "util/NumberText.h"

#include <exception>
#include <limits>

namespace {

// The name of prefix and counter; the counter goes up by one.
PdfIdentifier countedName(const char* prefix, int32_t& counter, const char* exhausted) {
    // The top value is refused before a name is made, because raising it would overflow the signed
    // counter. The text is thrown as a bare pointer, so callers must pass a string that outlives
    // the throw, such as a literal.
    if (counter == std::numeric_limits<int32_t>::max())
        throw exhausted;
    PdfIdentifier name(prefix + intToString(counter), true);
    // Raised only once the name exists, so a failure while building it uses up no number.
    ++counter;
    return name;
}

} // namespace

// Must run between documents, because every registry below holds names, references or addresses
// that belong to one document. Fonts, patterns, colour spaces and forms count from 0 again;
// shadings and graphics states take their number from the size of their registry, so clearing it
// restarts them at 1.
void PdfEngine::resetRegistries() {
    // Records of the document before name its objects: they are not written into this one,
    // but are kept for whoever still refers to them.
    for (std::unique_ptr<DocumentFont>& record : fontRecords)
        writtenFontRecords.push_back(std::move(record));
    fontRecords.clear();
    fontInfos.clear();
    fontCounter = 0;
    patternNames.clear();
    patternCounter = 0;
    // Keyed by the address of a spot entry in spotColorSpaces, so both must be emptied together. A
    // stale address could otherwise match a new entry allocated at the same place.
    spotPatternColorSpaces.clear();
    spotColorSpaces.clear();
    // A fixed set of slots indexed by colour kind, so each slot is emptied in place.
    for (std::unique_ptr<PdfColorSpaceDetails>& details : simplePatternColorSpaces)
        details.reset();
    colorSpaceCounter = 0;
    shadings.clear();
    shadingPatterns.clear();
    extGStates.clear();
    templateNames.clear();
    templateCounter = 0;
    // Forms of the document before are not stored into this one.
    releasePendingForms();
    // A failure kept from the document before would otherwise be thrown at the end of the next
    // one.
    formFailure = nullptr;
}

// Returns null for font type 4, which gets neither a record nor a name, so callers must be ready
// for it.
DocumentFont* PdfEngine::getFontInfo(DocumentFontSource& font) {
    if (font.getFontType() == 4)
        return nullptr;
    // The key is the address of the font object: two objects describing the same font get two
    // records and two names.
    auto found = fontInfos.find(&font);
    if (found != fontInfos.end())
        return found->second;
    if (fontCounter == std::numeric_limits<int32_t>::max())
        throw "PdfEngine::getFontInfo ::: no font name left";
    auto name = std::make_unique<PdfIdentifier>("F" + intToString(fontCounter), true);
    std::unique_ptr<DocumentFont> record = font.makeDocumentFont(std::move(name), newReference());
    DocumentFont* added = addFontRecord(std::move(record));
    // Raised after the record is added. If making the record throws while the counter is 3, F3 is
    // still free for the next font.
    ++fontCounter;
    fontInfos.emplace(&font, added);
    return added;
}

PdfGraphicsFontRecord* PdfEngine::getFontInfo(PdfGraphicsFont& font) {
    // A cast across the class hierarchy, which gives null when the font's class does not also
    // implement DocumentFontSource.
    auto* source = dynamic_cast<DocumentFontSource*>(&font);
    if (source == nullptr)
        throw "PdfEngine::getFontInfo ::: the font cannot be written into a document";
    return getFontInfo(*source);
}

// The result is owned by the registry, so callers must not delete it or keep it past
// resetRegistries.
PdfColorSpaceDetails* PdfEngine::getColorSpace(const PdfColorSpot* spot) {
    if (spot == nullptr)
        throw "PdfEngine::getColorSpace ::: no spot color space";
    auto found = spotColorSpaces.find(spot->getResourceKey());
    if (found != spotColorSpaces.end())
        return found->second.get();
    if (colorSpaceCounter == std::numeric_limits<int32_t>::max())
        throw "PdfEngine::getColorSpace ::: no color space name left";
    PdfIdentifier name("CS" + intToString(colorSpaceCounter), true);
    std::unique_ptr<PdfEngineRef> ref = newReference();
    auto details = std::make_unique<PdfColorSpaceDetails>(name, *ref, spot);
    // Stored before it enters the registry, so a failure here leaves no entry and the same number
    // is tried again next time.
    details->storeSpotObject(this);
    ++colorSpaceCounter;
    return spotColorSpaces.emplace(spot->getResourceKey(), std::move(details)).first->second.get();
}

// Draws on the same counter as registerShadingPattern, so tiling and shading patterns never share
// a P name within a document.
const PdfIdentifier& PdfEngine::getPatternName(const PdfResourceKey& pattern) {
    auto found = patternNames.find(pattern.getResourceKey());
    if (found != patternNames.end())
        return found->second;
    PdfIdentifier name =
        countedName("P", patternCounter, "PdfEngine::getPatternName ::: no pattern name left");
    return patternNames.emplace(pattern.getResourceKey(), std::move(name)).first->second;
}

// Shares its counter with getColorSpace, which keeps the names of spot and pattern colour spaces
// apart.
PdfIdentifier PdfEngine::newColorSpaceName() {
    return countedName("CS", colorSpaceCounter,
                       "PdfEngine::newColorSpaceName ::: no color space name left");
}

// Finds or makes the colour space of an uncoloured tiling pattern: an array of Pattern and the
// base space its colour is given in. There is one per device space and one per spot colour space,
// whatever the colour's values are.
PdfColorSpaceDetails* PdfEngine::addSimplePatternColorspace(const ColorOneRaw* color) {
    if (color == nullptr)
        throw "PdfEngine::addSimplePatternColorspace ::: no color";
    const int32_t kind = colorKindOf(*color);
    if (kind == colorKindTilingPattern || kind == colorKindShadingPattern)
        throw "PdfEngine::addSimplePatternColorspace ::: wrong uncolored tile pattern with "
              "another pattern or shading as color is prohibited";
    if (kind < colorKindRgb || kind > colorKindShadingPattern)
        throw "PdfEngine::addSimplePatternColorspace ::: wrong color type";
    try {
        // Points at the registry slot itself, so both branches below share the code that fills it.
        // The base is made only when the slot is empty.
        std::unique_ptr<PdfColorSpaceDetails>* cached = nullptr;
        std::unique_ptr<PdfElem> base;
        if (kind == colorKindSpot) {
            // May register the spot space first. With the counter at 0, a new spot colour takes
            // CS0 and its pattern space then takes CS1.
            const PdfColorSpaceDetails* spot =
                getColorSpace(static_cast<const SpotColor*>(color)->getSpot());
            // Creates an empty slot when there is none. If a later step throws, the slot stays
            // null and the next call starts over.
            cached = &spotPatternColorSpaces[spot];
            if (*cached == nullptr)
                base = spot->getReference().clone();
        } else {
            // Indexed by colour kind, so the order must follow the kind constants: kind 1 gives
            // DeviceGray.
            static const PdfIdentifier* const spaces[] = {
                &PdfNames::DeviceRGB, &PdfNames::DeviceGray, &PdfNames::DeviceCMYK};
            cached = &simplePatternColorSpaces[static_cast<size_t>(kind)];
            if (*cached == nullptr)
                base = std::make_unique<PdfIdentifier>(*spaces[kind]);
        }
        if (*cached != nullptr)
            return cached->get();
        std::unique_ptr<PdfEngineRef> ref = newReference();
        auto details = std::make_unique<PdfColorSpaceDetails>(newColorSpaceName(), *ref, nullptr);
        auto array = std::make_unique<PdfArr>(std::make_unique<PdfIdentifier>(PdfNames::Pattern));
        array->add(std::move(base));
        setObject(std::move(array), ref.get());
        *cached = std::move(details);
        return cached->get();
    } catch (const char*) {
        throw;
    } catch (const std::exception&) {
        // Turned into text so that callers need to catch only one type for both sorts of failure.
        throw "PdfEngine::addSimplePatternColorspace :::";
    }
}

void PdfEngine::registerShading(PdfShading& shading) {
    if (!shading.isOfDocument(this))
        throw "PdfEngine::registerShading ::: the shading belongs to another document";
    if (shadings.count(shading.getResourceKey()) != 0)
        return;
    // Below this limit the size plus one still fits the 32-bit number given to the shading.
    if (shadings.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw "PdfEngine::registerShading ::: no shading name left";
    // Registered once stored: a shading that could not be stored is named again next time.
    shading.setName(static_cast<int32_t>(shadings.size() + 1));
    shading.writeObject();
    shadings.insert(shading.getResourceKey());
}

void PdfEngine::registerShadingPattern(PdfShadingPattern& pattern) {
    // A pattern is of its shading's document.
    if (!pattern.getShading()->isOfDocument(this))
        throw "PdfEngine::registerShadingPattern ::: the pattern belongs to another document";
    if (shadingPatterns.count(pattern.getResourceKey()) != 0)
        return;
    if (patternCounter == std::numeric_limits<int32_t>::max())
        throw "PdfEngine::registerShadingPattern ::: no pattern name left";
    pattern.setName(patternCounter);
    // The shading is registered before the pattern is written, so it already has its name and
    // object by then.
    registerShading(*pattern.getShading());
    pattern.writeObject();
    // Pattern number and registry entry are taken only after both objects are stored; a failed
    // pattern leaves its number to the next one.
    ++patternCounter;
    shadingPatterns.insert(pattern.getResourceKey());
}

PdfNamedReference PdfEngine::getExtGState(std::unique_ptr<PdfFrame> params) {
    if (params == nullptr)
        throw "PdfEngine::getExtGState ::: no graphics state parameters";
    // The written form of the parameters is the key, so separate dictionaries that write the same
    // bytes share one GS name and one object. It must be taken before addObject takes over the
    // dictionary.
    std::string entries;
    params->write(&entries, nullptr);
    auto found = extGStates.find(entries);
    if (found != extGStates.end())
        return found->second;
    if (extGStates.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw "PdfEngine::getExtGState ::: no graphics state name left";
    PdfIdentifier name("GS" + intToString(static_cast<int32_t>(extGStates.size() + 1)), true);
    std::unique_ptr<PdfEngineRef> ref = addObject(std::move(params));
    return extGStates.emplace(std::move(entries), PdfNamedReference{std::move(name), *ref})
        .first->second;
}

int32_t PdfEngine::registerTemplate(const PdfTemplate& form, int32_t) {
    if (!form.isOfDocument(this))
        throw "PdfEngine::registerTemplate ::: the template belongs to another document";
    if (form.getReference() == nullptr)
        throw "PdfEngine::registerTemplate ::: the template has no reference";
    // Names go by object number, so templates that share a reference also share one Fm name.
    const int32_t number = form.getReference()->getObjectNumber();
    if (templateNames.count(number) == 0)
        templateNames.emplace(number, countedName("Fm", templateCounter,
                                                  "PdfEngine::registerTemplate ::: no template "
                                                  "name left"));
    return 0;
}

const PdfIdentifier& PdfEngine::getTemplateName(const PdfTemplate& form) {
    // Registering first guarantees that the lookup below finds an entry.
    registerTemplate(form, 0);
    return templateNames.find(form.getReference()->getObjectNumber())->second;
}

// ---- Forms and pattern cells being built ----

std::shared_ptr<PdfContentResources> PdfEngine::newContentResources() const {
    return std::make_shared<PageResources>();
}

// Keeps a plain pointer without owning the form, so the form must be taken out with its ticket
// before it is destroyed. Resetting the registries does not restart the tickets, so a late call
// with an old one cannot hit a newer form.
uint64_t PdfEngine::addPendingForm(PdfTemplate& form) {
    pendingForms.emplace(++lastFormTicket, &form);
    return lastFormTicket;
}

void PdfEngine::endPendingForm(uint64_t ticket, const char* failure) noexcept {
    pendingForms.erase(ticket);
    // Only the first failure is kept, and only as a pointer, so its text must live until
    // storePendingForms throws it.
    if (failure != nullptr && formFailure == nullptr)
        formFailure = failure;
}

void PdfEngine::storePendingForms() {
    // Starts from the beginning on each pass, because storing a form erases its entry and would
    // invalidate a running iterator.
    while (!pendingForms.empty()) {
        auto first = pendingForms.begin();
        PdfTemplate* form = first->second;
        try {
            // Takes itself out once stored.
            form->writeObject();
        } catch (const char* text) {
            // Taking the failed form out is what lets the loop move on; the remaining forms are
            // still tried.
            endPendingForm(first->first, text);
            form->releaseDocument();
        } catch (...) {
            endPendingForm(first->first, "PdfEngine::endDocument ::: a form cannot be stored");
            form->releaseDocument();
        }
    }
    // Thrown only after every form has had its turn. It also reports a failure from a form that
    // ended earlier.
    if (formFailure != nullptr)
        throw formFailure;
}

void PdfEngine::releasePendingForms() noexcept {
    for (auto& [ticket, form] : pendingForms)
        form->releaseDocument();
    pendingForms.clear();
}
