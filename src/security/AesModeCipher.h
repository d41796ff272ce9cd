// AES-256 in CBC or ECB mode, with or without PKCS#7 padding and with or without a fresh
// random initialisation vector in front: the string and stream cipher of the AES-256
// security handler, and the key wrapping of its /UE, /OE and /Perms entries.
#pragma once

#include "crypto/CryptRandom.h"
#include "util/ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PieceCipher;

class AesModeCipher {
public:
    static constexpr int32_t cbc = 1;
    static constexpr int32_t ecb = 2;

    // Uses the first 32 bytes of key. Without a vector, CBC chains from a zero vector.
    // Throws a message text for a shorter key, an unknown mode, or when a vector is asked
    // for and no random source can be seeded.
    AesModeCipher(const std::vector<unsigned char>& key, int32_t mode, bool padding,
                  bool withVector);
    ~AesModeCipher();
    AesModeCipher(const AesModeCipher&) = delete;
    AesModeCipher& operator=(const AesModeCipher&) = delete;

    // out := the vector (when there is one) ‖ the ciphertext of in[offset .. offset + length).
    // Without padding the length must be a multiple of 16 (ECB with the padding flag pads
    // only a length that is not); CBC with padding always adds one to sixteen bytes.
    void encrypt(const std::vector<unsigned char>& in, size_t offset, size_t length,
                 std::vector<unsigned char>& out);
    // The same for length bytes at data.
    void encrypt(const unsigned char* data, size_t length, std::vector<unsigned char>& out);
    // The same bytes for in[0 .. length), handed to the sink; in pieces for CBC with padding.
    void encryptTo(const unsigned char* in, size_t length, const ByteSink& sink);
    // For CBC with padding: the same bytes, made later by the piece, whose vector is drawn now,
    // in its turn. Null (and nothing drawn) for the other modes.
    std::unique_ptr<PieceCipher> preparePiece();

private:
    int32_t mode;
    RandomContext random;
    std::vector<unsigned char> key;
    std::vector<unsigned char> vector;
    bool padding;
};
