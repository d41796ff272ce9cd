// RC4 and AES with their modes. The AES tables are derived at compile time from the field
// arithmetic of FIPS-197, so they cannot hold a typing error.
#include "crypto/CryptCipher.h"

#include "crypto/CryptAccel.h"
#include "platform/SecureWipe.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------------------------
// Tables

constexpr uint8_t xtime(uint8_t x) {
    // Doubles in the AES field: a bit shifted out of the top is folded back by XOR with 0x1B. So
    // 0x57 gives 0xAE, and 0x80 gives 0x1B.
    return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

// Shift-and-add multiplication in the same field, with XOR as addition. gmul(0x57, 3) is 0x57 ^
// 0xAE = 0xF9.
constexpr uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

// One round table for each direction covers row 0 only; te() and td() below rotate its entries to
// serve the other three rows.
struct AesTables {
    std::array<uint8_t, 256> sbox{};
    std::array<uint8_t, 256> invSbox{};
    std::array<uint32_t, 256> te{}; // MixColumns of S[x] in row 0: 2s, s, s, 3s
    std::array<uint32_t, 256> td{}; // InvMixColumns of Si[x] in row 0: 14s, 9s, 13s, 11s
    std::array<uint32_t, 10> rcon{};
};

constexpr AesTables makeTables() {
    AesTables t;
    std::array<uint8_t, 256> exp{}, log{};
    uint8_t x = 1;
    // The powers of 3 run through all 255 nonzero bytes, so exp and log turn inversion into a
    // subtraction of exponents. Zero has no logarithm and is handled apart below.
    for (int i = 0; i < 255; ++i) {
        exp[i] = x;
        log[x] = static_cast<uint8_t>(i);
        // Multiplying by 3 is x plus its double: 1, 3, 5, 15 and so on.
        x ^= xtime(x); // times the generator 3
    }
    for (int v = 0; v < 256; ++v) {
        // The inverse of 3^n is 3^(255-n). The modulo matters for v = 1, whose logarithm is 0:
        // index 255 was never filled, while index 0 gives the right answer 1. Zero maps to zero by
        // definition.
        const uint8_t inv = v ? exp[(255 - log[v]) % 255] : 0;
        uint8_t s = 0x63;
        // The affine step XORs the inverse with its left rotations by 1 to 4 bits. For r = 0 the
        // mask turns the right shift by 8 into one by 0, so the term is the inverse itself.
        for (int r = 0; r < 5; ++r)
            s ^= static_cast<uint8_t>((inv << r) | (inv >> ((8 - r) & 7)));
        t.sbox[v] = s;
        t.invSbox[s] = static_cast<uint8_t>(v);
    }
    for (int v = 0; v < 256; ++v) {
        const uint8_t s = t.sbox[v];
        // For v = 0, s is 0x63, its double 0xC6 and its triple 0xA5, so the entry is 0xC66363A5.
        t.te[v] = uint32_t(gmul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | gmul(s, 3);
        const uint8_t i = t.invSbox[v];
        // For v = 0, i is 0x52 and the four products give 0x51F4A750.
        t.td[v] = uint32_t(gmul(i, 14)) << 24 | uint32_t(gmul(i, 9)) << 16 |
                  uint32_t(gmul(i, 13)) << 8 | gmul(i, 11);
    }
    // Successive doublings of 1, placed in the top byte. Ten are enough: AES-128 uses all of them,
    // the longer keys fewer.
    uint8_t r = 1;
    for (int k = 0; k < 10; ++k, r = xtime(r))
        t.rcon[k] = uint32_t(r) << 24;
    return t;
}

constexpr AesTables tables = makeTables();
// Checks known S-box values at build time, so an error in the field arithmetic stops the
// compilation.
static_assert(tables.sbox[0] == 0x63 && tables.sbox[0x53] == 0xED && tables.invSbox[0] == 0x52);

// Assembles the word byte by byte, so the result depends neither on the host's byte order nor on
// the alignment of p.
inline uint32_t load32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// shift picks the byte and rot moves its contribution to the right row: the byte at shift 16
// belongs to row 1 and needs its entry rotated by 8.
inline uint32_t te(uint32_t word, int shift, int rot) {
    return std::rotr(tables.te[(word >> shift) & 0xFF], rot);
}

inline uint32_t td(uint32_t word, int shift, int rot) {
    return std::rotr(tables.td[(word >> shift) & 0xFF], rot);
}

// The S-box (or its inverse) applied to byte 3 of a, byte 2 of b, byte 1 of c and byte 0 of d:
// the last round's ShiftRows and SubBytes, and SubWord of the key expansion.
inline uint32_t substitute(const std::array<uint8_t, 256>& box, uint32_t a, uint32_t b, uint32_t c,
                           uint32_t d) {
    return uint32_t(box[a >> 24]) << 24 | uint32_t(box[(b >> 16) & 0xFF]) << 16 |
           uint32_t(box[(c >> 8) & 0xFF]) << 8 | box[d & 0xFF];
}

inline uint32_t subWord(uint32_t w) {
    return substitute(tables.sbox, w, w, w, w);
}

// Works on four column words. Each table lookup does SubBytes and MixColumns at once, and the
// choice of source column does ShiftRows. Needs the schedule of aesSetEncryptKey.
void portableEncrypt(const AesKey* key, const uint8_t* in, uint8_t* out) {
    const uint32_t* rk = key->roundKeys;
    // The whole block is read before the first store, so out may be the same buffer as in; the
    // feedback modes use this on chain.
    uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1];
    uint32_t s2 = load32(in + 8) ^ rk[2], s3 = load32(in + 12) ^ rk[3];
    for (uint32_t r = 1; r < key->rounds; ++r) {
        rk += 4;
        // Column 0 takes row 0 from s0, row 1 from s1, row 2 from s2 and row 3 from s3, since
        // ShiftRows moves row n left by n columns. The other columns follow cyclically.
        const uint32_t t0 = te(s0, 24, 0) ^ te(s1, 16, 8) ^ te(s2, 8, 16) ^ te(s3, 0, 24) ^ rk[0];
        const uint32_t t1 = te(s1, 24, 0) ^ te(s2, 16, 8) ^ te(s3, 8, 16) ^ te(s0, 0, 24) ^ rk[1];
        const uint32_t t2 = te(s2, 24, 0) ^ te(s3, 16, 8) ^ te(s0, 8, 16) ^ te(s1, 0, 24) ^ rk[2];
        const uint32_t t3 = te(s3, 24, 0) ^ te(s0, 16, 8) ^ te(s1, 8, 16) ^ te(s2, 0, 24) ^ rk[3];
        // The new columns wait in temporaries because each of them reads all four old ones.
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    // The final round has no MixColumns, so it uses the plain S-box instead of the round table.
    rk += 4;
    const auto& S = tables.sbox;
    auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return substitute(S, a, b, c, d) ^ k;
    };
    store32(out, last(s0, s1, s2, s3, rk[0]));
    store32(out + 4, last(s1, s2, s3, s0, rk[1]));
    store32(out + 8, last(s2, s3, s0, s1, rk[2]));
    store32(out + 12, last(s3, s0, s1, s2, rk[3]));
}

// Same structure as encryption, with the schedule read from its end. It expects the keys of
// aesSetDecryptKey, because td applies InvMixColumns before the round key is added.
void portableDecrypt(const AesKey* key, const uint8_t* in, uint8_t* out) {
    const uint32_t* rk = key->roundKeys + 4 * key->rounds;
    uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1];
    uint32_t s2 = load32(in + 8) ^ rk[2], s3 = load32(in + 12) ^ rk[3];
    for (uint32_t r = 1; r < key->rounds; ++r) {
        rk -= 4;
        // The source columns run the other way, s0, s3, s2, s1, as the inverse ShiftRows moves
        // rows to the right.
        const uint32_t t0 = td(s0, 24, 0) ^ td(s3, 16, 8) ^ td(s2, 8, 16) ^ td(s1, 0, 24) ^ rk[0];
        const uint32_t t1 = td(s1, 24, 0) ^ td(s0, 16, 8) ^ td(s3, 8, 16) ^ td(s2, 0, 24) ^ rk[1];
        const uint32_t t2 = td(s2, 24, 0) ^ td(s1, 16, 8) ^ td(s0, 8, 16) ^ td(s3, 0, 24) ^ rk[2];
        const uint32_t t3 = td(s3, 24, 0) ^ td(s2, 16, 8) ^ td(s1, 8, 16) ^ td(s0, 0, 24) ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk -= 4;
    const auto& S = tables.invSbox;
    auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return substitute(S, a, b, c, d) ^ k;
    };
    store32(out, last(s0, s3, s2, s1, rk[0]));
    store32(out + 4, last(s1, s0, s3, s2, rk[1]));
    store32(out + 8, last(s2, s1, s0, s3, rk[2]));
    store32(out + 12, last(s3, s2, s1, s0, rk[3]));
}

