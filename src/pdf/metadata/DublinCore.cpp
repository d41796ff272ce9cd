// Dublin Core properties; the list-valued ones are RDF arrays.
#include "pdf/metadata/DublinCore.h"

#include "pdf/metadata/RdfContainer.h"

#include <utility>

// dc:format is set during construction, so it is there even when no add method is called.
DublinCore::DublinCore() : Xmp(PREFIX, NAMESPACE_URI) {
    setProperty(std::u16string(FORMAT), u"application/pdf");
}

DublinCore::~DublinCore() = default;

// Title and description go in as plain text properties, not as arrays like the three below.
void DublinCore::addTitle(std::u16string text) {
    setProperty(std::u16string(TITLE), std::move(text));
}

void DublinCore::addDescription(std::u16string text) {
    setProperty(std::u16string(DESCRIPTION), std::move(text));
}

void DublinCore::addSubject(std::u16string text) {
    // The braces make a vector of one item, which selects the list overload; a single subject is
    // therefore still written as a one-item array.
    addSubject(std::vector{std::move(text)});
}

void DublinCore::addSubject(const std::vector<std::u16string>& texts) {
    // A bag, because the order of subjects carries no meaning in RDF.
    setArrayProperty(std::u16string(SUBJECT),
                     RdfContainer(std::u16string(RdfContainer::BAG), texts));
}

void DublinCore::addCreator(std::u16string text) {
    addCreator(std::vector{std::move(text)});
}

void DublinCore::addCreator(const std::vector<std::u16string>& texts) {
    // A sequence, because RDF keeps its order: the creators stand as the caller listed them.
    setArrayProperty(std::u16string(CREATOR),
                     RdfContainer(std::u16string(RdfContainer::SEQ), texts));
}

void DublinCore::addPublisher(std::u16string text) {
    addPublisher(std::vector{std::move(text)});
}

void DublinCore::addPublisher(const std::vector<std::u16string>& texts) {
    setArrayProperty(std::u16string(PUBLISHER),
                     RdfContainer(std::u16string(RdfContainer::SEQ), texts));
}
