/*
 * Encrypts strings and streams with one cipher, chosen by the revision at construction: 4 takes
 * AES-128, 5 takes AES-256 in padded CBC with a vector, and any other value takes RC4. Only the
 * chosen cipher's pointer is set, and the methods test aes, then aesMode, and otherwise use rc4.
 * The AES objects draw a new vector for each output, while the RC4 calls share one object, whose
 * use is recorded in rc4Used because preparePiece depends on it.
 */
#include "security/PdfObjCipher.h"

#include "crypto/CryptCipher.h"
#include "crypto/RC4.h"
#include "crypto/RC4Microsoft.h"
#include "platform/SecureWipe.h"
#include "security/AesCipher.h"
#include "security/AesModeCipher.h"
#include "security/PieceCipher.h"

#include <algorithm>

namespace {

// Copies the range out, since the AES constructors take their key from the front of a vector.
std::vector<unsigned char> keyRange(const std::vector<unsigned char>& key, size_t offset,
                                    size_t length) {
    if (offset > key.size() || length > key.size() - offset)
        throw "PdfObjCipher::PdfObjCipher ::: key range outside the key";
    return std::vector<unsigned char>(key.begin() + static_cast<std::ptrdiff_t>(offset),
                                      key.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

} // namespace

PdfObjCipher::PdfObjCipher(const std::vector<unsigned char>& key, size_t offset, size_t length,
                           int32_t rev)
    : revision(rev) {
    if (revision == 4) {
        std::vector<unsigned char> k = keyRange(key, offset, length);
        // A range of fewer than 16 bytes makes this constructor throw; revision 5 needs 32 in the
        // same way.
        aes = std::make_unique<AesCipher>(k);
        std::fill(k.begin(), k.end(), 0);
    } else if (revision == 5) {
        std::vector<unsigned char> k = keyRange(key, offset, length);
        aesMode = std::make_unique<AesModeCipher>(k, AesModeCipher::cbc, true, true);
        std::fill(k.begin(), k.end(), 0);
    } else {
        // A throw from creating or keying the first implementation leads to the second with the
        // same key; a throw from that one reaches the caller.
        try {
            rc4 = std::make_unique<RC4Microsoft>();
            rc4->setKey(key, offset, length);
        } catch (...) {
            rc4 = std::make_unique<RC4>();
            rc4->setKey(key, offset, length);
        }
        // Kept because preparePiece has to key a cipher of its own; it stays empty for the AES
        // revisions.
        rc4Key = keyRange(key, offset, length);
    }
}

PdfObjCipher::~PdfObjCipher() {
    secureWipe(rc4Key.data(), rc4Key.size());
}

void PdfObjCipher::encrypt(std::vector<unsigned char>& out, const std::vector<unsigned char>& in,
                           size_t offset, size_t length) {
    if (offset > in.size() || length > in.size() - offset)
        throw "PdfObjCipher::encrypt ::: range outside the input";
    encrypt(out, in.data() + offset, length);
}

void PdfObjCipher::encrypt(std::vector<unsigned char>& out, const unsigned char* data,
                           size_t length) {
    // The input must not lie in out, which is cleared before the input is read.
    out.clear();
    if (aes) {
        aes->encrypt(data, length, out);
        return;
    }
    if (aesMode) {
        aesMode->encrypt(data, length, out);
        return;
    }
    // RC4 works in place on the output: no memory beyond it.
    rc4Used = true;
    out.assign(data, data + length);
    rc4->crypt(out, 0, length);
}

void PdfObjCipher::encrypt(std::vector<unsigned char>& out, const std::vector<unsigned char>& in) {
    encrypt(out, in, 0, in.size());
}

void PdfObjCipher::encryptTo(const unsigned char* in, size_t length, const ByteSink& sink) {
    // Null is accepted for empty input only. That still yields a vector and a padding block with
    // AES, but no sink call with RC4.
    if (length > 0 && in == nullptr)
        throw "PdfObjCipher::encrypt ::: range outside the input";
    if (aes) {
        aes->encryptTo(in, length, sink);
        return;
    }
    if (aesMode) {
        aesMode->encryptTo(in, length, sink);
        return;
    }
    rc4Used = true;
    // RC4 pieces are encrypted in place in one buffer of at most this size.
    constexpr size_t pieceSize = 65536;
    // For 70000 bytes the buffer holds 65536, and the pieces are 65536 and 4464 bytes.
    std::vector<unsigned char> piece(std::min(length, pieceSize));
    while (length > 0) {
        const size_t n = std::min(length, piece.size());
        std::copy(in, in + n, piece.begin());
        // The key stream has to run on from one piece to the next, so the pieces must go through
        // the same object in order.
        rc4->crypt(piece, 0, n);
        sink(piece.data(), n);
        in += n;
        length -= n;
    }
}

std::unique_ptr<PieceCipher> PdfObjCipher::preparePiece() {
    if (aes)
        return aes->preparePiece();
    if (aesMode)
        return aesMode->preparePiece();
    // The piece is keyed afresh and starts at the beginning of the key stream, so it is refused
    // once rc4 has been used or a piece has been made. Keys that are empty or longer than 32 bytes
    // are refused too.
    if (rc4Used || rc4Key.empty() || rc4Key.size() > 32)
        return nullptr;
    rc4Used = true;
    return std::make_unique<PieceCipher>(cryptAlgorithmId(cipherRc4, 0, rc4Key.size()),
                                         rc4Key.data(), rc4Key.size(), nullptr);
}

void PdfObjCipher::finish() {
    finished = true;
}