// Each byte is read before it is written at the same index, so dst may be a or b.
inline void xor16(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
    for (int k = 0; k < 16; ++k)
        dst[k] = a[k] ^ b[k];
}

// ---------------------------------------------------------------------------------------------
// Whole-block bulk operations, on the AES instructions when present

void ecbBlocks(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks, bool decrypt) {
    // The schedule has one format for both paths, so the path may change between calls with the
    // same key.
    if (cryptAesInstructions()) {
        (decrypt ? aesniDecryptBlocks : aesniEncryptBlocks)(key, in, out, blocks);
        return;
    }
    for (size_t n = 0; n < blocks; ++n)
        (decrypt ? portableDecrypt : portableEncrypt)(key, in + 16 * n, out + 16 * n);
}

void cbcBlocks(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks, bool decrypt,
               uint8_t* chain) {
    if (cryptAesInstructions()) {
        (decrypt ? aesniCbcDecrypt : aesniCbcEncrypt)(key, in, out, blocks, chain);
        return;
    }
    uint8_t block[16];
    for (size_t n = 0; n < blocks; ++n, in += 16, out += 16) {
        if (decrypt) {
            // Decryption may overwrite in when the buffers are the same, yet this ciphertext is
            // still needed as the next chain value.
            std::memcpy(block, in, 16);
            portableDecrypt(key, block, out);
            xor16(out, out, chain);
            std::memcpy(chain, block, 16);
        } else {
            // XOR comes before the cipher when encrypting and after it when decrypting; in both
            // cases chain ends up holding the ciphertext block.
            xor16(block, in, chain);
            portableEncrypt(key, block, out);
            std::memcpy(chain, out, 16);
        }
    }
}

