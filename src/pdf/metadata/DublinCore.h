// The Dublin Core schema (dc:) of the XMP metadata: title, description, subject,
// creator, publisher; dc:format is always application/pdf.
#pragma once

#include "pdf/metadata/Xmp.h"

#include <string>
#include <string_view>
#include <vector>

// Collects the Dublin Core properties on top of Xmp, which receives the prefix and namespace at
// construction. The add methods take unescaped text and hand it to the base class under the
// constants below.
class DublinCore : public Xmp {
public:
    static constexpr std::u16string_view PREFIX = u"dc";
    static constexpr std::u16string_view NAMESPACE_URI = u"http://purl.org/dc/elements/1.1/";
    // Each property name already contains the prefix, so it is used as the key without further
    // composing. Names such as this one have no add method here.
    static constexpr std::u16string_view CONTRIBUTOR = u"dc:contributor";
    static constexpr std::u16string_view COVERAGE = u"dc:coverage";
    static constexpr std::u16string_view CREATOR = u"dc:creator";
    static constexpr std::u16string_view DATE = u"dc:date";
    static constexpr std::u16string_view DESCRIPTION = u"dc:description";
    static constexpr std::u16string_view FORMAT = u"dc:format";
    static constexpr std::u16string_view IDENTIFIER = u"dc:identifier";
    static constexpr std::u16string_view LANGUAGE = u"dc:language";
    static constexpr std::u16string_view PUBLISHER = u"dc:publisher";
    static constexpr std::u16string_view RELATION = u"dc:relation";
    static constexpr std::u16string_view RIGHTS = u"dc:rights";
    static constexpr std::u16string_view SOURCE = u"dc:source";
    static constexpr std::u16string_view SUBJECT = u"dc:subject";
    static constexpr std::u16string_view TITLE = u"dc:title";
    static constexpr std::u16string_view TYPE = u"dc:type";

    DublinCore();
    ~DublinCore() override;

    // Title and description are single text values.
    void addTitle(std::u16string text);
    void addDescription(std::u16string text);
    // For subject, creator and publisher the one-text form wraps its text in a list and calls the
    // list form, so both give an RDF array: a bag for subjects, a sequence for creators and
    // publishers.
    void addSubject(std::u16string text);
    void addSubject(const std::vector<std::u16string>& texts);
    void addCreator(std::u16string text);
    void addCreator(const std::vector<std::u16string>& texts);
    void addPublisher(std::u16string text);
    void addPublisher(const std::vector<std::u16string>& texts);
};
