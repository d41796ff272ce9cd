// A page dictionary with its boxes: /Type /Page, the media box it keeps a handle on, and the
// optional resources, rotation and crop, trim, art and bleed boxes, each written only when
// given. Pages of a balanced tree (PdfPagesTree) and of PdfEngine::newPage are made of it.
#pragma once

#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfRectangle.h"

#include <map>
#include <memory>
#include <string>

class PdfPage : public PdfFrame {
public:
    // The box names a page takes besides its media box, in the order they are written.
    static constexpr const char* boxNames[4] = {"crop", "trim", "art", "bleed"};

    // boxes: rectangles under the names of boxNames (others are passed over), copied.
    // rotate: a multiple of 90 (0: no /Rotate); anything else throws a message text.
    PdfPage(std::unique_ptr<PdfRectangle> mediaBox,
            const std::map<std::string, PdfRectangle>& boxes = {},
            std::unique_ptr<PdfElem> resources = nullptr, int32_t rotate = 0);
    // A deep copy whose handle is on its own media box.
    PdfPage(const PdfPage& other);
    PdfPage& operator=(const PdfPage&) = delete;
    ~PdfPage() override;

    // /Contents: the content stream's reference, taken over.
    void setContents(std::unique_ptr<PdfElem> contents);
    // The media box, owned by the dictionary.
    PdfRectangle* getMediaBox() const { return mediaBox; }
    // Replaces the media box by one with x and y exchanged (a page turned a quarter) and
    // returns it.
    PdfRectangle* swapMediaBox();

protected:
    std::unique_ptr<PdfElem> doClone() const override;

private:
    PdfRectangle* mediaBox;
};
