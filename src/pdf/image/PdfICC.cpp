// Builds the profile stream of a PDF/A output intent from a checked ICC profile.
#include "pdf/image/PdfICC.h"

#include "pdf/image/ICCprof.h"
#include "pdf/objects/PdfIdentifier.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"

#include <limits>
#include <vector>

namespace {

// The device space of a profile with n components, or null.
const PdfIdentifier* alternateSpace(int32_t n) {
    // The count alone decides, not the profile's colour space: a "Lab " profile has 3 components
    // and gets DeviceRGB, while "2CLR" (2) or an unknown signature (0) gets null.
    switch (n) {
    case 1:
        return &PdfNames::DeviceGray;
    case 3:
        return &PdfNames::DeviceRGB;
    case 4:
        return &PdfNames::DeviceCMYK;
    default:
        return nullptr;
    }
}

} // namespace

PdfICC::PdfICC(const ICCprof* profile) {
    try {
        // A null profile ends in the same null as an unsupported count, so the throw below comes
        // before the profile is dereferenced.
        const PdfIdentifier* alternate =
            profile != nullptr ? alternateSpace(profile->getComponents()) : nullptr;
        if (alternate == nullptr)
            throw "PdfICC::PdfICC ::: unsupported number of colour components";
        set(PdfNames::ALTERNATE, std::make_unique<PdfIdentifier>(*alternate));
        set(PdfNames::N, std::make_unique<PdfNumber>(profile->getComponents()));
        std::vector<uint8_t> data;
        profile->getData(data);
        text.assign(data.begin(), data.end());
        // Taken before zip(), while text still holds the plain profile bytes; a size past 32 bits
        // is capped instead of wrapping.
        rawSize = static_cast<uint32_t>(
            std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max()));
        zip();
    } catch (const char*) {
        // Replaces the text of whichever step threw, so callers get one message; other exception
        // types, such as std::bad_alloc, pass through unchanged.
        throw "PdfICC::PdfICC ::: Error while reading ICC profile";
    }
}

std::unique_ptr<PdfICC> PdfICC::outputIntentFromFile(const std::u16string& path) {
    // The profile is needed only while its stream is made.
    const std::unique_ptr<ICCprof> profile = ICCprof::Gen(path);
    // Checked here because the constructor accepts a profile of any version: 2.4.0 (bytes 2, 0x40)
    // passes, 4.0 is refused.
    if (!profile->isVersionUpTo2_4())
        throw "PdfICC::outputIntentFromFile ::: ICC profile of a version after 2.4, which "
              "PDF/A-1 does not take";
    return std::make_unique<PdfICC>(profile.get());
}

PdfICC::PdfICC(const PdfICC& other) = default;

PdfICC::~PdfICC() = default;

std::unique_ptr<PdfElem> PdfICC::doClone() const {
    return std::make_unique<PdfICC>(*this);
}
