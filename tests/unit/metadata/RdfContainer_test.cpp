/*
 * Checks the XML text of an RDF container: the element named at construction, wrapped around one
 * escaped rdf:li per item.
 */
#include "pdf/metadata/RdfContainer.h"

#include <gtest/gtest.h>

TEST(RdfContainer, ItemsEscapedInOrderWithNothingBetween) {
    RdfContainer seq(std::u16string(RdfContainer::SEQ));
    seq.add(u"A&B");
    seq.add(u"C");
    EXPECT_EQ(seq.toXml(), u"<rdf:Seq><rdf:li>A&amp;B</rdf:li><rdf:li>C</rdf:li></rdf:Seq>");
}

TEST(RdfContainer, EmptyAndGivenItems) {
    EXPECT_EQ(RdfContainer(std::u16string(RdfContainer::ALT)).toXml(), u"<rdf:Alt></rdf:Alt>");
    // An empty string is still an item and keeps its own rdf:li.
    EXPECT_EQ(RdfContainer(std::u16string(RdfContainer::BAG), {u"x", u"", u"y"}).toXml(),
              u"<rdf:Bag><rdf:li>x</rdf:li><rdf:li></rdf:li><rdf:li>y</rdf:li></rdf:Bag>");
}
