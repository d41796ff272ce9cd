// The page builders of PdfEngine: one image file, or one line of text, on a new page. An image
// page is written to the file at once, so a document of any length holds at most one page's
// objects (and one image's data) in memory. Also the page list: pages made one by one with
// their own registries, references handed out by page number before the pages exist.
#include "pdf/document/PdfEngine.h"

#include "pdf/document/PageResources.h"
#include "pdf/document/PdfPage.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/image/PdfImage.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfResources.h"
#include "pdf/objects/PdfStr.h"
#include "pdf/objects/PdfStream.h"
#include "util/NumberText.h"

#include <limits>

namespace {

// A4 is 210 by 297 mm; at 72 points to the inch that gives 595.3 by 841.9, rounded here to whole
// points.
constexpr int32_t a4Width = 595;
constexpr int32_t a4Height = 842;

// With images the array becomes [/PDF /Text /ImageB /ImageC /ImageI]; without them it stays at its
// first name.
std::unique_ptr<PdfArr> procSets(bool images) {
    auto sets = std::make_unique<PdfArr>(std::make_unique<PdfIdentifier>(PdfNames::PDF));
    if (images)
        for (const char* name : {"Text", "ImageB", "ImageC", "ImageI"})
            sets->add(std::make_unique<PdfIdentifier>(name, true));
    return sets;
}

// The lower left corner is fixed at the origin, so an A4 page gets [0 0 595 842].
std::unique_ptr<PdfArr> mediaBox(int32_t width, int32_t height) {
    return std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, width, height});
}

// A content stream of the text as it is: no filter, /Length its size.
std::unique_ptr<PdfStream> contentStream(std::string text) {
    return std::make_unique<PdfStream>(std::move(text));
}

} // namespace

int32_t PdfEngine::addImagePage(const std::u16string& path, int32_t mx, int32_t my) {
    return addImagePage2(path, mx, my, a4Width, a4Height);
}

int32_t PdfEngine::addImagePage2(const std::u16string& path, int32_t mx, int32_t my, int32_t width,
                                 int32_t height) {
    // Fails before anything is added to the document.
    PdfImage image(path);
    // The move picks the PdfImage&& overload, which does the work for all four image entry points.
    return addImagePage2(std::move(image), mx, my, width, height);
}

int32_t PdfEngine::addImagePage(PdfImage&& image, int32_t mx, int32_t my) {
    return addImagePage2(std::move(image), mx, my, a4Width, a4Height);
}

int32_t PdfEngine::addImagePage2(PdfImage&& image, int32_t mx, int32_t my, int32_t width,
                                 int32_t height) {
    // The content text is asked of the image while it is still whole: createXObject below consumes
    // it, so the two calls must keep this order.
    std::unique_ptr<PdfEngineRef> contents =
        addObject(contentStream(image.getPageContent(mx, my, width, height)));
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::Contents, std::move(contents));
    page->set(PdfNames::MediaBox, mediaBox(width, height));

    auto resources = std::make_unique<PdfFrame>();
    resources->set(PdfNames::ProcSet, procSets(true));
    // The image's data moves into the XObject: it is not copied.
    std::unique_ptr<PdfEngineRef> xobject = addObject(std::move(image).createXObject());
    auto xobjects = std::make_unique<PdfFrame>();
    xobjects->set(PdfIdentifier("Img1", true), std::move(xobject));
    resources->set(PdfNames::XObject, std::move(xobjects));

    // A new registry takes the place of the last page's, so that resources named from here on do
    // not gather in the old one.
    setCurrentPageResources(std::make_shared<PageResources>());
    page->set(PdfNames::Resources, addObject(std::move(resources)));
    appendPage(std::move(page));
    // The flush comes last, when contents, XObject, resources and page have all been added.
    // Callers get 0 for success and 1 for a failure, whatever value flushObjects gave.
    return flushObjects() ? 1 : 0;
}