// CFB-128 and OFB over whole blocks; chain holds the current key-stream block.
void feedbackBlocks(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks,
                    uint8_t* chain, bool ofb, bool decrypt) {
    if (cryptAesInstructions()) {
        aesniFeedback(key, in, out, blocks, chain, ofb, decrypt);
        return;
    }
    uint8_t x[16];
    for (size_t n = 0; n < blocks; ++n, in += 16, out += 16) {
        // Keeps the input for CFB decryption, where it feeds the next key stream even if out has
        // just overwritten it.
        std::memcpy(x, in, 16);
        xor16(out, x, chain);
        if (ofb)
            portableEncrypt(key, chain, chain);
        else
            portableEncrypt(key, decrypt ? x : out, chain);
    }
}

// ---------------------------------------------------------------------------------------------
// Identifiers

uint32_t cipherOf(uint32_t id) {
    // An identifier holds the cipher in its top byte, the mode in the next and the key length in
    // bytes in the lowest; bits 8 to 15 are not examined. One byte of length limits RC4 keys given
    // this way to 255 bytes.
    return id >> 24;
}
uint32_t modeOf(uint32_t id) {
    return (id >> 16) & 0xFF;
}
size_t keyLengthOf(uint32_t id) {
    return id & 0xFF;
}

bool aesKeyLengthOk(size_t n) {
    return n == 16 || n == 24 || n == 32;
}
// These modes work on whole blocks and keep leftovers pending. The others write exactly as many
// bytes as they read.
bool isBlockMode(uint32_t m) {
    return m == modeEcb || m == modeEcbPad || m == modeCbc || m == modeCbcPad;
}
bool isPadded(uint32_t m) {
    return m == modeEcbPad || m == modeCbcPad;
}
bool isCbc(uint32_t m) {
    return m == modeCbc || m == modeCbcPad;
}
bool isKnownMode(uint32_t m) {
    return isBlockMode(m) || m == modeCfb1 || m == modeCfb8 || m == modeCfb128 || m == modeOfb;
}

// Checks the key length and mode; the first failing result, or 0.
uint32_t checkAlgorithm(uint32_t id) {
    // Lets the one-shot functions refuse an identifier before they answer a size query. For RC4
    // the mode byte is not examined.
    switch (cipherOf(id)) {
    case cipherRc4:
        return keyLengthOf(id) == 0 ? cryptBadKeyLength : cryptOk;
    case cipherAes:
        if (!aesKeyLengthOk(keyLengthOf(id)))
            return cryptBadKeyLength;
        return isKnownMode(modeOf(id)) ? cryptOk : cryptUnknownAlgorithm;
    default:
        return cryptUnknownAlgorithm;
    }
}

// Size query and size check shared by every function that writes: true when the call ends
// here with `result` (the needed size stored), false to go on.
bool answeredBySize(uint8_t* out, size_t* outLength, size_t size, uint32_t& result) {
    // A null out is a query and succeeds. Otherwise *outLength is the room available on entry.
    // Since callers ask this before changing the context, a call that ends here can be repeated
    // with a larger buffer.
    if (!out) {
        *outLength = size;
        result = cryptOk;
        return true;
    }
    if (*outLength < size) {
        *outLength = size;
        result = cryptOutputTooSmall;
        return true;
    }
    return false;
}

