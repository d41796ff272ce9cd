// Base of the XMP schemas: one namespace and its properties, kept as finished XML
// text so that the packet writer only has to wrap them into an rdf:Description.
// All text is UTF-16; the document writer converts the finished packet to UTF-8.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

class RdfContainer;
class XmpLangAlt;

class Xmp {
public:
    virtual void addProperty(std::u16string name, std::u16string value);
    virtual std::u16string getXmlns() const;
    virtual void setArrayProperty(std::u16string name, const RdfContainer& container);
    virtual void setProperty(std::u16string name, std::u16string value);
    virtual void setLangAltProperty(std::u16string name, const XmpLangAlt& alternative);
    // The properties one after the other, in the order of their names, no whitespace between.
    virtual std::u16string toXml() const;
    virtual ~Xmp();
    virtual void writeProperty(std::u16string& out, const std::u16string& name,
                               const std::u16string& value) const;

    std::size_t propertyCount() const { return properties.size(); }

    // XML text of a value: the five markup characters as entities, and the characters that
    // XML 1.0 forbids dropped, so that whatever the caller passes leaves the packet well-formed.
    // A carriage return becomes a character reference: a parser would read a bare one as a
    // line feed, and the text would no longer equal the document information it mirrors.
    static std::u16string escape(std::u16string text);
    // The text without the characters XML 1.0 forbids (C0 controls but tab, LF and CR,
    // U+FFFE, U+FFFF, lone surrogates): what a packet can carry of it.
    static std::u16string dropForbidden(const std::u16string& text);

    Xmp(const Xmp&) = delete;
    Xmp& operator=(const Xmp&) = delete;

protected:
    // xmlns:prefix="uri", no space anywhere.
    Xmp(std::u16string_view prefix, std::u16string_view namespaceUri);

private:
    // Ordered by the names as 16-bit code units: capitals before small letters.
    std::map<std::u16string, std::u16string> properties;
    std::u16string xmlns;
};
