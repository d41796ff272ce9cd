/*
 * Wraps a font file's bytes in a PDF stream: each constructor passes the bytes to PdfStream, adds
 * its own dictionary entries and then compresses with zip().
 */
#include "pdf/font/StreamFont.h"

#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "util/NumberText.h"

StreamFont::StreamFont(std::string bytes, const std::vector<int32_t>& lengths) try
    : PdfStream(std::move(bytes)) {
    // Keys count from 1: lengths {10, 20} give /Length1 10 and /Length2 20.
    for (size_t i = 0; i < lengths.size(); ++i) {
        set(PdfIdentifier("Length" + intToString(static_cast<int32_t>(i + 1)), true),
            std::make_unique<PdfNumber>(lengths[i]));
    }
    zip();
} catch (...) {
    throw "StreamFont::StreamFont ::: Error while contructing StreamFont(string charSeq, "
          "vector<int>& lengths)";
}

StreamFont::StreamFont(std::string bytes, const std::string& subtype) try
    : PdfStream(std::move(bytes)) {
    if (!subtype.empty())
        set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(subtype, true));
    zip();
} catch (...) {
    throw "StreamFont::StreamFont ::: Error while constructing StreamFont(string charSeq, "
          "string subType)";
}

StreamFont::~StreamFont() = default;

std::unique_ptr<PdfElem> StreamFont::doClone() const {
    // The defaulted copy constructor does not run the bodies above, so zip() is not called here
    // again.
    return std::make_unique<StreamFont>(*this);
}
