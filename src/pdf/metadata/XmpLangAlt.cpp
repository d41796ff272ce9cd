// XML of a language alternative; texts are escaped when stored.
#include "pdf/metadata/XmpLangAlt.h"

#include "pdf/metadata/Xmp.h"

#include <utility>

XmpLangAlt::XmpLangAlt() = default;

// Goes through set(), so the text is escaped here too and a later set() for x-default replaces it.
XmpLangAlt::XmpLangAlt(std::u16string text) {
    set(std::u16string(X_DEFAULT), std::move(text));
}

void XmpLangAlt::set(std::u16string language, std::u16string text) {
    entries.insert_or_assign(std::move(language), Xmp::escape(std::move(text)));
}

void XmpLangAlt::writeItem(std::u16string& out, const std::u16string& language,
                           const std::u16string& text) const {
    // The tag enters the attribute as it stands, while the text was already escaped by set() and
    // must not be escaped again.
    out += u"<rdf:li xml:lang=\"";
    out += language;
    out += u"\" >";
    out += text;
    out += u"</rdf:li>";
}

std::u16string XmpLangAlt::toXml() const {
    // Without entries the result is an empty rdf:Alt element, not an empty string.
    std::u16string out = u"<rdf:Alt>";
    for (const auto& [language, text] : entries)
        writeItem(out, language, text);
    out += u"</rdf:Alt>";
    return out;
}
