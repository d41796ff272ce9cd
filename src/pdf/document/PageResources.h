// The resource registry of one content stream (a page or a form XObject): the seven
// resource dictionaries under names unique within the stream, turned into the stream's
// resources dictionary. Resource names are the requested ones unless a name is reserved. The
// content builder files its resources here through the interface of its own folder.
#pragma once

#include "pdf/graphics/PdfContentResources.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfResources.h"

#include <map>
#include <memory>
#include <set>

class PdfRef;

class PageResources : public PdfContentResources {
public:
    PageResources();
    ~PageResources() override;
    PageResources(const PageResources&) = delete;
    PageResources& operator=(const PageResources&) = delete;

    // The requested name, or the "Xi<n>" name generated for it when names are reserved.
    PdfIdentifier getUniqueName(const PdfIdentifier& name);

    // Each returns the name used. A font already present keeps its reference; the
    // other adders replace what was there.
    PdfIdentifier addFont(const PdfIdentifier& name, const PdfRef& ref) override;
    PdfIdentifier addXObject(const PdfIdentifier& name, const PdfRef& ref) override;
    PdfIdentifier addColorSpace(const PdfIdentifier& name, std::unique_ptr<PdfElem> value) override;
    PdfIdentifier addPattern(const PdfIdentifier& name, const PdfRef& ref) override;
    PdfIdentifier addShading(const PdfIdentifier& name, std::unique_ptr<PdfElem> value) override;
    PdfIdentifier addExtGState(const PdfIdentifier& name, const PdfRef& ref) override;
    // Stores under the name itself (no renaming); a null value removes the name.
    void setDefaultColorspace(const PdfIdentifier& name, std::unique_ptr<PdfElem> value) override;

    // A name that must not be given out (one the stream's resources have already).
    void reserveName(const PdfIdentifier& name) { reservedNames.insert(name); }
    // Resources the result starts from; not owned.
    void setExistingResources(const PdfFrame* resources) { existingResources = resources; }

    // /ProcSet and the seven dictionaries, which the registry gives up: a second call
    // gives /ProcSet alone.
    std::unique_ptr<PdfResources> createResources() override;
    // Merges dict into the dictionary under key, or sets it there when there is none.
    static void putOrMerge(PdfFrame& resources, const PdfIdentifier& key,
                           std::unique_ptr<PdfFrame> dict);

private:
    PdfIdentifier addReference(PdfFrame& dict, const PdfIdentifier& name, const PdfRef& ref);
    PdfIdentifier addValue(PdfFrame& dict, const PdfIdentifier& name,
                           std::unique_ptr<PdfElem> value);

    std::unique_ptr<PdfFrame> font, xObject, colorSpace, pattern, shading, extGState, properties;
    std::set<PdfIdentifier> reservedNames;
    const PdfFrame* existingResources = nullptr;
    int32_t nameCounter = 0;
    std::map<PdfIdentifier, PdfIdentifier> renamings;
};
