// The encryption of one string or stream made ready on the writer's thread, so that the pure
// cipher work can run on another: the algorithm, a copy of the object key and the vector that
// was already drawn in its turn. Running it touches only its own members and the bytes it is
// given, so any thread may do it while the writer goes on.
#pragma once

#include "util/ByteSink.h"

#include <cstddef>
#include <cstdint>

class PieceCipher {
public:
    // algorithm: an AES CBC identifier with padding, or an RC4 one; key: keyLength bytes (at
    // most 32); vector: the 16 bytes written in front of the ciphertext, or null for none.
    PieceCipher(uint32_t algorithm, const unsigned char* key, size_t keyLength,
                const unsigned char* vector);
    ~PieceCipher();
    PieceCipher(const PieceCipher&) = delete;
    PieceCipher& operator=(const PieceCipher&) = delete;

    // Bytes that n plain bytes become: the vector, then the ciphertext.
    size_t outputSize(size_t n) const;
    // The bytes written in front of the ciphertext (none for RC4).
    const unsigned char* vectorBytes() const { return vector; }
    size_t vectorSize() const { return withVector ? sizeof vector : 0; }

    // Encrypts data[0 .. n) in place, without a second buffer: afterwards the encrypted form is
    // the vector, data[0 .. inPlaceSize(n)), then tail[0 .. tailSize(n)) (the padded last
    // block of AES). False for an empty input or when the cipher library fails.
    bool runInPlace(unsigned char* data, size_t n, unsigned char tail[16]) const;
    // The same encrypted form of in[0 .. n), the vector first, handed to the sink in bounded
    // pieces (the ciphertext never exists whole); an empty input gives one padding block for
    // AES. False when the cipher library fails.
    bool runTo(const unsigned char* in, size_t n, const ByteSink& sink) const;
    size_t inPlaceSize(size_t n) const;
    size_t tailSize(size_t n) const;

private:
    bool isAes() const;

    uint32_t algorithm;
    unsigned char key[32] = {};
    size_t keyLength;
    unsigned char vector[16] = {};
    bool withVector;
};
