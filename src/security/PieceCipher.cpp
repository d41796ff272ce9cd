// Relies on the cipher library writing each block only after reading it (CBC and RC4), so that
// an update may encrypt its input in place.
#include "security/PieceCipher.h"

#include "crypto/CryptCipher.h"
#include "platform/SecureWipe.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Each piece of runTo is one write of the file: large enough that the calls cost nothing.
constexpr size_t pieceSize = 65536;

// Holds the cipher state of one run; as a local, its destructor wipes that state on every way out,
// early returns included.
struct WipedContext {
    CipherContext ctx{};
    ~WipedContext() { secureWipe(&ctx, sizeof ctx); }
};

} // namespace

PieceCipher::PieceCipher(uint32_t a, const unsigned char* k, size_t length, const unsigned char* iv)
    : algorithm(a), keyLength(std::min(length, sizeof key)), withVector(iv != nullptr) {
    // keyLength is capped at the array's 32 bytes, so a longer key is cut instead of overrunning
    // the member.
    if (k != nullptr)
        std::memcpy(key, k, keyLength);
    if (iv != nullptr)
        std::memcpy(vector, iv, sizeof vector);
}

PieceCipher::~PieceCipher() {
    secureWipe(key, sizeof key);
    secureWipe(vector, sizeof vector);
}

bool PieceCipher::isAes() const {
    return algorithm >> 24 == cipherAes;
}

// AES rounds down to whole 16-byte blocks while RC4 keeps the length: 40 bytes give 32 for AES and
// 40 for RC4.
size_t PieceCipher::inPlaceSize(size_t n) const {
    return isAes() ? n / 16 * 16 : n;
}

// Padding adds 1 to 16 bytes, so AES ends in one more block even when n is a multiple of 16: with
// a vector, 32 and 40 plain bytes both become 16 + 32 + 16 = 64.
size_t PieceCipher::tailSize(size_t) const {
    return isAes() ? 16 : 0;
}

size_t PieceCipher::outputSize(size_t n) const {
    return vectorSize() + inPlaceSize(n) + tailSize(n);
}

bool PieceCipher::runInPlace(unsigned char* data, size_t n, unsigned char tail[16]) const {
    if (n == 0 || data == nullptr || tail == nullptr)
        return false;
    WipedContext c;
    if (cryptEncryptInit(&c.ctx, algorithm, key, withVector ? vector : nullptr) != cryptOk)
        return false;
    const size_t whole = inPlaceSize(n);
    size_t written = whole;
    if (whole > 0 &&
        (cryptEncryptUpdate(&c.ctx, data, whole, data, &written) != cryptOk || written != whole))
        return false;
    // The rest of the last block waits in the context for the padding.
    written = 16;
    // Fewer than 16 bytes remain, so the library can only store them; output at this point would
    // mean that the block layout promised by inPlaceSize does not hold.
    if (whole < n &&
        (cryptEncryptUpdate(&c.ctx, data + whole, n - whole, tail, &written) != cryptOk ||
         written != 0))
        return false;
    written = 16;
    return cryptEncryptFinal(&c.ctx, tail, &written) == cryptOk && written == tailSize(n);
}

bool PieceCipher::runTo(const unsigned char* in, size_t n, const ByteSink& sink) const {
    if (n > 0 && in == nullptr)
        return false;
    WipedContext c;
    if (cryptEncryptInit(&c.ctx, algorithm, key, withVector ? vector : nullptr) != cryptOk)
        return false;
    if (withVector)
        sink(vector, sizeof vector);
    // One block of slack, since an update can also release a block begun by an earlier piece.
    const size_t room = pieceSize + 16;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[room]);
    unsigned char* out = buffer.get();
    for (size_t done = 0; done < n;) {
        const size_t count = std::min(pieceSize, n - done);
        // written goes in as the room and comes back as the count, so it is set anew before each
        // call.
        size_t written = room;
        if (cryptEncryptUpdate(&c.ctx, in + done, count, out, &written) != cryptOk)
            return false;
        if (written > 0)
            sink(out, written);
        done += count;
    }
    size_t written = room;
    if (cryptEncryptFinal(&c.ctx, out, &written) != cryptOk)
        return false;
    if (written > 0)
        sink(out, written);
    secureWipe(out, room);
    return true;
}