int32_t PdfEngine::addTextPage(std::string text) {
    std::string data = "BT\n";
    // An empty text leaves just "BT\nET", an empty text object, so the page is blank but its
    // content is still well formed.
    if (!text.empty()) {
        data += "200 600 Td\n/F1 12 Tf\n";
        // The escaped text stands directly before Tj, so escapeLiteral has to return the complete
        // string operand.
        data += PdfStr::escapeLiteral(text);
        data += " Tj\n";
    }
    data += "ET";

    std::unique_ptr<PdfEngineRef> contents = addObject(contentStream(std::move(data)));
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::Contents, std::move(contents));
    page->set(PdfNames::MediaBox, mediaBox(a4Width, a4Height));
    auto resources = std::make_unique<PdfFrame>();
    resources->set(PdfNames::ProcSet, procSets(false));

    setCurrentPageResources(std::make_shared<PageResources>());
    page->set(PdfNames::Resources, addObject(std::move(resources)));
    appendPage(std::move(page));
    // Unlike the image pages, nothing is flushed here; the page's objects stay with the engine
    // until something else writes them.
    return 0;
}

int32_t PdfEngine::addTextPage2(std::string text, std::unique_ptr<PdfElem> font,
                                const std::string& fontName, int32_t x, int32_t y, int32_t size) {
    // The content names the font as the font dictionary writes its key.
    const PdfIdentifier fontKey(fontName, true);
    // With x 50, y 700 and size 12 the text starts "BT\n50 700 Td\n", then comes the font's key
    // and "12 Tf". An empty text is not left out as in addTextPage: its Tj is written all the
    // same.
    std::string data = "BT\n" + intToString(x) + " " + intToString(y) + " Td\n" +
                       fontKey.getText() + " " + intToString(size) + " Tf\n" +
                       PdfStr::escapeLiteral(text) + " Tj\nET";
    std::unique_ptr<PdfStream> content = contentStream(std::move(data));
    // Has to happen while the stream is still owned here; the next step gives it away to
    // addObject.
    content->zip();

    std::unique_ptr<PdfEngineRef> contents = addObject(std::move(content));
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::Contents, std::move(contents));
    page->set(PdfNames::MediaBox, mediaBox(a4Width, a4Height));
    auto resources = std::make_unique<PdfFrame>();
    resources->set(PdfNames::ProcSet, procSets(false));
    auto fonts = std::make_unique<PdfFrame>();
    // The page's font dictionary takes over the font object, under the same key that the Tf
    // operator names.
    fonts->set(fontKey, std::move(font));
    resources->set(PdfNames::Font, std::move(fonts));

    setCurrentPageResources(std::make_shared<PageResources>());
    page->set(PdfNames::Resources, addObject(std::move(resources)));
    appendPage(std::move(page));
    return 0;
}

// The first call for a number reserves a reference, and later calls return the same one. The page
// list owns it, so callers must not delete it.
PdfEngineRef* PdfEngine::getPageReference(int32_t n) {
    if (n < 1)
        throw "PdfEngine::getPageReference ::: page numbers index should be >= 1";
    // This creates the entry if there is none, so an entry alone does not mean that a page exists;
    // only its placed flag does.
    PageEntry& entry = pageList[n];
    if (entry.ref == nullptr)
        entry.ref = newReference();
    return entry.ref.get();
}

// Needs no page under that number. It also steers newPage, which takes the number after it: after
// 4 is set, the next new page is 5.
void PdfEngine::setCurrentPageNumber(int32_t n) {
    if (n < 1)
        throw "PdfEngine::setCurrentPageNumber ::: page numbers index should be >= 1";
    currentPage = n;
}

PdfEngineRef* PdfEngine::placeCurrentPage(std::unique_ptr<PdfFrame> page) {
    if (page == nullptr)
        throw "PdfEngine::placeCurrentPage ::: no page";
    PdfEngineRef* ref = getCurrentPageReference();
    PageEntry& entry = pageList[currentPage];
    if (entry.placed)
        throw "PdfEngine::placeCurrentPage ::: the page number holds a page already";
    // The flag is set only after the object is stored, so a throw from setObject leaves the number
    // free for another try.
    setObject(std::move(page), ref);
    entry.placed = true;
    return ref;
}

