/*
 * Runs one cipher context over the input in pieces of 65536 bytes, giving each piece's output to
 * the sink before the next is read. Output already handed over is not taken back when a later step
 * fails.
 */
#include "security/CbcPieces.h"

#include "platform/SecureWipe.h"
#include "security/CryptCipher.h"

#include <algorithm>
#include <memory>

namespace {

// Each piece is one write of the file: large enough that the calls cost nothing.
constexpr size_t pieceSize = 65536;

// The destructor wipes the cipher state on every way out, also when the sink throws.
struct WipedContext {
    CipherContext ctx{};
    ~WipedContext() { secureWipe(&ctx, sizeof ctx); }
};

} // namespace

bool encryptCbcPieces(uint32_t id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                      size_t length, const ByteSink& sink) {
    if (length > 0 && in == nullptr)
        return false;
    WipedContext c;
    if (cryptEncryptInit(&c.ctx, id, key, iv) != cryptOk)
        return false;
    // One block more than a piece leaves room for bytes carried over from an earlier update.
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[pieceSize + 16]);
    uint8_t* out = buffer.get();
    const size_t room = pieceSize + 16;
    size_t done = 0;
    while (done < length) {
        const size_t n = std::min(pieceSize, length - done);
        // Set anew each turn, because the call replaces the room with the count.
        size_t written = room;
        if (cryptEncryptUpdate(&c.ctx, in + done, n, out, &written) != cryptOk)
            return false;
        if (written > 0)
            sink(out, written);
        done += n;
    }
    size_t written = room;
    if (cryptEncryptFinal(&c.ctx, out, &written) != cryptOk)
        return false;
    sink(out, written);
    secureWipe(out, room);
    return true;
}
