// A language alternative (rdf:Alt of texts tagged with xml:lang), as used by dc:title
// and dc:description.
#pragma once

#include <map>
#include <string>
#include <string_view>

class XmpLangAlt {
public:
    static constexpr std::u16string_view X_DEFAULT = u"x-default";

    XmpLangAlt();
    // An alternative whose x-default entry is the text.
    explicit XmpLangAlt(std::u16string text);

    // Replaces an earlier entry of the same language.
    void set(std::u16string language, std::u16string text);
    void writeItem(std::u16string& out, const std::u16string& language,
                   const std::u16string& text) const;
    std::u16string toXml() const;

private:
    // Language tag to escaped text, ordered by the tags as 16-bit code units.
    std::map<std::u16string, std::u16string> entries;
};
