// AES-128 in CBC mode with PKCS#7 padding and a fresh random initialisation vector in front
// of every output: the string and stream cipher of the AES-128 security handler.
#pragma once

#include "crypto/CryptRandom.h"
#include "util/ByteSink.h"

#include <cstddef>
#include <memory>
#include <vector>

class PieceCipher;

class AesCipher {
public:
    // Uses the first 16 bytes of key. Throws a message text for a shorter key and when no
    // random vector source can be seeded.
    explicit AesCipher(const std::vector<unsigned char>& key);
    ~AesCipher();
    AesCipher(const AesCipher&) = delete;
    AesCipher& operator=(const AesCipher&) = delete;

    // out := vector ‖ ciphertext of in[offset .. offset + length): 16 + (length / 16 + 1) × 16
    // bytes. Empty input gives the vector and one padding block.
    void encrypt(const std::vector<unsigned char>& in, size_t offset, size_t length,
                 std::vector<unsigned char>& out);
    // The same for length bytes at data, which the writer's streams hand over uncopied.
    void encrypt(const unsigned char* data, size_t length, std::vector<unsigned char>& out);
    // The same bytes for in[0 .. length), handed to the sink in pieces.
    void encryptTo(const unsigned char* in, size_t length, const ByteSink& sink);
    // The same bytes, made later by the piece: the vector is drawn now, in its turn.
    std::unique_ptr<PieceCipher> preparePiece();

private:
    RandomContext random;
    std::vector<unsigned char> key;
    std::vector<unsigned char> vector;
};
