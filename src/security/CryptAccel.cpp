// Processor feature detection for the crypto library, decided once per process.
#include "security/CryptAccel.h"

#include <atomic>

namespace {

// Relaxed order is enough, as the flag guards no other data.
std::atomic<bool> portableForced{false};

// The static is initialised once, even with several threads calling. Both features must be
// present.
bool cpuHasAes() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    }();
    return has;
}

bool cpuHasSha() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1");
    }();
    return has;
}

} // namespace

bool cryptAesInstructions() {
    // The processor's answer is cached but the switch is read on each call, so cryptForcePortable
    // also affects later queries.
    return cpuHasAes() && !portableForced.load(std::memory_order_relaxed);
}

bool cryptShaInstructions() {
    return cpuHasSha() && !portableForced.load(std::memory_order_relaxed);
}

void cryptForcePortable(bool on) {
    portableForced.store(on, std::memory_order_relaxed);
}
