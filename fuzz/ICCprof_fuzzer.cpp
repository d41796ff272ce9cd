// libFuzzer target for the ICC profile reader. The one documented refusal is the thrown
// "Invalid ICC header" text; a crash, a hang, a sanitizer report, another exception or an
// accepted profile whose data or component count breaks the reader's promises is a finding.
#include "pdf/image/ICCprof.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        const auto profile = ICCprof::Gen(bytes);
        std::vector<uint8_t> out;
        profile->getData(out);
        const int32_t c = profile->getComponents();
        if (out != bytes || c < 0 || c > 15 || size < ICCprof::headerSize)
            std::abort();
    } catch (const char* text) {
        if (std::strcmp(text, "ICCprof::Gen ::: Invalid ICC header") != 0)
            std::abort();
    }
    return 0;
}
