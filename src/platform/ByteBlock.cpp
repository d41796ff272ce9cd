#include "platform/ByteBlock.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr size_t smallPage = size_t{4} << 10;
constexpr size_t largePage = size_t{2} << 20;

size_t roundUp(size_t n, size_t unit) {
    return (n + unit - 1) / unit * unit;
}

// AddressSanitizer checks heap blocks only (gcc says so by a macro, clang by a feature).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool heapOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool heapOnly = true;
#else
constexpr bool heapOnly = false;
#endif
#else
constexpr bool heapOnly = false;
#endif

} // namespace

ByteBlock::ByteBlock(size_t size) : length(size) {
    if (size == 0)
        return;
    // No system has that much; the sanitizers would stop at such a request instead.
    if (size > SIZE_MAX / 2)
        throw std::bad_alloc();
    if (heapOnly || size < largeSize) {
        bytes = new unsigned char[size];
        return;
    }
    // Whole large pages when they add little (a font of 4 MB takes two); else large pages
    // for what they cover and small ones for the rest.
    size_t span = roundUp(size, largePage);
    if (span - size > size / 8)
        span = roundUp(size, smallPage);
    // A start on a large-page boundary: map one large page more, give back what lies outside.
    void* reserved = ::mmap(nullptr, span + largePage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED)
        throw std::bad_alloc();
    const auto first = reinterpret_cast<uintptr_t>(reserved);
    const uintptr_t start = roundUp(first, largePage);
    if (start > first)
        ::munmap(reserved, start - first);
    if (const size_t after = first + span + largePage - (start + span); after > 0)
        ::munmap(reinterpret_cast<void*>(start + span), after);
    bytes = reinterpret_cast<unsigned char*>(start);
    mapped = span;
    // Advice only: without large pages, or on a kernel that cannot populate, the pages
    // simply come one fault at a time.
    if (const size_t covered = span / largePage * largePage; covered > 0)
        ::madvise(bytes, covered, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    ::madvise(bytes, span, MADV_POPULATE_WRITE);
#endif
}

ByteBlock::~ByteBlock() {
    release();
}

ByteBlock::ByteBlock(ByteBlock&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0)),
      mapped(std::exchange(other.mapped, 0)) {}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
    if (this != &other) {
        release();
        bytes = std::exchange(other.bytes, nullptr);
        length = std::exchange(other.length, 0);
        mapped = std::exchange(other.mapped, 0);
    }
    return *this;
}

void ByteBlock::release() {
    if (mapped > 0)
        ::munmap(bytes, mapped);
    else
        delete[] bytes;
    bytes = nullptr;
    length = 0;
    mapped = 0;
}
