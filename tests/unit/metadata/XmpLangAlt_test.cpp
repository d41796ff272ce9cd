/*
 * Compares the whole rdf:Alt text that toXml builds from language tags and values, so even the
 * space before the closing bracket of each rdf:li counts.
 */
#include "pdf/metadata/XmpLangAlt.h"

#include <gtest/gtest.h>

TEST(XmpLangAlt, DefaultEntryWithSpaceBeforeTheClosingBracket) {
    EXPECT_EQ(XmpLangAlt(u"T").toXml(),
              u"<rdf:Alt><rdf:li xml:lang=\"x-default\" >T</rdf:li></rdf:Alt>");
    EXPECT_EQ(XmpLangAlt(u"").toXml(),
              u"<rdf:Alt><rdf:li xml:lang=\"x-default\" ></rdf:li></rdf:Alt>");
    EXPECT_EQ(XmpLangAlt().toXml(), u"<rdf:Alt></rdf:Alt>");
}

TEST(XmpLangAlt, EntriesOrderedByTagAndReplaced) {
    XmpLangAlt alt;
    alt.set(u"x-default", u"old");
    alt.set(u"de", u"Grüße & mehr");
    alt.set(u"x-default", u"<new>");
    // Tags sort by code unit, case included: E (0x45) comes before d (0x64), so En is written
    // first although it is set last.
    alt.set(u"En", u"e");
    EXPECT_EQ(alt.toXml(), u"<rdf:Alt>"
                           u"<rdf:li xml:lang=\"En\" >e</rdf:li>"
                           u"<rdf:li xml:lang=\"de\" >Grüße &amp; mehr</rdf:li>"
                           u"<rdf:li xml:lang=\"x-default\" >&lt;new&gt;</rdf:li>"
                           u"</rdf:Alt>");
}
