/*
 * Builds a page as a dictionary that owns its boxes, with mediaBox a plain pointer into the
 * /MediaBox entry. The constructor refuses a missing box or a bad rotation before it stores
 * anything. Whatever replaces or copies that entry must move the pointer along, as swapMediaBox
 * and the copy constructor do.
 */
#include "pdf/document/PdfPage.h"

#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"

namespace {

// The page key of each name of PdfPage::boxNames, in the same order.
const PdfIdentifier* boxKey(size_t index) {
    static const PdfIdentifier* const keys[4] = {&PdfNames::CropBox, &PdfNames::TrimBox,
                                                 &PdfNames::ArtBox, &PdfNames::BleedBox};
    return keys[index];
}

} // namespace

PdfPage::PdfPage(std::unique_ptr<PdfRectangle> box,
                 const std::map<std::string, PdfRectangle>& boxes,
                 std::unique_ptr<PdfElem> resources, int32_t rotate)
    : PdfFrame(PdfNames::Page), mediaBox(box.get()) {
    if (box == nullptr)
        throw "PdfPage::PdfPage ::: no media box";
    // Readers take /Rotate in quarter turns only.
    if (rotate % 90 != 0)
        throw "PdfPage::PdfPage ::: rotation should be a multiple of 90";
    set(PdfNames::MediaBox, std::move(box));
    if (resources != nullptr)
        set(PdfNames::Resources, std::move(resources));
    if (rotate != 0)
        set(PdfNames::Rotate, std::make_unique<PdfNumber>(rotate));
    for (size_t i = 0; i < std::size(boxNames); ++i) {
        auto it = boxes.find(boxNames[i]);
        if (it != boxes.end())
            set(*boxKey(i), std::make_unique<PdfRectangle>(it->second));
    }
}

// The base is copied first, so get finds the box in this page's own dictionary. Taking
// other.mediaBox instead would leave a pointer into the other page.
PdfPage::PdfPage(const PdfPage& other)
    : PdfFrame(other), mediaBox(dynamic_cast<PdfRectangle*>(get(PdfNames::MediaBox))) {}

PdfPage::~PdfPage() = default;

void PdfPage::setContents(std::unique_ptr<PdfElem> contents) {
    set(PdfNames::Contents, std::move(contents));
}

PdfRectangle* PdfPage::swapMediaBox() {
    std::unique_ptr<PdfRectangle> swapped = mediaBox->rotate();
    // The address is taken before the move below empties swapped.
    mediaBox = swapped.get();
    // The old box passes back here and goes.
    set(PdfNames::MediaBox, std::move(swapped));
    return mediaBox;
}

std::unique_ptr<PdfElem> PdfPage::doClone() const {
    return std::make_unique<PdfPage>(*this);
}
