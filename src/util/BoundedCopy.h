// Bounded copy and append with the semantics of the BSD strlcpy and strlcat: at most
// size - 1 bytes reach the buffer, the result is always terminated (when size > 0), and
// the returned length is that of the whole text that was asked for, so a result of size
// or more tells that the text was cut.
#pragma once

#include <cstddef>
#include <cstring>

// glibc 2.38 and later declare these itself, with the same semantics.
#if !(defined(__GLIBC__) && defined(__GLIBC_PREREQ) && __GLIBC_PREREQ(2, 38))
size_t strlcpy(char* dst, const char* src, size_t size);
size_t strlcat(char* dst, const char* src, size_t size);
#define QEL_OWN_STRLCPY 1
#endif
