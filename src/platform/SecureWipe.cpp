/*
 * Zeroes memory through explicit_bzero; a null pointer or zero length does nothing.
 */
#include "platform/SecureWipe.h"

#include <string.h>

void secureWipe(void* data, size_t length) {
    if (data && length)
        explicit_bzero(data, length);
}
