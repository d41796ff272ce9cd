// libFuzzer target for the image probe. A thrown message text is the documented refusal; a
// crash, a hang, a sanitizer report or an accepted JPEG that breaks the probe's promises is a
// finding.
#include "platform/ImageProbe.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool resolutionOk(float dpi) {
    return dpi == 0 || (std::isfinite(dpi) && dpi >= 1 && dpi <= ImageProbe::kMaxResolution);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const ImageProbe p(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!resolutionOk(p.horizontalResolution()) || !resolutionOk(p.verticalResolution()))
            std::abort();
        if (p.rawFormat() == ImageProbe::Format::Jpeg) {
            const int c = p.components();
            if (p.width() == 0 || p.height() == 0 || p.width() > 65535 || p.height() > 65535 ||
                (c != 1 && c != 3 && c != 4))
                std::abort();
            const uint32_t expected = c == 1   ? ImageProbe::kFlagColorSpaceGray
                                      : c == 4 ? ImageProbe::kFlagColorSpaceCmyk
                                               : ImageProbe::kFlagColorSpaceRgb;
            if (p.flags() != expected)
                std::abort();
        }
    } catch (const char* text) {
        if (std::strncmp(text, "ImageProbe::ImageProbe ::: ", 27) != 0)
            std::abort();
    }
    return 0;
}
