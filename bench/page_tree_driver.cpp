// Writes a document of many pages through the balanced page tree (or, with --linear, one
// node): each page is made, stored and written at once, and only the references stay until the
// tree's nodes are written at the end. Page i (from 1) has the media box [i 0 i+200 200] and
// shows its number in Helvetica, so that readers can tell the order.
//   page_tree_driver [--linear] [--pages n] out.pdf
// Prints the pages and the seconds the document took; for bench/compare_page_tree.py.
#include "pdf/document/PdfEngine.h"
#include "pdf/document/PdfPage.h"
#include "pdf/document/PdfPagesTree.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfStream.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::unique_ptr<PdfFrame> helvetica() {
    auto font = std::make_unique<PdfFrame>(PdfIdentifier("Font", true));
    font->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>("Type1", true));
    font->set(PdfIdentifier("BaseFont", true), std::make_unique<PdfIdentifier>("Helvetica", true));
    font->set(PdfIdentifier("Encoding", true),
              std::make_unique<PdfIdentifier>("WinAnsiEncoding", true));
    return font;
}

bool writeDocument(const char* path, int32_t pages, bool linear) {
    PdfEngine e;
    e.newDocument();
    if (!e.beginDocument(utf8ToWide(path)))
        return false;
    std::unique_ptr<PdfEngineRef> font = e.addObject(helvetica());
    PdfPagesTree tree(e);
    PdfEngineRef rootRef(&e, 1, 0);
    if (linear)
        tree.setLinearMode(&rootRef);
    for (int32_t i = 1; i <= pages; ++i) {
        const std::string number = intToString(i);
        const std::string x = intToString(i + 20);
        auto content =
            std::make_unique<PdfStream>("BT /F1 24 Tf " + x + " 90 Td (Page " + number + ") Tj ET");
        auto resources = std::make_unique<PdfFrame>();
        auto fonts = std::make_unique<PdfFrame>();
        fonts->set(PdfIdentifier("F1", true), std::make_unique<PdfEngineRef>(*font));
        resources->set(PdfNames::Font, std::move(fonts));
        auto page = std::make_unique<PdfPage>(std::make_unique<PdfRectangle>(i, 0, i + 200, 200, 0),
                                              std::map<std::string, PdfRectangle>(),
                                              std::move(resources), 0);
        page->setContents(e.addObject(std::move(content)));
        e.setCurrentPageNumber(i);
        tree.Ins(std::move(page));
        if (!e.flushObjects())
            return false;
    }
    tree.writePageTree();
    return e.endDocument();
}

} // namespace

int main(int argc, char** argv) {
    bool linear = false;
    long pages = 100000;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--linear") == 0)
            linear = true;
        else if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc)
            pages = std::strtol(argv[++i], nullptr, 10);
        else
            break;
    }
    if (argc - i != 1 || pages < 1 || pages > 5000000) {
        std::fprintf(stderr, "usage: page_tree_driver [--linear] [--pages n] out.pdf\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        if (!writeDocument(argv[i], static_cast<int32_t>(pages), linear)) {
            std::fprintf(stderr, "%s: the file cannot be written\n", argv[i]);
            return 1;
        }
    } catch (const char* text) {
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%ld pages in %.3f s\n", pages, took.count());
    return 0;
}
