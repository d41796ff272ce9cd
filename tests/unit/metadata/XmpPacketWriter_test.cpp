/*
 * Compares complete packets, character by character, with expected texts put together from the
 * helpers below, and has xmllint parse several of them. The writer can be filled from an Info
 * dictionary, from a map of texts or by adding descriptions by hand, and each way ends in
 * finish(). The expected text follows the layout of a packet: header, one rdf:Description per
 * schema, then the closing tags with their padding. The time zone test changes TZ for the whole
 * process and removes it at the end.
 */
#include "pdf/metadata/XmpPacketWriter.h"

#include "XmlCheck.h"
#include "pdf/metadata/DublinCore.h"
#include "pdf/objects/PdfDate.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The begin attribute holds U+FEFF itself, which becomes three bytes in UTF-8.
const std::u16string header =
    u"<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";

// The end of a packet: closing tags, then padding rows of 99 spaces and a line feed, then the
// trailing instruction. The default of 20 rows used by most tests makes 2000 characters. A count
// of zero or less gives no row. The end character is w for a writable packet and r for a read-only
// one.
std::u16string closing(int lines, char16_t end = u'w') {
    std::u16string out = u"</rdf:RDF></x:xmpmeta>\n";
    for (int i = 0; i < lines; ++i)
        out += std::u16string(99, u' ') + u'\n';
    return out + u"<?xpacket end=\"" + end + u"\"?>";
}

const std::u16string dcNs = u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
const std::u16string pdfNs = u"xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"";
const std::u16string xmpNs = u"xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
const std::u16string pdfaNs = u"xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"";

// Body and about are inserted as they are, so a caller passes them already escaped, as in
// uuid:&quot;1&quot;.
std::u16string description(const std::u16string& ns, const std::u16string& body,
                           const std::u16string& about = u"") {
    return u"<rdf:Description rdf:about=\"" + about + u"\" " + ns + u">" + body +
           u"</rdf:Description>\n";
}

// Has to stay below dcNs, as the next constant has to stay below pdfNs: constants of one source
// file are initialised in the order of their definitions, and a namespace used too early would
// still be empty.
const std::u16string defaultDc = description(dcNs, u"<dc:format>application/pdf</dc:format>");
const std::u16string defaultPdf =
    description(pdfNs, u"<pdf:Producer>lumPdfProducer</pdf:Producer>");

// Conformance comes before part because properties are written in the order of their names, not in
// the order they are set.
std::u16string pdfaId(const char16_t* conformance) {
    return description(pdfaNs, std::u16string(u"<pdfaid:conformance>") + conformance +
                                   u"</pdfaid:conformance><pdfaid:part>1</pdfaid:part>");
}

std::unique_ptr<PdfStr> unicode(const std::u16string& text) {
    return std::make_unique<PdfStr>(text, PdfNames::encodingUnicode);
}

} // namespace

// Without a dictionary no schema is made, so even level B adds no identification. An empty
// dictionary behaves differently and gives the default descriptions.
TEST(XmpPacketWriter, NullDictionaryGivesAnEmptyPacket) {
    XmpPacketWriter writer(nullptr, XmpPacketWriter::levelB);
    const std::u16string packet = writer.finish();
    EXPECT_EQ(packet, header + closing(20));
    EXPECT_EQ(xmllintStatus(toUtf8(packet), "empty"), 0);
    EXPECT_EQ(packet.find(u"rdf:Description"), std::u16string::npos);
}