// The padding length of a decrypted final block, 0 when the padding is malformed.
size_t paddingLength(const uint8_t* block) {
    // The last byte gives the length n, and the last n bytes must all equal n. A block ending in
    // 03 03 03 gives 3; a block of sixteen 0x10 bytes gives 16, meaning it carries no data.
    const uint8_t n = block[15];
    if (n == 0 || n > 16)
        return 0;
    for (int k = 16 - n; k < 16; ++k)
        if (block[k] != n)
            return 0;
    return n;
}

uint32_t init(CipherContext* ctx, uint32_t id, const uint8_t* key, const uint8_t* iv,
              bool decrypt) {
    if (!ctx || !key)
        return cryptNullArgument;
    // Removes the previous key. Nothing below sets pendingCount, or chain when iv is null, so both
    // start from what the wipe leaves.
    secureWipe(ctx, sizeof *ctx);
    const uint32_t mode = modeOf(id);
    const size_t keyLength = keyLengthOf(id);
    switch (cipherOf(id)) {
    case cipherRc4:
        if (keyLength == 0)
            return cryptBadKeyLength;
        rc4SetKey(&ctx->key.rc4, key, keyLength);
        break;
    case cipherAes:
        if (!aesKeyLengthOk(keyLength))
            return cryptBadKeyLength;
        // An unknown mode is refused here for decryption only; when encrypting, the refusal comes
        // from update or final.
        if (decrypt && !isKnownMode(mode))
            return cryptUnknownAlgorithm;
        // CFB and OFB run the cipher forward in both directions, so only ECB and CBC decryption
        // take the inverse schedule.
        if (decrypt && isBlockMode(mode))
            aesSetDecryptKey(key, keyLength, &ctx->key.aes);
        else
            aesSetEncryptKey(key, keyLength, &ctx->key.aes);
        // A non-null iv must point to 16 readable bytes in every AES mode, even in ECB, which does
        // not use it.
        if (iv)
            std::memcpy(ctx->chain, iv, 16);
        // CFB-128 and OFB keep chain as key stream ready for use, so the vector is encrypted now.
        // CFB-1 and CFB-8 keep the raw shift register and encrypt it at each step.
        if (mode == modeCfb128 || mode == modeOfb)
            aesEncryptBlock(&ctx->key.aes, ctx->chain, ctx->chain);
        break;
    default:
        return cryptUnknownAlgorithm;
    }
    // Recorded last, so that a refused identifier is never stored in the context.
    ctx->algorithm = id;
    return cryptOk;
}

// ECB and CBC: writes the first `size` bytes (whole blocks) of pending || in and keeps the rest
// pending. The caller has made sure the rest fits in one block.
void blockUpdate(CipherContext* ctx, const uint8_t* in, size_t inLength, uint8_t* out, size_t size,
                 bool decrypt) {
    const bool cbc = isCbc(modeOf(ctx->algorithm));
    auto blocks = [&](const uint8_t* src, uint8_t* dst, size_t n) {
        if (cbc)
            cbcBlocks(&ctx->key.aes, src, dst, n, decrypt, ctx->chain);
        else
            ecbBlocks(&ctx->key.aes, src, dst, n, decrypt);
    };
    // With 5 bytes pending and 30 coming in, size is 32: 11 bytes complete the pending block, 16
    // go straight from in, and 3 stay pending.
    size_t p = ctx->pendingCount, used = 0;
    if (size > 0 && p > 0) {
        // This is 0 when padded decryption had held back a full block; that block is then
        // decrypted before any new input is taken.
        used = 16 - p;
        std::memcpy(ctx->pending + p, in, used);
        blocks(ctx->pending, out, 1);
        out += 16;
        size -= 16;
        p = 0;
    }
    blocks(in + used, out, size / 16);
    used += size;
    // When size was 0, p is still the old count and the input is appended to the earlier bytes. Up
    // to 16 bytes can be left, a full 16 only in padded decryption.
    std::memcpy(ctx->pending + p, in + used, inLength - used);
    ctx->pendingCount = static_cast<uint32_t>(p + inLength - used);
}

