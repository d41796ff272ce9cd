// The XMP basic schema (xmp:) of the XMP metadata: creator tool, dates, nickname,
// identifiers.
#pragma once

#include "pdf/metadata/Xmp.h"

#include <string>
#include <string_view>
#include <vector>

// Holds no data of its own: the constants give the names and the base class keeps the values, so a
// property without a setter here can be stored through setProperty() with its constant.
class XmpBasicSchema : public Xmp {
public:
    // Must equal the part before the colon in the names below; otherwise the elements would use a
    // prefix that getXmlns() does not declare.
    static constexpr std::u16string_view PREFIX = u"xmp";
    static constexpr std::u16string_view NAMESPACE_URI = u"http://ns.adobe.com/xap/1.0/";
    static constexpr std::u16string_view ADVISORY = u"xmp:Advisory";
    static constexpr std::u16string_view BASE_URL = u"xmp:BaseURL";
    static constexpr std::u16string_view CREATE_DATE = u"xmp:CreateDate";
    static constexpr std::u16string_view CREATOR_TOOL = u"xmp:CreatorTool";
    static constexpr std::u16string_view IDENTIFIER = u"xmp:Identifier";
    static constexpr std::u16string_view METADATA_DATE = u"xmp:MetadataDate";
    static constexpr std::u16string_view MODIFY_DATE = u"xmp:ModifyDate";
    static constexpr std::u16string_view NICKNAME = u"xmp:Nickname";
    static constexpr std::u16string_view THUMBNAILS = u"xmp:Thumbnails";

    XmpBasicSchema();
    ~XmpBasicSchema() override;

    void addCreatorTool(std::u16string text);
    // Dates are stored as given, so they must already be in XMP form, as PdfDate::pdfDateToXmp()
    // returns them.
    void addCreateDate(std::u16string text);
    void addModifyDate(std::u16string text);
    void addMetadataDate(std::u16string text);
    void addNickname(std::u16string text);
    void addIdentifiers(const std::vector<std::u16string>& texts);
};
