// The cipher of the strings and streams of one indirect object, chosen by the revision of
// the security handler: RC4 (revision 3), AES-128 (revision 4) or AES-256 (revision 5).
#pragma once

#include "util/ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AesCipher;
class AesModeCipher;
class Arc4Interface;

class PdfObjCipher {
public:
    // The key is key[offset .. offset + length). Throws a message text when the cipher cannot
    // be built (an AES key too short, no random source for the vectors).
    PdfObjCipher(const std::vector<unsigned char>& key, size_t offset, size_t length,
                 int32_t revision);
    ~PdfObjCipher();
    PdfObjCipher(const PdfObjCipher&) = delete;
    PdfObjCipher& operator=(const PdfObjCipher&) = delete;

    // out := the encrypted form of in[offset .. offset + length). RC4 gives as many bytes as
    // it gets and continues one key stream across calls; AES gives a fresh vector and the
    // padded ciphertext.
    void encrypt(std::vector<unsigned char>& out, const std::vector<unsigned char>& in,
                 size_t offset, size_t length);
    void encrypt(std::vector<unsigned char>& out, const std::vector<unsigned char>& in);
    // The same for length bytes at data.
    void encrypt(std::vector<unsigned char>& out, const unsigned char* data, size_t length);
    // The same bytes for in[0 .. length), handed to the sink in bounded pieces.
    void encryptTo(const unsigned char* in, size_t length, const ByteSink& sink);
    // Marks the piece finished. Nothing is pending: AES output is complete after encrypt
    // and RC4 has no final block.
    void finish();

private:
    std::unique_ptr<Arc4Interface> rc4;
    std::unique_ptr<AesCipher> aes;
    std::unique_ptr<AesModeCipher> aesMode;
    bool finished = false;
    int32_t revision;
};