void cfb1Update(CipherContext* ctx, const uint8_t* in, size_t inLength, uint8_t* out,
                bool decrypt) {
    uint8_t stream[16];
    for (size_t k = 0; k < inLength; ++k) {
        const uint8_t x = in[k];
        uint8_t y = 0;
        // Bits go from the most significant down, and each costs a whole block encryption of which
        // only the top bit is used.
        for (int bit = 7; bit >= 0; --bit) {
            aesEncryptBlock(&ctx->key.aes, ctx->chain, stream);
            const uint8_t b = (x >> bit) & 1;
            const uint8_t o = b ^ (stream[0] >> 7);
            y |= static_cast<uint8_t>(o << bit);
            // Shifts the 128-bit register left by one bit, each byte taking the top bit of its
            // neighbour.
            for (int n = 0; n < 15; ++n)
                ctx->chain[n] = static_cast<uint8_t>(ctx->chain[n] << 1 | ctx->chain[n + 1] >> 7);
            // The ciphertext bit enters at the low end: the input bit when decrypting, the output
            // bit when encrypting.
            ctx->chain[15] = static_cast<uint8_t>(ctx->chain[15] << 1 | (decrypt ? b : o));
        }
        out[k] = y;
    }
    secureWipe(stream, sizeof stream);
}

void cfb8Update(CipherContext* ctx, const uint8_t* in, size_t inLength, uint8_t* out,
                bool decrypt) {
    uint8_t stream[16];
    for (size_t k = 0; k < inLength; ++k) {
        // One encryption for each byte, of which the first byte serves as key stream.
        aesEncryptBlock(&ctx->key.aes, ctx->chain, stream);
        const uint8_t x = in[k];
        const uint8_t y = x ^ stream[0];
        // The register moves by one byte over itself, hence memmove; the ciphertext byte then
        // fills the free place.
        std::memmove(ctx->chain, ctx->chain + 1, 15);
        ctx->chain[15] = decrypt ? x : y;
        out[k] = y;
    }
    secureWipe(stream, sizeof stream);
}

// CFB-128 and OFB: chain is the current key-stream block, pendingCount the bytes of it used.
// In CFB the used key-stream bytes are replaced by the ciphertext, so that a completed block
// is encrypted in place into the next key stream.
void feedbackUpdate(CipherContext* ctx, const uint8_t* in, size_t inLength, uint8_t* out,
                    bool decrypt) {
    const bool ofb = modeOf(ctx->algorithm) == modeOfb;
    // Stays between 0 and 15 between calls, because a completed block is encrypted and the count
    // reset at once.
    uint32_t p = ctx->pendingCount;
    size_t k = 0;
    auto bytes = [&](size_t end) {
        for (; k < end; ++k) {
            const uint8_t x = in[k];
            const uint8_t y = x ^ ctx->chain[p];
            if (!ofb)
                ctx->chain[p] = decrypt ? x : y;
            out[k] = y;
            if (++p == 16) {
                aesEncryptBlock(&ctx->key.aes, ctx->chain, ctx->chain);
                p = 0;
            }
        }
    };
    // Uses up the current key-stream block first, as the bulk function can only start at a block
    // boundary. With 10 bytes used and 40 coming in, this takes 6, the bulk call two blocks, and
    // the last step 2.
    if (p != 0)
        bytes(std::min(inLength, size_t(16 - p)));
    // If the input ended inside the partial block, this is 0 and the remaining steps do nothing.
    const size_t whole = (inLength - k) / 16;
    feedbackBlocks(&ctx->key.aes, in + k, out + k, whole, ctx->chain, ofb, decrypt);
    k += whole * 16;
    bytes(inLength);
    ctx->pendingCount = p;
}

// Bytes an update call writes, for a context whose cipher is known to be RC4 or AES.
size_t updateSize(const CipherContext* ctx, size_t inLength, bool decrypt) {
    if (cipherOf(ctx->algorithm) != cipherAes)
        return inLength;
    const uint32_t mode = modeOf(ctx->algorithm);
    if (!isBlockMode(mode))
        return inLength;
    const size_t total = ctx->pendingCount + inLength;
    // 5 pending and 30 new bytes give 32. In padded decryption a total of exactly 32 gives 16,
    // since the last block may hold the padding; a total of 35 still gives 32, because more data
    // has already followed.
    size_t size = total / 16 * 16;
    // Padded decryption holds the last whole block back for final.
    if (decrypt && isPadded(mode) && size > 0 && size == total)
        size -= 16;
    return size;
}

