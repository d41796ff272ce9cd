// Property storage and XML escaping shared by every XMP schema.
#include "pdf/metadata/Xmp.h"

#include "pdf/metadata/RdfContainer.h"
#include "pdf/metadata/XmpLangAlt.h"

#include <utility>

Xmp::Xmp(std::u16string_view prefix, std::u16string_view namespaceUri) {
    // The 9 extra units are the fixed text around the two arguments: 6 for xmlns:, 2 for the
    // equals sign with the opening quote, 1 for the closing quote.
    xmlns.reserve(prefix.size() + namespaceUri.size() + 9);
    xmlns += u"xmlns:";
    xmlns += prefix;
    xmlns += u"=\"";
    xmlns += namespaceUri;
    xmlns += u'"';
}

Xmp::~Xmp() = default;

// Adding under a name that is already present replaces its value, because the call ends in
// setProperty(); no second element of that name appears.
void Xmp::addProperty(std::u16string name, std::u16string value) {
    setProperty(std::move(name), std::move(value));
}

std::u16string Xmp::getXmlns() const {
    return xmlns;
}

void Xmp::setArrayProperty(std::u16string name, const RdfContainer& container) {
    // The container's XML is stored as it is. Passing it through escape() would turn its tags into
    // visible text.
    properties.insert_or_assign(std::move(name), container.toXml());
}

void Xmp::setProperty(std::u16string name, std::u16string value) {
    // Escaping happens once, on the way in, so toXml() can write stored values verbatim. The name
    // is not escaped and must already be a valid qualified XML name.
    properties.insert_or_assign(std::move(name), escape(std::move(value)));
}

void Xmp::setLangAltProperty(std::u16string name, const XmpLangAlt& alternative) {
    properties.insert_or_assign(std::move(name), alternative.toXml());
}

std::u16string Xmp::toXml() const {
    std::u16string out;
    for (const auto& [name, value] : properties)
        writeProperty(out, name, value);
    return out;
}

void Xmp::writeProperty(std::u16string& out, const std::u16string& name,
                        const std::u16string& value) const {
    out += u'<';
    out += name;
    out += u'>';
    out += value;
    out += u"</";
    out += name;
    out += u'>';
}

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::u16string Xmp::dropForbidden(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A low surrogate that reaches this test has no partner, since the branch below consumes
        // the second half of each valid pair.
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF ||
            isLowSurrogate(c))
            continue;
        if (isHighSurrogate(c)) {
            if (i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
                out += c;
                // Advancing i here keeps the loop from meeting the low half again and dropping it
                // as unpaired.
                out += text[++i];
            }
            // A high surrogate at the end of the text or before an ordinary character is dropped
            // alone: 0xD83D followed by "a" leaves "a".
            continue;
        }
        out += c;
    }
    return out;
}

std::u16string Xmp::escape(std::u16string text) {
    std::u16string out;
    out.reserve(text.size());
    // One pass over the cleaned text, so the ampersands of the entities written here are not
    // escaped again: a<b becomes a&lt;b. Escaping a text twice would change it, so callers pass
    // raw text.
    for (char16_t c : dropForbidden(text)) {
        switch (c) {
        case u'"':
            out += u"&quot;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'\'':
            out += u"&apos;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'\r':
            out += u"&#13;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
