// The XMP packet of a PDF/A document, filled from the document information so that
// the Info entries and their XMP properties carry the same texts.
#include "pdf/metadata/XmpPacketWriter.h"

#include "pdf/metadata/DublinCore.h"
#include "pdf/metadata/Pdf_A1_XmlSchema.h"
#include "pdf/metadata/Pdf_DefXmlSchema.h"
#include "pdf/metadata/Xmp.h"
#include "pdf/metadata/XmpBasicSchema.h"
#include "pdf/metadata/XmpLangAlt.h"
#include "pdf/objects/PdfDate.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfStr.h"
#include "util/StringUtil.h"

const std::u16string XmpPacketWriter::paddingLine = std::u16string(99, u' ') + u'\n';

namespace {

// The string value under the key, or null when it is absent or not a string.
const PdfStr* stringValue(const PdfFrame& info, const PdfIdentifier& key) {
    // The cast gives null for a null pointer too, so one test by the caller covers both cases. An
    // indirect reference is not followed and counts as not a string.
    return dynamic_cast<const PdfStr*>(info.get(key));
}

// A PDF date as XMP text. Any string under a date key is taken as a date text, so that a
// date read from a file converts like one made by PdfDate.
std::u16string xmpDate(const PdfStr& date) {
    return widenBytes(PdfDate::pdfDateToXmp(date.getValue()));
}

// The same conversion for a text already in UTF-16: it is narrowed first because the date parser
// works on bytes.
std::u16string xmpDateOfText(const std::u16string& text) {
    return widenBytes(PdfDate::pdfDateToXmp(narrowBytes(text)));
}

} // namespace

// Leaves the packet open with no description in it; the caller adds them before finish(). A count
// of zero or less gives no padding.
XmpPacketWriter::XmpPacketWriter(const std::u16string& /*encoding*/, int32_t paddingLines)
    : paddingLines(paddingLines) {
    start();
}

XmpPacketWriter::XmpPacketWriter(const PdfFrame* info, int32_t level) {
    // Has to come first: it assigns the header to text, and the descriptions are appended behind
    // it. The padding keeps its default of 20 lines.
    start();
    // Without a dictionary the packet keeps only its header, and the level is not looked at.
    if (info == nullptr)
        return;
    auto dc = std::make_shared<DublinCore>();
    auto pdf = std::make_shared<Pdf_DefXmlSchema>();
    auto basic = std::make_shared<XmpBasicSchema>();

    // Title and Subject become language alternatives with a single x-default entry; XmpLangAlt
    // escapes the text, so it is passed raw.
    if (const PdfStr* s = stringValue(*info, PdfNames::Title))
        dc->setLangAltProperty(std::u16string(DublinCore::TITLE), XmpLangAlt(s->toWString()));
    if (const PdfStr* s = stringValue(*info, PdfNames::Author))
        dc->addCreator(s->toWString());
    if (const PdfStr* s = stringValue(*info, PdfNames::Subject))
        dc->setLangAltProperty(std::u16string(DublinCore::DESCRIPTION), XmpLangAlt(s->toWString()));
    if (const PdfStr* s = stringValue(*info, PdfNames::Keywords))
        pdf->setKeywords(s->toWString());
    if (const PdfStr* s = stringValue(*info, PdfNames::Creator))
        basic->addCreatorTool(s->toWString());
    if (const PdfStr* s = stringValue(*info, PdfNames::Producer))
        pdf->setProducer(s->toWString());
    if (const PdfStr* s = stringValue(*info, PdfNames::CreationDate))
        basic->addCreateDate(xmpDate(*s));
    if (const PdfStr* s = stringValue(*info, PdfNames::ModDate))
        basic->addModifyDate(xmpDate(*s));

    addCommonSchemas(dc, pdf, basic);

    // Level 3 gives conformance "A" and level 4 gives "B"; with another level the packet carries
    // no PDF/A identification.
    if (level == levelA || level == levelB) {
        auto pdfa = std::make_shared<Pdf_A1_XmlSchema>();
        pdfa->setConformance(level == levelA ? u"A" : u"B");
        addDescription(pdfa);
    }
}

