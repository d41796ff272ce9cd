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
class PieceCipher;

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
    // The same bytes as encryptTo, made later by the piece (on any thread); what must happen in
    // order (an AES vector drawn) happens now. Null when this cipher cannot hand its work over:
    // an RC4 key stream already begun.
    std::unique_ptr<PieceCipher> preparePiece();
    // Marks the piece finished. Nothing is pending: AES output is complete after encrypt
    // and RC4 has no final block.
    void finish();

private:
    std::unique_ptr<Arc4Interface> rc4;
    std::unique_ptr<AesCipher> aes;
    std::unique_ptr<AesModeCipher> aesMode;
    // The RC4 key, for pieces made on other threads; wiped at destruction.
    std::vector<unsigned char> rc4Key;
    // The RC4 key stream has begun: a piece would start it again.
    bool rc4Used = false;
    bool finished = false;
    int32_t revision;
};
