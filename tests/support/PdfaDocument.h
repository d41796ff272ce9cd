// Writes a PDF/A document the way a conversion does: new document, header, conformance, ICC
// output intent, image pages, document information, end. Image files go through the
// conversion routine of ToPDF; generated images of a given colour space, which no scan gives,
// through the engine itself.
#pragma once

#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfDate.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"
#include "pdf/objects/PdfStream.h"
#include "plugin/ImageConversion.h"
#include "util/StringUtil.h"

#include <memory>
#include <string>
#include <vector>

namespace pdfa {

// A page with one 2 x 2 image in the device space of 1 (gray), 3 (RGB) or 4 (CMYK)
// components.
inline void addImagePage(PdfEngine& e, int components) {
    const PdfIdentifier& space = components == 1   ? PdfNames::DeviceGray
                                 : components == 4 ? PdfNames::DeviceCMYK
                                                   : PdfNames::DeviceRGB;
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::Contents,
              e.addObject(std::make_unique<PdfStream>("q 100 0 0 100 50 50 cm /Im1 Do Q")));
    page->set(PdfNames::MediaBox, std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, 200, 200}));
    auto image = std::make_unique<PdfStream>(std::string(4 * components, '\x60'));
    image->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::XObject));
    image->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Image));
    image->set(PdfNames::Width, std::make_unique<PdfNumber>(int32_t(2)));
    image->set(PdfNames::Height, std::make_unique<PdfNumber>(int32_t(2)));
    image->set(PdfNames::ColorSpace, std::make_unique<PdfIdentifier>(space));
    image->set(PdfNames::BitsPerComponent, std::make_unique<PdfNumber>(int32_t(8)));
    auto xobjects = std::make_unique<PdfFrame>();
    xobjects->set(PdfIdentifier("Im1", true), e.addObject(std::move(image)));
    auto resources = std::make_unique<PdfFrame>();
    resources->set(PdfNames::XObject, std::move(xobjects));
    page->set(PdfNames::Resources, e.addObject(std::move(resources)));
    e.appendPage(std::move(page));
}

inline std::unique_ptr<PdfStr> unicodeString(const std::string& utf8) {
    return std::make_unique<PdfStr>(utf8ToWide(utf8), PdfNames::encodingUnicode);
}

// The document information as a conversion sets it, with the current local time.
inline void addInfo(PdfEngine& e, const std::string& author, const std::string& subject,
                    const std::string& keywords) {
    auto info = std::make_unique<PdfFrame>();
    info->set(PdfNames::Title, unicodeString(""));
    info->set(PdfNames::Author, unicodeString(author));
    info->set(PdfNames::Subject, unicodeString(subject));
    info->set(PdfNames::Keywords, unicodeString(keywords));
    info->set(PdfNames::Creator, unicodeString("Orvalis"));
    info->set(PdfNames::CreationDate, std::make_unique<PdfDate>());
    info->set(PdfNames::ModDate, std::make_unique<PdfDate>());
    info->set(PdfNames::Producer, unicodeString("lumPdfProducer"));
    e.getTrailer()->set(PdfNames::Info, e.addObject(std::move(info)));
}

struct Document {
    std::string profile;
    int components = 1; // of the page images
    int pages = 2;
    std::string author, subject, keywords;
    // Image files to show, one a page, in place of the generated images.
    std::vector<std::string> images = {};
};

// A4 pages of the image files (a TIFF's first page as Group 4, a JPEG as it is).
inline std::string convert(const std::string& path, const Document& d) {
    ImageConversion c;
    c.destination = utf8ToWide(path);
    for (const std::string& image : d.images)
        c.sources.push_back(utf8ToWide(image));
    c.options.profile = d.profile;
    c.author = utf8ToWide(d.author);
    c.subject = utf8ToWide(d.subject);
    c.keywords = utf8ToWide(d.keywords);
    return convertImages(c, [](int32_t) { return true; }) ? "" : "the conversion failed";
}

// Empty when written; otherwise what failed.
inline std::string write(const std::string& path, const Document& d) {
    if (!d.images.empty())
        return convert(path, d);
    PdfEngine e;
    e.newDocument();
    std::string failure;
    if (!e.beginDocument(utf8ToWide(path)))
        failure = "beginDocument failed";
    else if (e.setConformanceA(); e.setOutputIntent(utf8ToWide(d.profile)) != 0)
        failure = "setOutputIntent failed";
    for (int i = 0; failure.empty() && i < d.pages; ++i) {
        try {
            addImagePage(e, d.components);
        } catch (const char* text) {
            failure = text;
        }
        if (failure.empty() && !e.flushObjects())
            failure = "flushObjects failed";
    }
    if (failure.empty()) {
        addInfo(e, d.author, d.subject, d.keywords);
        if (!e.endDocument())
            failure = "endDocument failed";
    }
    e.releaseObjects();
    return failure;
}

} // namespace pdfa