// Shows where each Info entry goes. Author becomes dc:creator, an ordered list, while Creator, the
// producing application, becomes xmp:CreatorTool. Subject and Title become language alternatives,
// and an empty title is still written, with an empty entry.
TEST(XmpPacketWriter, TypicalConversion) {
    PdfFrame info;
    info.set(PdfNames::Title, unicode(u""));
    info.set(PdfNames::Author, unicode(u"Jürgen & Søren"));
    info.set(PdfNames::Subject, unicode(u"Rechnung <2024>"));
    info.set(PdfNames::Keywords, unicode(u"a'b \"c\""));
    info.set(PdfNames::Creator, std::make_unique<PdfStr>("Orvalis"));
    // A leap day with a half-hour offset: the apostrophes of the PDF form become one colon, giving
    // 2024-02-29T23:59:59+05:30. The Z of the next date is kept.
    info.set(PdfNames::CreationDate, std::make_unique<PdfStr>("D:20240229235959+05'30'"));
    info.set(PdfNames::ModDate, std::make_unique<PdfStr>("D:20240301000000Z"));
    info.set(PdfNames::Producer, std::make_unique<PdfStr>("qel"));

    XmpPacketWriter writer(&info, XmpPacketWriter::levelB);
    const std::u16string packet = writer.finish();
    const std::u16string expected =
        header +
        description(dcNs, u"<dc:creator><rdf:Seq><rdf:li>Jürgen &amp; Søren</rdf:li></rdf:Seq>"
                          u"</dc:creator>"
                          u"<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\" >"
                          u"Rechnung &lt;2024&gt;</rdf:li></rdf:Alt></dc:description>"
                          u"<dc:format>application/pdf</dc:format>"
                          u"<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\" ></rdf:li>"
                          u"</rdf:Alt></dc:title>") +
        description(pdfNs, u"<pdf:Keywords>a&apos;b &quot;c&quot;</pdf:Keywords>"
                           u"<pdf:Producer>qel</pdf:Producer>") +
        description(xmpNs, u"<xmp:CreateDate>2024-02-29T23:59:59+05:30</xmp:CreateDate>"
                           u"<xmp:CreatorTool>Orvalis</xmp:CreatorTool>"
                           u"<xmp:ModifyDate>2024-03-01T00:00:00Z</xmp:ModifyDate>") +
        pdfaId(u"B") + closing(20);
    EXPECT_EQ(packet, expected);
    EXPECT_EQ(xmllintStatus(toUtf8(packet), "typical"), 0);
    // Finishing again gives the same packet, not the closing lines twice.
    EXPECT_EQ(writer.finish(), packet);
}

TEST(XmpPacketWriter, LevelDecidesThePdfaIdentification) {
    struct Row {
        int32_t level;
        std::u16string tail;
    };
    // Level 4 stands for conformance B and level 3 for A. Their neighbours 0, 5 and -1 add no
    // identification and do not fail.
    const Row rows[] = {
        {4, pdfaId(u"B")}, {3, pdfaId(u"A")}, {0, u""}, {5, u""}, {-1, u""},
    };
    const PdfFrame empty;
    for (const Row& r : rows) {
        // An empty dictionary still gives the two schemas that have defaults, and no
        // XMP basic description.
        EXPECT_EQ(XmpPacketWriter(&empty, r.level).finish(),
                  header + defaultDc + defaultPdf + r.tail + closing(20))
            << r.level;
    }
}

TEST(XmpPacketWriter, DictionaryValuesThatAreNotTextAreSkipped) {
    PdfFrame info;
    info.set(PdfNames::Author, std::make_unique<PdfNumber>(int32_t(7)));
    info.set(PdfNames::Keywords, std::make_unique<PdfIdentifier>("Name", true));
    // Of the string kind but not a PdfStr, and still skipped: the kind alone does not make a value
    // usable.
    info.set(PdfNames::Title, std::make_unique<PdfElem>(PdfElem::kindString, "(fake)"));
    // A real string, but under a key that has no place in the packet.
    info.set(PdfIdentifier("Trapped", true), std::make_unique<PdfStr>("True"));
    EXPECT_EQ(XmpPacketWriter(&info, 0).finish(), header + defaultDc + defaultPdf + closing(20));
}

// A value that XML cannot carry (controls, a lone surrogate, a NUL in a Unicode string)
// must still leave a well-formed packet that converts to UTF-8.
TEST(XmpPacketWriter, HostileTextsLeaveAWellFormedPacket) {
    PdfFrame info;
    info.set(PdfNames::Author, unicode(u"a\u0001b\xD800"));
    // The length is given because the literal would otherwise end at the NUL. The packet keeps
    // only the x: the text stops at the NUL, where other forbidden characters are merely dropped.
    info.set(PdfNames::Subject, unicode(std::u16string(u"x\0y", 3)));
    // A plain byte string: 0x0B is dropped, the bracket is escaped and byte 0xFF is read as
    // U+00FF.
    info.set(PdfNames::Keywords, std::make_unique<PdfStr>(std::string("k\x0b<\xff", 4)));
    // No exact result is expected for this malformed date; it only must not break the XML.
    info.set(PdfNames::CreationDate, std::make_unique<PdfStr>("D:2024\"&<"));
    const std::u16string packet = XmpPacketWriter(&info, 4).finish();
    EXPECT_NE(packet.find(u"<rdf:li>ab</rdf:li>"), std::u16string::npos);
    EXPECT_NE(packet.find(u">x</rdf:li>"), std::u16string::npos);
    EXPECT_NE(packet.find(u"<pdf:Keywords>k&lt;\u00FF</pdf:Keywords>"), std::u16string::npos);
    EXPECT_EQ(xmllintStatus(toUtf8(packet), "hostile"), 0);
}

