// XML of an RDF array: every item escaped, nothing between the elements.
#include "pdf/metadata/RdfContainer.h"

#include "pdf/metadata/Xmp.h"

#include <utility>

RdfContainer::RdfContainer(std::u16string kind) : kind(std::move(kind)) {}

// The items are copied, so the caller's list stays untouched.
RdfContainer::RdfContainer(std::u16string kind, const std::vector<std::u16string>& items)
    : kind(std::move(kind)), items(items) {}

void RdfContainer::add(std::u16string item) {
    items.push_back(std::move(item));
}

// Without items the result is an empty element. Unlike the items, kind is written unescaped as the
// element name, so it must be a valid one, such as BAG.
std::u16string RdfContainer::toXml() const {
    std::u16string out;
    out += u'<';
    out += kind;
    out += u'>';
    for (const std::u16string& item : items) {
        out += u"<rdf:li>";
        out += Xmp::escape(item);
        out += u"</rdf:li>";
    }
    out += u"</";
    out += kind;
    out += u'>';
    return out;
}
