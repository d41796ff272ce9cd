/*
 * Tests the four schema classes without the packet writer: the namespace each declares, the
 * properties it starts with, and the XML its setters lead to. Each schema keeps one value per
 * property name, so setting a name again replaces the value, and toXml writes them in the order of
 * the names. The expected strings therefore do not follow the order of the calls. The last test
 * joins all four in one RDF document and lets xmllint judge it.
 */
#include "XmlCheck.h"
#include "pdf/metadata/DublinCore.h"
#include "pdf/metadata/Pdf_A1_XmlSchema.h"
#include "pdf/metadata/Pdf_DefXmlSchema.h"
#include "pdf/metadata/XmpBasicSchema.h"
#include "pdf/metadata/XmpLangAlt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

// Only the basic schema starts empty. The other three hold one default each, which the packet
// writer relies on when a dictionary has no usable entry.
TEST(XmpSchemas, ConstructorsSetNamespaceAndDefaults) {
    struct Row {
        std::unique_ptr<Xmp> schema;
        std::u16string xmlns;
        std::u16string xml;
    };
    Row rows[] = {
        {std::make_unique<DublinCore>(), u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\"",
         u"<dc:format>application/pdf</dc:format>"},
        {std::make_unique<Pdf_DefXmlSchema>(), u"xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"",
         u"<pdf:Producer>lumPdfProducer</pdf:Producer>"},
        {std::make_unique<XmpBasicSchema>(), u"xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"", u""},
        {std::make_unique<Pdf_A1_XmlSchema>(), u"xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"",
         u"<pdfaid:part>1</pdfaid:part>"},
    };
    for (const Row& r : rows) {
        // Called through the base class, as the packet writer's users may hold any schema.
        EXPECT_EQ(r.schema->getXmlns(), r.xmlns);
        EXPECT_EQ(r.schema->toXml(), r.xml);
        EXPECT_EQ(r.schema->propertyCount(), r.xml.empty() ? 0u : 1u);
    }
}

TEST(XmpSchemas, DublinCoreProperties) {
    DublinCore dc;
    dc.addTitle(u"T<");
    dc.addDescription(u"D");
    dc.addSubject(u"one");
    // Creators and publishers go into an rdf:Seq, which keeps an order, and subjects into an
    // unordered rdf:Bag. Each item is escaped on its own, so A&B cannot disturb its neighbours.
    dc.addCreator(std::vector<std::u16string>{u"A&B", u"C"});
    dc.addPublisher(u"P");
    EXPECT_EQ(dc.toXml(), u"<dc:creator><rdf:Seq><rdf:li>A&amp;B</rdf:li><rdf:li>C</rdf:li>"
                          u"</rdf:Seq></dc:creator>"
                          u"<dc:description>D</dc:description>"
                          u"<dc:format>application/pdf</dc:format>"
                          u"<dc:publisher><rdf:Seq><rdf:li>P</rdf:li></rdf:Seq></dc:publisher>"
                          u"<dc:subject><rdf:Bag><rdf:li>one</rdf:li></rdf:Bag></dc:subject>"
                          u"<dc:title>T&lt;</dc:title>");

    // A list replaces the single item; a title becomes a language alternative.
    dc.addSubject(std::vector<std::u16string>{u"x", u"y"});
    // Replacement works the other way round too: one name takes the place of the list of two.
    dc.addCreator(u"Z");
    // An empty list does not remove the property; it is written as an empty rdf:Seq and still
    // counts.
    dc.addPublisher(std::vector<std::u16string>{});
    dc.setLangAltProperty(std::u16string(DublinCore::TITLE), XmpLangAlt(u"T"));
    // Creator, description, format, publisher, subject and title: the five calls above replaced
    // values and added no name.
    EXPECT_EQ(dc.propertyCount(), 6u);
    EXPECT_EQ(dc.toXml(), u"<dc:creator><rdf:Seq><rdf:li>Z</rdf:li></rdf:Seq></dc:creator>"
                          u"<dc:description>D</dc:description>"
                          u"<dc:format>application/pdf</dc:format>"
                          u"<dc:publisher><rdf:Seq></rdf:Seq></dc:publisher>"
                          u"<dc:subject><rdf:Bag><rdf:li>x</rdf:li><rdf:li>y</rdf:li>"
                          u"</rdf:Bag></dc:subject>"
                          u"<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\" >T</rdf:li>"
                          u"</rdf:Alt></dc:title>");
}

TEST(XmpSchemas, PdfSchemaProducerReplacedAndKeywordsFirst) {
    Pdf_DefXmlSchema pdf;
    pdf.setProducer(u"P");
    // The constructor already set a producer, so the count stays at one.
    EXPECT_EQ(pdf.propertyCount(), 1u);
    pdf.setPDFVersion(u"1.4");
    // Set last but written first. After the common prefix, K sorts before P, and PDFVersion before
    // Producer because D (0x44) is below r (0x72).
    pdf.setKeywords(u"k<1>");
    EXPECT_EQ(pdf.toXml(), u"<pdf:Keywords>k&lt;1&gt;</pdf:Keywords>"
                           u"<pdf:PDFVersion>1.4</pdf:PDFVersion>"
                           u"<pdf:Producer>P</pdf:Producer>");
}

TEST(XmpSchemas, XmpBasicProperties) {
    XmpBasicSchema xmp;
    xmp.addCreatorTool(u"Tool");
    xmp.addCreateDate(u"2024-01-02T03:04:05+01:00");
    // Dates are stored as given, without conversion or checking, so even M is accepted; the caller
    // has to supply the XMP form.
    xmp.addMetadataDate(u"M");
    xmp.addNickname(u"N");
    xmp.addIdentifiers({u"id1", u"id&2"});
    EXPECT_EQ(xmp.toXml(), u"<xmp:CreateDate>2024-01-02T03:04:05+01:00</xmp:CreateDate>"
                           u"<xmp:CreatorTool>Tool</xmp:CreatorTool>"
                           u"<xmp:Identifier><rdf:Bag><rdf:li>id1</rdf:li>"
                           u"<rdf:li>id&amp;2</rdf:li></rdf:Bag></xmp:Identifier>"
                           u"<xmp:MetadataDate>M</xmp:MetadataDate>"
                           u"<xmp:Nickname>N</xmp:Nickname>");
}

TEST(XmpSchemas, PdfaIdentificationConformanceBeforePart) {
    Pdf_A1_XmlSchema id;
    id.setConformance(u"B");
    EXPECT_EQ(id.toXml(),
              u"<pdfaid:conformance>B</pdfaid:conformance><pdfaid:part>1</pdfaid:part>");
    // Replaces the default part 1.
    id.setPart(u"2");
    EXPECT_EQ(id.toXml(),
              u"<pdfaid:conformance>B</pdfaid:conformance><pdfaid:part>2</pdfaid:part>");
}

// The schemas' XML, with hostile text in every kind of value, inside descriptions as the
// packet writer makes them, is a well-formed RDF document to a real parser.
TEST(XmpSchemas, HostileTextGivesWellFormedXml) {
    using namespace std::string_view_literals;
    // Built from a view: the text holds a NUL.
    const std::u16string text(u"]]></rdf:li>&x;<!--\u0000\u0001\u001B\uFFFE\xD800\xDFFF\xDC00"
                              u"\"'<>\t\r\n\u00FC\U0001F600\xD800"sv);
    // The text goes through each way a value can enter a schema: a single item, a list, plain text
    // and a language alternative. It tries to close the surrounding element, opens an entity and a
    // comment, and ends in half a surrogate pair.
    DublinCore dc;
    dc.addCreator(text);
    dc.addSubject(std::vector<std::u16string>{text, text});
    dc.addTitle(text);
    dc.setLangAltProperty(std::u16string(DublinCore::DESCRIPTION), XmpLangAlt(text));
    Pdf_DefXmlSchema pdf;
    pdf.setKeywords(text);
    XmpBasicSchema xmp;
    xmp.addCreatorTool(text);
    xmp.addIdentifiers({text});
    Pdf_A1_XmlSchema id;
    id.setConformance(text);

    std::u16string document =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
    const Xmp* schemas[] = {&dc, &pdf, &xmp, &id};
    // Each description declares the namespace of its own schema, which binds the prefix used by
    // the properties inside it.
    for (const Xmp* schema : schemas)
        document += u"<rdf:Description rdf:about=\"\" " + schema->getXmlns() + u">" +
                    schema->toXml() + u"</rdf:Description>\n";
    document += u"</rdf:RDF>";
    // The conversion is a check as well: it fails the test if a lone surrogate got through the
    // escaping.
    EXPECT_EQ(xmllintStatus(toUtf8(document), "schemas"), 0);
}
