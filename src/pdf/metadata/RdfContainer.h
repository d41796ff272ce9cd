// An RDF array (rdf:Bag, rdf:Seq or rdf:Alt) of plain text items, written as XMP XML.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class RdfContainer {
public:
    static constexpr std::u16string_view BAG = u"rdf:Bag";
    static constexpr std::u16string_view SEQ = u"rdf:Seq";
    static constexpr std::u16string_view ALT = u"rdf:Alt";

    explicit RdfContainer(std::u16string kind);
    RdfContainer(std::u16string kind, const std::vector<std::u16string>& items);

    // Stored as given; escaped when written.
    void add(std::u16string item);
    std::u16string toXml() const;

private:
    std::u16string kind;
    std::vector<std::u16string> items;
};
