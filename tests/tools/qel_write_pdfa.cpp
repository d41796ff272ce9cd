// Writes a PDF/A document for the end-to-end tests:
//   qel_write_pdfa <out.pdf> <profile.icc> <image components 1|3|4> <author> <subject> <keywords>
//                  [<image file>...]
// Without image files it shows two generated 2 x 2 images of the given components, through the
// engine; with them, one page per file, converted as ToPDF converts them. Exits 0 when
// written; otherwise prints what failed and exits 1 (2 for bad arguments).
#include "PdfaDocument.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string components = argc >= 7 ? argv[3] : "";
    if (components != "1" && components != "3" && components != "4") {
        std::fputs("usage: qel_write_pdfa <out.pdf> <profile.icc> 1|3|4 <author> <subject> "
                   "<keywords> [<image file>...]\n",
                   stderr);
        return 2;
    }
    const std::string failure =
        pdfa::write(argv[1], {argv[2], components[0] - '0', 2, argv[4], argv[5], argv[6],
                              std::vector<std::string>(argv + 7, argv + argc)});
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return 0;
}