uint32_t update(CipherContext* ctx, const uint8_t* in, size_t inLength, uint8_t* out,
                size_t* outLength, bool decrypt) {
    // out is not checked here, since null is the size query.
    if (!ctx || !in || !outLength)
        return cryptNullArgument;
    // An empty input is an error, not a call without effect.
    if (inLength == 0)
        return cryptBadDataLength;
    const uint32_t cipher = cipherOf(ctx->algorithm);
    if (cipher != cipherRc4 && cipher != cipherAes)
        return cryptUnknownAlgorithm;
    // Worked out before any state changes, so a query or a buffer that is too small consumes no
    // input.
    const size_t size = updateSize(ctx, inLength, decrypt);
    uint32_t result;
    if (answeredBySize(out, outLength, size, result))
        return result;
    if (cipher == cipherRc4) {
        rc4Crypt(&ctx->key.rc4, in, out, inLength);
    } else {
        const uint32_t mode = modeOf(ctx->algorithm);
        if (isBlockMode(mode))
            blockUpdate(ctx, in, inLength, out, size, decrypt);
        else if (mode == modeCfb1)
            cfb1Update(ctx, in, inLength, out, decrypt);
        else if (mode == modeCfb8)
            cfb8Update(ctx, in, inLength, out, decrypt);
        else if (mode == modeCfb128 || mode == modeOfb)
            feedbackUpdate(ctx, in, inLength, out, decrypt);
        else
            return cryptUnknownAlgorithm;
    }
    *outLength = size;
    return cryptOk;
}

// Final of everything but the padded block modes.
uint32_t finalUnpadded(CipherContext* ctx, size_t* outLength) {
    // These modes have nothing to write at the end, so outLength may be null here, unlike in the
    // padded modes.
    if (outLength)
        *outLength = 0;
    uint32_t result = cryptOk;
    const uint32_t cipher = cipherOf(ctx->algorithm);
    const uint32_t mode = modeOf(ctx->algorithm);
    if (cipher == cipherAes) {
        // Without padding the message must be a multiple of 16 bytes; pending leftovers mean it
        // was not.
        if (!isKnownMode(mode))
            result = cryptUnknownAlgorithm;
        else if (isBlockMode(mode) && ctx->pendingCount != 0)
            result = cryptBadDataLength;
    } else if (cipher != cipherRc4) {
        result = cryptUnknownAlgorithm;
    }
    // Happens on failure too, so the context needs a new init before further use.
    secureWipe(ctx, sizeof *ctx);
    return result;
}

bool paddedFinal(const CipherContext* ctx) {
    return cipherOf(ctx->algorithm) == cipherAes && isPadded(modeOf(ctx->algorithm));
}

// One-shot: init, update over the whole input, final after what update wrote.
uint32_t oneShot(uint32_t id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                 size_t inLength, uint8_t* out, size_t size, bool decrypt) {
    CipherContext ctx;
    uint32_t result = init(&ctx, id, key, iv, decrypt);
    // first passes the room in and comes back as the bytes written. Decrypting 32 bytes with 5 of
    // padding has size 27: update writes 16 and final gets the remaining 11, exactly what it
    // needs.
    size_t first = size, second = 0;
    if (result == cryptOk)
        result = update(&ctx, in, inLength, out, &first, decrypt);
    if (result == cryptOk) {
        second = size - first;
        result = decrypt ? cryptDecryptFinal(&ctx, out + first, &second)
                         : cryptEncryptFinal(&ctx, out + first, &second);
    }
    // Covers the paths where init or update failed and final never ran.
    secureWipe(&ctx, sizeof ctx);
    return result;
}

} // namespace

// -------------------------------------------------------------------------------------------------
// AES and RC4 primitives

void aesSetEncryptKey(const uint8_t* key, size_t keyLength, AesKey* schedule) {
    // The key must be 16, 24 or 32 bytes, which is not checked here. That is 4, 6 or 8 words,
    // giving 10, 12 or 14 rounds and 44, 52 or 60 schedule words.
    const size_t nk = keyLength / 4;
    const size_t total = 4 * (nk + 7);
    uint32_t* w = schedule->roundKeys;
    for (size_t k = 0; k < nk; ++k)
        w[k] = load32(key + 4 * k);
    for (size_t k = nk; k < total; ++k) {
        uint32_t t = w[k - 1];
        // Every nk-th word is rotated by a byte, substituted and mixed with a round constant.
        // AES-256 also substitutes the word halfway between, without rotation or constant.
        if (k % nk == 0)
            t = subWord(std::rotl(t, 8)) ^ tables.rcon[k / nk - 1];
        else if (nk > 6 && k % nk == 4)
            t = subWord(t);
        w[k] = w[k - nk] ^ t;
    }
    schedule->rounds = static_cast<uint32_t>(nk + 6);
}

// Builds the schedule of the equivalent inverse cipher: the expanded key with InvMixColumns
// applied to all round keys but the first and the last, which are added outside the mixed rounds.
void aesSetDecryptKey(const uint8_t* key, size_t keyLength, AesKey* schedule) {
    aesSetEncryptKey(key, keyLength, schedule);
    const auto& S = tables.sbox;
    for (size_t k = 4; k < 4 * schedule->rounds; ++k) {
        const uint32_t w = schedule->roundKeys[k];
        // td undoes the S-box before it mixes, so passing S[x] cancels that step and leaves
        // InvMixColumns alone.
        schedule->roundKeys[k] =
            tables.td[S[w >> 24]] ^ std::rotr(tables.td[S[(w >> 16) & 0xFF]], 8) ^
            std::rotr(tables.td[S[(w >> 8) & 0xFF]], 16) ^ std::rotr(tables.td[S[w & 0xFF]], 24);
    }
}

