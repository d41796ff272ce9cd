/*
 * Fills the xmp: properties through the storage inherited from Xmp. The text setters pair a fixed
 * qualified name with the caller's text and hand it to setProperty(), which escapes it and
 * replaces an earlier value. Identifiers go in as an rdf container instead.
 */
#include "pdf/metadata/XmpBasicSchema.h"

#include "pdf/metadata/RdfContainer.h"

#include <utility>

XmpBasicSchema::XmpBasicSchema() : Xmp(PREFIX, NAMESPACE_URI) {}

XmpBasicSchema::~XmpBasicSchema() = default;

void XmpBasicSchema::addCreatorTool(std::u16string text) {
    setProperty(std::u16string(CREATOR_TOOL), std::move(text));
}

void XmpBasicSchema::addCreateDate(std::u16string text) {
    setProperty(std::u16string(CREATE_DATE), std::move(text));
}

void XmpBasicSchema::addModifyDate(std::u16string text) {
    setProperty(std::u16string(MODIFY_DATE), std::move(text));
}

void XmpBasicSchema::addMetadataDate(std::u16string text) {
    setProperty(std::u16string(METADATA_DATE), std::move(text));
}

void XmpBasicSchema::addNickname(std::u16string text) {
    setProperty(std::u16string(NICKNAME), std::move(text));
}

void XmpBasicSchema::addIdentifiers(const std::vector<std::u16string>& texts) {
    // An empty list still stores a property, so propertyCount() then counts it.
    setArrayProperty(std::u16string(IDENTIFIER),
                     RdfContainer(std::u16string(RdfContainer::BAG), texts));
}