TEST(XmpPacketWriter, CurrentDateInAnyTimeZone) {
    for (const char* tz : {"UTC0", "EST5", "IST-5:30", "NPT-5:45", "XYZ+11:15"}) {
        setenv("TZ", tz, 1);
        tzset();
        PdfFrame info;
        auto date = std::make_unique<PdfDate>();
        // Taken before the date is moved into the dictionary, since the pointer is null
        // afterwards. Both texts come from one PdfDate, so a change of second cannot make them
        // differ.
        const std::u16string xmp = widenBytes(date->toXmpDate());
        info.set(PdfNames::CreationDate, std::move(date));
        const std::u16string packet = XmpPacketWriter(&info, 4).finish();
        EXPECT_NE(packet.find(u"<xmp:CreateDate>" + xmp + u"</xmp:CreateDate>"),
                  std::u16string::npos)
            << tz;
        // Date and time take 19 characters, as in 2024-01-02T03:04:05; Z makes 20 and an offset
        // such as +05:30 makes 25.
        EXPECT_EQ(xmp.size(), xmp.back() == u'Z' ? 20u : 25u) << tz;
    }
    unsetenv("TZ");
    tzset();
}

TEST(XmpPacketWriter, ReadOnlyAboutAndOwnDescriptions) {
    // This constructor takes the number of padding rows, hence the closing(2) below.
    XmpPacketWriter writer(u"UTF-16LE", 2);
    writer.addDescription(u"xmlns:a=\"urn:a\"", u"<a:x>1</a:x>");
    // Applies only to descriptions added from here on: the first one keeps its empty about. The
    // quotes are escaped, since the value goes into an attribute.
    writer.setAbout(u"uuid:\"1\"");
    writer.addDescription(std::make_shared<DublinCore>());
    writer.setReadOnly();
    const std::u16string packet = writer.finish();
    EXPECT_EQ(packet, header + description(u"xmlns:a=\"urn:a\"", u"<a:x>1</a:x>") +
                          description(dcNs, u"<dc:format>application/pdf</dc:format>",
                                      u"uuid:&quot;1&quot;") +
                          closing(2, u'r'));
    EXPECT_EQ(xmllintStatus(toUtf8(packet), "about"), 0);

    // The encoding name does not change the packet.
    EXPECT_EQ(XmpPacketWriter(u"UTF-8", 0).finish(), XmpPacketWriter(u"", 0).finish());
    // A negative row count acts like zero.
    EXPECT_EQ(XmpPacketWriter(u"UTF-8", -3).finish(), header + closing(0));
}

TEST(XmpPacketWriter, FromAMapOfTexts) {
    // Unlike the dictionary, the map gives plain text for title and description instead of
    // language alternatives, and Subject is written twice, as dc:description and as the single
    // item of dc:subject. A date with only a year stays a year: D:2024 becomes 2024.
    const std::map<std::u16string, std::u16string> values = {
        {u"Title", u"T&"},
        {u"Author", u""}, // empty: skipped
        {u"Subject", u"S"},
        {u"Keywords", u"K"},
        {u"Creator", u"C"},
        {u"Producer", u"P"},
        {u"CreationDate", u"D:20240102030405-08'00'"},
        {u"ModDate", u"D:2024"},
        {u"title", u"ignored: keys are case-sensitive"},
        {u"Other", u"ignored"},
    };
    EXPECT_EQ(XmpPacketWriter(values).finish(),
              header +
                  description(dcNs, u"<dc:description>S</dc:description>"
                                    u"<dc:format>application/pdf</dc:format>"
                                    u"<dc:subject><rdf:Bag><rdf:li>S</rdf:li></rdf:Bag>"
                                    u"</dc:subject>"
                                    u"<dc:title>T&amp;</dc:title>") +
                  description(pdfNs, u"<pdf:Keywords>K</pdf:Keywords>"
                                     u"<pdf:Producer>P</pdf:Producer>") +
                  description(xmpNs, u"<xmp:CreateDate>2024-01-02T03:04:05-08:00</xmp:CreateDate>"
                                     u"<xmp:CreatorTool>C</xmp:CreatorTool>"
                                     u"<xmp:ModifyDate>2024</xmp:ModifyDate>") +
                  closing(20));

    // A map without entries makes no schema at all, so not even the defaults appear.
    EXPECT_EQ(XmpPacketWriter(std::map<std::u16string, std::u16string>{}).finish(),
              header + closing(20));
    // Only empty texts: the schemas are made, but only those with defaults are written.
    EXPECT_EQ(XmpPacketWriter(std::map<std::u16string, std::u16string>{{u"Title", u""}}).finish(),
              header + defaultDc + defaultPdf + closing(20));
}