// Goes through the bulk path with one block, so it also uses the processor's instructions when
// present. in and out may be the same.
void aesEncryptBlock(const AesKey* schedule, const uint8_t* in, uint8_t* out) {
    ecbBlocks(schedule, in, out, 1, false);
}

// Needs a schedule from aesSetDecryptKey; that of aesSetEncryptKey does not work here.
void aesDecryptBlock(const AesKey* schedule, const uint8_t* in, uint8_t* out) {
    ecbBlocks(schedule, in, out, 1, true);
}

void rc4SetKey(Rc4State* state, const uint8_t* key, size_t keyLength) {
    uint8_t* s = state->s;
    for (int k = 0; k < 256; ++k)
        s[k] = static_cast<uint8_t>(k);
    state->i = state->j = 0;
    // An empty key leaves the identity permutation and returns before key[0] would be read.
    if (keyLength == 0)
        return;
    // j wraps at 256 through its type, and t walks the key in a circle, so a short key is repeated
    // over all 256 steps.
    uint8_t j = 0;
    size_t t = 0;
    for (int k = 0; k < 256; ++k) {
        const uint8_t a = s[k];
        j = static_cast<uint8_t>(j + a + key[t]);
        s[k] = s[j];
        s[j] = a;
        if (++t == keyLength)
            t = 0;
    }
}

void rc4Crypt(Rc4State* state, const uint8_t* in, uint8_t* out, size_t length) {
    uint8_t* s = state->s;
    // Eight-bit copies make the index arithmetic wrap at 256. They are written back at the end, so
    // the key stream continues in the next call.
    uint8_t i = static_cast<uint8_t>(state->i), j = static_cast<uint8_t>(state->j);
    for (size_t k = 0; k < length; ++k) {
        i = static_cast<uint8_t>(i + 1);
        const uint8_t a = s[i];
        j = static_cast<uint8_t>(j + a);
        const uint8_t b = s[j];
        s[i] = b;
        s[j] = a;
        // The sum of the two swapped values picks the key-stream byte. Input is read before output
        // at the same index, so in and out may be the same buffer.
        out[k] = in[k] ^ s[static_cast<uint8_t>(a + b)];
    }
    state->i = i;
    state->j = j;
}

// -------------------------------------------------------------------------------------------------
// Streaming

uint32_t cryptEncryptInit(CipherContext* ctx, uint32_t id, const uint8_t* key, const uint8_t* iv) {
    const uint32_t result = init(ctx, id, key, iv, false);
    // init returns on a null key before it touches the context, so this wipe is what removes an
    // earlier key in that case.
    if (result != cryptOk && ctx)
        secureWipe(ctx, sizeof *ctx);
    return result;
}

uint32_t cryptDecryptInit(CipherContext* ctx, uint32_t id, const uint8_t* key, const uint8_t* iv) {
    const uint32_t result = init(ctx, id, key, iv, true);
    if (result != cryptOk && ctx)
        secureWipe(ctx, sizeof *ctx);
    return result;
}

uint32_t cryptEncryptUpdate(CipherContext* ctx, const uint8_t* in, size_t inLength, uint8_t* out,
                            size_t* outLength) {
    return update(ctx, in, inLength, out, outLength, false);
}

uint32_t cryptDecryptUpdate(CipherContext* ctx, const uint8_t* in, size_t inLength, uint8_t* out,
                            size_t* outLength) {
    return update(ctx, in, inLength, out, outLength, true);
}

uint32_t cryptEncryptFinal(CipherContext* ctx, uint8_t* out, size_t* outLength) {
    if (!ctx)
        return cryptNullArgument;
    // All other modes only check for leftovers and wipe the context.
    if (!paddedFinal(ctx))
        return finalUnpadded(ctx, outLength);
    if (!outLength)
        return cryptNullArgument;
    uint32_t result;
    // Padded encryption always ends with one more full block. A size query leaves the context as
    // it was, so final can be called again.
    if (answeredBySize(out, outLength, 16, result))
        return result;
    const uint32_t p = ctx->pendingCount;
    // Between 0 and 15 bytes are pending: 5 are followed by eleven bytes of value 11, and 0 by a
    // whole block of value 16, so that decryption always finds padding to remove.
    std::memset(ctx->pending + p, static_cast<int>(16 - p), 16 - p);
    // chain still holds the last ciphertext block or the vector. It need not be updated
    // afterwards, since the context is wiped.
    if (isCbc(modeOf(ctx->algorithm)))
        xor16(ctx->pending, ctx->pending, ctx->chain);
    aesEncryptBlock(&ctx->key.aes, ctx->pending, out);
    *outLength = 16;
    secureWipe(ctx, sizeof *ctx);
    return cryptOk;
}

