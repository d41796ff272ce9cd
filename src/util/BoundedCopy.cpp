#include "util/BoundedCopy.h"

#ifdef QEL_OWN_STRLCPY

size_t strlcpy(char* dst, const char* src, size_t size) {
    const size_t len = std::strlen(src);
    if (size > 0) {
        const size_t n = len < size - 1 ? len : size - 1;
        std::memcpy(dst, src, n);
        dst[n] = '\0';
    }
    return len;
}

size_t strlcat(char* dst, const char* src, size_t size) {
    // Like BSD, a buffer that holds no terminator within size counts as full.
    const void* end = std::memchr(dst, '\0', size);
    const size_t used = end ? static_cast<size_t>(static_cast<const char*>(end) - dst) : size;
    if (used == size)
        return size + std::strlen(src);
    return used + strlcpy(dst + used, src, size - used);
}

#endif
