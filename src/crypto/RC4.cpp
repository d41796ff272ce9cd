/*
 * Makes the RC4 key stream and XORs it onto the data, so the same operation encrypts and decrypts.
 * setKey has to come before crypt, because the constructor leaves the permutation all zero. Each
 * crypt call moves S, x and y on, so successive calls continue one stream.
 */
#include "crypto/RC4.h"

#include "platform/SecureWipe.h"

#include <utility>

RC4::RC4() : S(256, 0), x(0), y(0) {}

RC4::~RC4() {
    secureWipe(S.data(), S.size());
}

void RC4::setKey(std::vector<uint8_t> key, size_t offset, size_t length) {
    checkKeyRange(key, offset, length, false);
    for (int k = 0; k < 256; ++k)
        S[k] = static_cast<uint8_t>(k);
    x = y = 0;
    int j = 0;
    size_t t = 0;
    for (int k = 0; k < 256; ++k) {
        j = (key[offset + t] + S[k] + j) & 0xFF;
        std::swap(S[k], S[j]);
        t = (t + 1) % length;
    }
    // key was passed by value, so this clears the function's own copy.
    secureWipe(key.data(), key.size());
}

void RC4::crypt(const std::vector<uint8_t>& in, size_t inOffset, size_t length,
                std::vector<uint8_t>& out, size_t outOffset) {
    const size_t available = prepareRange(in, inOffset, length, out, outOffset);
    for (size_t p = 0; p < length; ++p) {
        x = (x + 1) & 0xFF;
        y = (S[x] + y) & 0xFF;
        std::swap(S[x], S[y]);
        const uint8_t k = S[(S[x] + S[y]) & 0xFF];
        out[outOffset + p] = (p < available ? in[inOffset + p] : 0) ^ k;
    }
}
