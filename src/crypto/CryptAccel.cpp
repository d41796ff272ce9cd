// Processor feature detection for the crypto library, decided once per process.
#include "crypto/CryptAccel.h"

#include <atomic>
#include <cpuid.h>

namespace {

std::atomic<bool> portableForced{false};

bool cpuHasAes() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    }();
    return has;
}

bool cpuHasSha() {
    static const bool has = [] {
        // The SHA extensions are bit 29 of EBX in leaf 7; asked directly, since not every
        // compiler (clang 14, which builds the fuzz targets) knows the feature by name.
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
            return false;
        __builtin_cpu_init();
        return (ebx & (1u << 29)) != 0 && __builtin_cpu_supports("sse4.1");
    }();
    return has;
}

} // namespace

bool cryptAesInstructions() {
    return cpuHasAes() && !portableForced.load(std::memory_order_relaxed);
}

bool cryptShaInstructions() {
    return cpuHasSha() && !portableForced.load(std::memory_order_relaxed);
}

void cryptForcePortable(bool on) {
    portableForced.store(on, std::memory_order_relaxed);
}