// Works like the dictionary constructor but takes plain texts and adds no PDF/A identification.
// Keys are compared exactly, and unknown ones are ignored.
XmpPacketWriter::XmpPacketWriter(const std::map<std::u16string, std::u16string>& values) {
    start();
    if (values.empty())
        return;
    auto dc = std::make_shared<DublinCore>();
    auto pdf = std::make_shared<Pdf_DefXmlSchema>();
    auto basic = std::make_shared<XmpBasicSchema>();

    for (const auto& [key, value] : values) {
        // An empty text is skipped so that it does not count as a property; a schema whose texts
        // are all empty then gets no description.
        if (value.empty())
            continue;
        if (key == u"Title") {
            dc->addTitle(value);
        } else if (key == u"Author") {
            dc->addCreator(value);
        } else if (key == u"Subject") {
            // Subject fills two Dublin Core properties here, whereas the dictionary constructor
            // sets only the description.
            dc->addSubject(value);
            dc->addDescription(value);
        } else if (key == u"Keywords") {
            pdf->setKeywords(value);
        } else if (key == u"Creator") {
            basic->addCreatorTool(value);
        } else if (key == u"Producer") {
            pdf->setProducer(value);
        } else if (key == u"CreationDate") {
            basic->addCreateDate(xmpDateOfText(value));
        } else if (key == u"ModDate") {
            basic->addModifyDate(xmpDateOfText(value));
        }
    }
    addCommonSchemas(dc, pdf, basic);
}

XmpPacketWriter::~XmpPacketWriter() = default;

// Discards whatever text was collected and resets the about value and the end character. The
// U+FEFF in the begin attribute is the byte order mark, which becomes the bytes EF BB BF once the
// packet is converted to UTF-8.
void XmpPacketWriter::start() {
    text = u"<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    about.clear();
    endChar = u'w';
}

void XmpPacketWriter::addCommonSchemas(const std::shared_ptr<Xmp>& dc,
                                       const std::shared_ptr<Xmp>& pdf,
                                       const std::shared_ptr<Xmp>& basic) {
    // The list holds addresses so that the shared pointers are not copied. Its order is the order
    // of the descriptions in the packet: Dublin Core, PDF, basic.
    for (const auto* schema : {&dc, &pdf, &basic}) {
        if ((*schema)->propertyCount() > 0)
            addDescription(*schema);
    }
}

// Read only by finish(), so it may be called before or after the descriptions are added.
void XmpPacketWriter::setReadOnly() {
    endChar = u'r';
}

// Descriptions already in the text keep the value they were written with, so those added by the
// constructors have an empty rdf:about.
void XmpPacketWriter::setAbout(const std::u16string& text) {
    // An attribute value: escaped like every other text, so the packet stays well-formed.
    about = Xmp::escape(text);
}

// Takes the schema's XML at the moment of the call; properties set on the schema later do not
// reach the packet.
void XmpPacketWriter::addDescription(const std::shared_ptr<Xmp>& schema) {
    addDescription(schema->getXmlns(), schema->toXml());
}

// Both arguments go in verbatim: xmlns must be a finished attribute and xml finished markup.
void XmpPacketWriter::addDescription(const std::u16string& xmlns, const std::u16string& xml) {
    text += u"<rdf:Description rdf:about=\"";
    text += about;
    text += u"\" ";
    text += xmlns;
    text += u'>';
    text += xml;
    text += u"</rdf:Description>\n";
}

std::u16string XmpPacketWriter::finish() const {
    std::u16string packet;
    // A negative count is turned into 0 before the cast, which would otherwise make it a huge
    // unsigned number.
    const size_t padding = paddingLines > 0 ? static_cast<size_t>(paddingLines) : 0;
    // The closing line takes 23 units and the trailer 19, so 32 and 24 leave some slack. The
    // default 20 padding lines add 20 * 100 = 2000.
    packet.reserve(text.size() + 32 + padding * paddingLine.size() + 24);
    packet = text;
    packet += u"</rdf:RDF></x:xmpmeta>\n";
    for (size_t i = 0; i < padding; ++i)
        packet += paddingLine;
    packet += u"<?xpacket end=\"";
    packet += endChar;
    packet += u"\"?>";
    return packet;
}
