#include "crypto/RC4Microsoft.h"

#include "platform/SecureWipe.h"

#include <cstring>

RC4Microsoft::RC4Microsoft() : state{} {}

RC4Microsoft::~RC4Microsoft() {
    secureWipe(&state, sizeof state);
}

void RC4Microsoft::setKey(std::vector<uint8_t> key, size_t offset, size_t length) {
    checkKeyRange(key, offset, length, true);
    rc4SetKey(&state, key.data() + offset, length);
    secureWipe(key.data(), key.size());
}

// No copy of the input: the bytes past its end are zeros, so their output is the key stream.
void RC4Microsoft::crypt(const std::vector<uint8_t>& in, size_t inOffset, size_t length,
                         std::vector<uint8_t>& out, size_t outOffset) {
    const size_t available = prepareRange(in, inOffset, length, out, outOffset);
    uint8_t* dst = out.data() + outOffset;
    if (available > 0)
        rc4Crypt(&state, in.data() + inOffset, dst, available);
    if (available < length) {
        std::memset(dst + available, 0, length - available);
        rc4Crypt(&state, dst + available, dst + available, length - available);
    }
}
