#include "pdf/metadata/Xmp.h"

#include "XmlCheck.h"
#include "pdf/metadata/DublinCore.h"
#include "pdf/metadata/RdfContainer.h"
#include "pdf/metadata/XmpBasicSchema.h"
#include "pdf/metadata/XmpLangAlt.h"

#include <gtest/gtest.h>

#include <memory>

TEST(Xmp, EscapeMarkupCharacters) {
    struct Row {
        std::u16string in;
        std::u16string out;
    };
    const Row rows[] = {
        {u"a<b&c", u"a&lt;b&amp;c"},
        {u"\"", u"&quot;"},
        {u"'", u"&apos;"},
        {u">", u"&gt;"},
        {u"&amp;", u"&amp;amp;"}, // escaped again: the input is text, not XML
        {u"", u""},
        {u"Jürgen Größe €", u"Jürgen Größe €"},
        {u"\U0001F600", u"\U0001F600"}, // a surrogate pair stays
        {u"\t\n", u"\t\n"},             // controls XML allows and keeps as they are
        {u"a\rb", u"a&#13;b"},          // a bare CR would be read back as LF
        {u"\u007F\u0085\uFFFD", u"\u007F\u0085\uFFFD"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Xmp::escape(r.in), r.out) << toUtf8(r.in);
}

TEST(Xmp, EscapeDropsWhatXmlForbids) {
    struct Row {
        std::u16string in;
        std::u16string out;
        const char* what;
    };
    const Row rows[] = {
        {std::u16string(u"a\0b", 3), u"ab", "NUL"},
        {u"a\u0001\u0008\u000B\u000C\u001Fb", u"ab", "C0 controls"},
        {u"a\uFFFEb\uFFFF", u"ab", "non-characters U+FFFE, U+FFFF"},
        {u"a\xD800", u"a", "high surrogate at the end"},
        {u"\xD800"
         u"b",
         u"b", "high surrogate before a non-surrogate"},
        {u"a\xDC00"
         u"b",
         u"ab", "low surrogate alone"},
        {u"\xDC00\xD800", u"", "pair in the wrong order"},
        {u"\xD800\xD800\xDC00", u"\xD800\xDC00", "second high surrogate pairs up"},
        {u"<\u0007>", u"&lt;&gt;", "markup around a dropped control"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Xmp::escape(r.in), r.out) << r.what;
}

// Every code unit, alone and as part of a surrogate pair, in element text and in an
// attribute value, must leave a document that a real XML parser accepts.
TEST(Xmp, EscapedTextIsAlwaysWellFormed) {
    std::u16string all;
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        all += static_cast<char16_t>(c);
    all += u"\xDBFF\xDFFF\xD800"; // a pair, then a lone high surrogate at the very end
    const std::u16string escaped = Xmp::escape(all);
    for (char16_t c : escaped)
        EXPECT_FALSE((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE ||
                     c == 0xFFFF)
            << static_cast<int>(c);

    const std::u16string document =
        u"<?xml version=\"1.0\"?><r a=\"" + escaped + u"\">" + escaped + u"</r>";
    EXPECT_EQ(xmllintStatus(toUtf8(document), "escape"), 0);
    // The check itself must be able to fail.
    EXPECT_NE(xmllintStatus("<r>&</r>", "broken"), 0);
}

TEST(Xmp, PropertiesAreWrittenInCodeUnitOrderOfTheirNames) {
    XmpBasicSchema schema;
    schema.addModifyDate(u"m");
    schema.addCreatorTool(u"t");
    schema.addCreateDate(u"c");
    schema.addProperty(u"xmp:Z", u"z");
    EXPECT_EQ(schema.toXml(), u"<xmp:CreateDate>c</xmp:CreateDate>"
                              u"<xmp:CreatorTool>t</xmp:CreatorTool>"
                              u"<xmp:ModifyDate>m</xmp:ModifyDate>"
                              u"<xmp:Z>z</xmp:Z>");
    EXPECT_EQ(schema.propertyCount(), 4u);
}

TEST(Xmp, ValuesAreStoredAsXml) {
    XmpBasicSchema schema;
    schema.setProperty(u"xmp:Nickname", u"a<b");
    schema.addProperty(u"xmp:Nickname", u"A&B"); // replaces, through setProperty
    EXPECT_EQ(schema.propertyCount(), 1u);
    EXPECT_EQ(schema.toXml(), u"<xmp:Nickname>A&amp;B</xmp:Nickname>");

    // Containers and alternatives are XML already: stored as their XML, escaped once.
    RdfContainer bag(std::u16string(RdfContainer::BAG));
    bag.add(u"<i>");
    schema.setArrayProperty(u"xmp:Identifier", bag);
    schema.setLangAltProperty(u"xmp:Advisory", XmpLangAlt(u"x&y"));
    EXPECT_EQ(schema.toXml(),
              u"<xmp:Advisory><rdf:Alt><rdf:li xml:lang=\"x-default\" >x&amp;y</rdf:li>"
              u"</rdf:Alt></xmp:Advisory>"
              u"<xmp:Identifier><rdf:Bag><rdf:li>&lt;i&gt;</rdf:li></rdf:Bag></xmp:Identifier>"
              u"<xmp:Nickname>A&amp;B</xmp:Nickname>");
}

// A subclass that overrides the writing of one property sees every property through it.
TEST(Xmp, ToXmlGoesThroughTheVirtualWriter) {
    struct Upper : DublinCore {
        void writeProperty(std::u16string& out, const std::u16string& name,
                           const std::u16string& value) const override {
            out += u"[" + name + u"=" + value + u"]";
        }
    };
    Upper schema;
    schema.addTitle(u"T");
    EXPECT_EQ(schema.toXml(), u"[dc:format=application/pdf][dc:title=T]");
}

TEST(Xmp, SchemaDeletedThroughTheBase) {
    std::unique_ptr<Xmp> schema = std::make_unique<DublinCore>();
    EXPECT_EQ(schema->getXmlns(), u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\"");
    schema.reset(); // the sanitizer build checks the destructor chain
}
