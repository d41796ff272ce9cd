// Writes the XMP metadata packet of a PDF/A document: the xpacket header, x:xmpmeta and
// rdf:RDF, one rdf:Description per schema, padding lines and the xpacket trailer. The
// packet is UTF-16 text; the document writer converts it to UTF-8 for /Metadata.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class PdfFrame;
class Xmp;

class XmpPacketWriter {
public:
    // 99 spaces and a line feed: room for an editor to grow the packet in place.
    static const std::u16string paddingLine;
    static constexpr std::u16string_view encodingUtf8 = u"UTF-8";
    static constexpr std::u16string_view encodingUtf16 = u"UTF-16";
    static constexpr std::u16string_view encodingUtf16BE = u"UTF-16BE";
    static constexpr std::u16string_view encodingUtf16LE = u"UTF-16LE";

    // Level codes of the dictionary constructor: PDF/A-1 conformance A and B.
    static constexpr int32_t levelA = 3;
    static constexpr int32_t levelB = 4;

    // The packet is the same for every encoding name.
    XmpPacketWriter(const std::u16string& encoding, int32_t paddingLines);
    // From the document information dictionary (may be null); levels 3 and 4 add the
    // PDF/A identification with conformance "A" or "B".
    XmpPacketWriter(const PdfFrame* info, int32_t level);
    // From Info key names ("Title", "Author", ...) to texts.
    explicit XmpPacketWriter(const std::map<std::u16string, std::u16string>& values);
    ~XmpPacketWriter();

    XmpPacketWriter(const XmpPacketWriter&) = delete;
    XmpPacketWriter& operator=(const XmpPacketWriter&) = delete;

    // The trailer says end="r" instead of end="w".
    void setReadOnly();
    // The rdf:about of the descriptions added afterwards.
    void setAbout(const std::u16string& text);
    void addDescription(const std::shared_ptr<Xmp>& schema);
    void addDescription(const std::u16string& xmlns, const std::u16string& xml);
    // The whole packet with its closing lines, padding and trailer. The writer keeps the
    // packet open, so a second call gives the same text.
    std::u16string finish() const;

private:
    void start();
    // Adds the descriptions of the three common schemas that hold properties.
    void addCommonSchemas(const std::shared_ptr<Xmp>& dc, const std::shared_ptr<Xmp>& pdf,
                          const std::shared_ptr<Xmp>& basic);

    int32_t paddingLines = 20;
    std::u16string text;
    std::u16string about;
    char16_t endChar = u'w';
};
