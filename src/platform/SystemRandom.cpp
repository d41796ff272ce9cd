/*
 * Fills a buffer from the kernel's random source, looping because getrandom may deliver fewer
 * bytes than asked or be interrupted by a signal.
 */
#include "platform/SystemRandom.h"

#include <cerrno>
#include <sys/random.h>

bool systemRandomBytes(void* out, size_t length) {
    auto* p = static_cast<unsigned char*>(out);
    while (length > 0) {
        const ssize_t got = getrandom(p, length, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}
