#include "pdf/font/SimpleFontDict.h"

#include "pdf/font/PdfFontNames.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"

#include <algorithm>

namespace {

// A code outside 0..255, or beyond the used-code flags, counts as unused.
bool isUsed(const std::vector<int32_t>& used, int32_t code) {
    return code >= 0 && static_cast<size_t>(code) < used.size() && code < 256 &&
           used[static_cast<size_t>(code)] != 0;
}

} // namespace

int32_t SimpleFontDict::firstNamedCode(int32_t first, int32_t last,
                                       const std::array<std::string, 256>& glyphNames) {
    for (int32_t c = std::max(first, 0); c <= last && c < 256; ++c) {
        if (glyphNames[static_cast<size_t>(c)] != PdfFontNames::notdef)
            return c;
    }
    return first;
}

std::unique_ptr<PdfElem> SimpleFontDict::encoding(const std::string& encodingName, int32_t first,
                                                  int32_t last, const std::vector<int32_t>& used,
                                                  const std::array<std::string, 256>& glyphNames) {
    if (encodingName == PdfFontNames::winAnsi)
        return std::make_unique<PdfIdentifier>(PdfNames::WinAnsiEncoding);
    if (encodingName == PdfFontNames::macRoman)
        return std::make_unique<PdfIdentifier>(PdfNames::MacRomanEncoding);
    auto differences = std::make_unique<PdfArr>();
    bool inRun = false;
    for (int32_t c = first; c <= last; ++c) {
        if (!isUsed(used, c)) {
            inRun = false;
            continue;
        }
        if (!inRun)
            differences->add(std::make_unique<PdfNumber>(c));
        inRun = true;
        differences->add(std::make_unique<PdfIdentifier>(glyphNames[static_cast<size_t>(c)], true));
    }
    auto dict = std::make_unique<PdfFrame>(PdfNames::Encoding);
    dict->set(PdfNames::Differences, std::move(differences));
    return dict;
}

std::unique_ptr<PdfArr> SimpleFontDict::widths(int32_t first, int32_t last,
                                               const std::vector<int32_t>& used,
                                               const std::array<int32_t, 256>& widths) {
    auto array = std::make_unique<PdfArr>();
    for (int32_t c = first; c <= last; ++c)
        array->add(
            std::make_unique<PdfNumber>(isUsed(used, c) ? widths[static_cast<size_t>(c)] : 0));
    return array;
}

void SimpleFontDict::useAllCodes(int32_t& first, int32_t& last, std::vector<int32_t>& used) {
    first = 0;
    last = static_cast<int32_t>(used.size()) - 1;
    for (int32_t& u : used)
        u = 1;
}