PdfPage* PdfEngine::newPage(int32_t width, int32_t height) {
    if (trailer == nullptr || catalog == nullptr)
        throw "PdfEngine::newPage ::: no document";
    // Checked before the addition below, since adding 1 to the largest int32_t would be signed
    // overflow, which is undefined.
    if (currentPage == std::numeric_limits<int32_t>::max())
        throw "PdfEngine::newPage ::: too many pages";
    const int32_t n = currentPage + 1;
    // A lookup that inserts nothing: the list gains an entry only once attachPage has succeeded.
    auto found = pageList.find(n);
    if (found != pageList.end() && found->second.placed)
        throw "PdfEngine::newPage ::: the page number holds a page already";

    auto page = std::make_unique<PdfPage>(std::make_unique<PdfRectangle>(0, 0, width, height, 0));
    // Taken before the page is moved away. The caller gets a plain pointer and does not own the
    // page.
    PdfPage* raw = page.get();
    // If getPageReference(3) was called while page 2 was current, page 3 is attached under that
    // reserved reference, so links made earlier lead to it.
    PdfEngineRef* reserved = found != pageList.end() ? found->second.ref.get() : nullptr;
    PdfEngineRef* kid = attachPage(std::move(page), reserved);
    PageEntry& entry = pageList[n];
    // The page list keeps a reference of its own: /Kids owns the one appendPage gives.
    if (entry.ref == nullptr)
        entry.ref = std::make_unique<PdfEngineRef>(*kid);
    entry.placed = true;
    // Moves on only after the page is attached; if attachPage throws, the current page is still
    // the one before.
    currentPage = n;
    setCurrentPageResources(std::make_shared<PageResources>());
    return raw;
}

// The caller passes its own message, so the exception names the method that was called. The number
// is tested first because 0 means that no page is current, and the cast gives null for a missing
// object as well as for one that is no dictionary.
PdfFrame* PdfEngine::currentPageObject(const char* failure) {
    if (currentPage < 1)
        throw failure;
    auto* page = dynamic_cast<PdfFrame*>(getObject(getCurrentPageReference()->getObjectNumber()));
    if (page == nullptr)
        throw failure;
    return page;
}

void PdfEngine::addContents(PdfCharSeq& builder) {
    PdfFrame* page = currentPageObject("PdfEngine::addContents ::: the current page is not in the "
                                       "table");
    // The registry the builder named its resources in.
    auto* registry = dynamic_cast<PageResources*>(builder.getPageResources());
    // A builder without a PageResources of its own falls back on the registry of the current page.
    if (registry == nullptr)
        registry = currentResources.get();
    if (registry == nullptr)
        throw "PdfEngine::addContents ::: the page has no resource registry";
    // Added only after the page and registry checks, so a refused call leaves no stray content
    // stream behind.
    std::unique_ptr<PdfEngineRef> contents = addObject(contentStream(builder.getContent()));
    page->set(PdfNames::Contents, std::move(contents));
    std::unique_ptr<PdfResources> named = registry->createResources();
    PdfElem* kept = page->get(PdfNames::Resources);
    // Without a dictionary to merge into, the page takes the new one whole.
    if (kept == nullptr || !kept->isDict()) {
        page->set(PdfNames::Resources, std::move(named));
        return;
    }
    // Contents given again: the registry handed what the text named to the page the first
    // time, and the text still names it; anything it holds since joins the page's.
    for (const PdfIdentifier* key :
         {&PdfNames::Font, &PdfNames::XObject, &PdfNames::ColorSpace, &PdfNames::Pattern,
          &PdfNames::Shading, &PdfNames::ExtGState, &PdfNames::Properties}) {
        // Removing the entry hands its ownership over, so it can move into the page's dictionary
        // without a copy. A category with nothing in it gives null and is passed over.
        std::unique_ptr<PdfElem> dict = named->remove(*key);
        if (dict != nullptr && dict->isDict())
            PageResources::putOrMerge(
                *static_cast<PdfFrame*>(kept), *key,
                std::unique_ptr<PdfFrame>(static_cast<PdfFrame*>(dict.release())));
    }
}

void PdfEngine::setUserUnit(double unit) {
    PdfFrame* page = currentPageObject("PdfEngine::setUserUnit ::: the current page is not in the "
                                       "table");
    // The unit scales the page's coordinates: with 2, a width of 595 measures 1190 points.
    page->set(PdfNames::UserUnit, std::make_unique<PdfNumber>(unit));
}