uint32_t cryptDecryptFinal(CipherContext* ctx, uint8_t* out, size_t* outLength) {
    if (!ctx)
        return cryptNullArgument;
    if (!paddedFinal(ctx))
        return finalUnpadded(ctx, outLength);
    if (!outLength)
        return cryptNullArgument;
    uint8_t block[16];
    size_t n = 0;
    // Update held back the last whole block, so a valid message leaves exactly 16 bytes. Any other
    // count leaves n at 0 and ends as cryptBadDataLength.
    if (ctx->pendingCount == 16) {
        aesDecryptBlock(&ctx->key.aes, ctx->pending, block);
        if (isCbc(modeOf(ctx->algorithm)))
            xor16(block, block, ctx->chain);
        n = paddingLength(block);
    }
    uint32_t result = cryptBadDataLength;
    // Here only the decrypted block is wiped; the context keeps its pending block, so the caller
    // can come back with enough room.
    if (n != 0 && answeredBySize(out, outLength, 16 - n, result)) {
        secureWipe(block, sizeof block);
        return result;
    }
    // A padding length of 16 succeeds with no bytes written.
    if (n != 0) {
        std::memcpy(out, block, 16 - n);
        *outLength = 16 - n;
        result = cryptOk;
    }
    // Reached on success and on bad padding alike, so in both cases the context is finished.
    secureWipe(block, sizeof block);
    secureWipe(ctx, sizeof *ctx);
    return result;
}

// -------------------------------------------------------------------------------------------------
// One-shot

uint32_t cryptEncrypt(uint32_t id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                      size_t inLength, uint8_t* out, size_t* outLength) {
    if (!key || !in || !outLength)
        return cryptNullArgument;
    if (inLength == 0)
        return cryptBadDataLength;
    if (const uint32_t bad = checkAlgorithm(id))
        return bad;
    size_t size = inLength;
    if (cipherOf(id) == cipherAes && isBlockMode(modeOf(id))) {
        // Padding always adds 1 to 16 bytes: 20 bytes become 32, and 16 become 32 as well.
        if (isPadded(modeOf(id)))
            size = (inLength / 16 + 1) * 16;
        else if (inLength % 16 != 0)
            return cryptBadDataLength;
    }
    uint32_t result;
    if (answeredBySize(out, outLength, size, result))
        return result;
    *outLength = size;
    return oneShot(id, key, iv, in, inLength, out, size, false);
}

uint32_t cryptDecrypt(uint32_t id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                      size_t inLength, uint8_t* out, size_t* outLength) {
    if (!key || !in || !outLength)
        return cryptNullArgument;
    if (inLength == 0)
        return cryptBadDataLength;
    if (const uint32_t bad = checkAlgorithm(id))
        return bad;
    const uint32_t mode = modeOf(id);
    size_t size = inLength;
    if (cipherOf(id) == cipherAes && isBlockMode(mode)) {
        if (inLength % 16 != 0)
            return cryptBadDataLength;
        if (isPadded(mode)) {
            // The padding decides the size before anything is written.
            AesKey schedule;
            uint8_t block[16];
            aesSetDecryptKey(key, keyLengthOf(id), &schedule);
            // The length is a nonzero multiple of 16 here, so a last block exists. Decrypting it
            // alone is enough to learn the padding.
            aesDecryptBlock(&schedule, in + inLength - 16, block);
            if (isCbc(mode)) {
                static const uint8_t zero[16] = {};
                // CBC needs the ciphertext block before the last one. A single-block message uses
                // the vector instead, and zeros if there is none, to match the chain of a context
                // started without one.
                xor16(block, block, inLength > 16 ? in + inLength - 32 : (iv ? iv : zero));
            }
            const size_t n = paddingLength(block);
            secureWipe(&schedule, sizeof schedule);
            secureWipe(block, sizeof block);
            if (n == 0)
                return cryptBadDataLength;
            // 48 bytes of input with 5 of padding give 43.
            size = inLength - n;
        }
    }
    uint32_t result;
    if (answeredBySize(out, outLength, size, result))
        return result;
    *outLength = size;
    // Decrypts the whole message from the start, including the block examined above.
    return oneShot(id, key, iv, in, inLength, out, size, true);
}
