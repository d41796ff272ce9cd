#include "pdf/graphics/PdfResourceKey.h"

#include <atomic>

uint64_t PdfResourceKey::next() {
    // 64 bits do not run out: a billion objects a second would take centuries.
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}
