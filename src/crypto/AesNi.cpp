// AES on the processor's AES instructions. The schedules are those of the portable code (words
// most-significant byte first; the decryption schedule of the equivalent inverse cipher in
// forward order), byte-swapped into registers once per call.
#include "crypto/CryptAccel.h"

#include "crypto/CryptCipher.h"

#include <immintrin.h>

// Lets these functions use AES and SSE4.1 intrinsics while the rest of the build stays generic.
// The helpers carry it too, so that they can be inlined into their callers. Running them on a
// processor without these instructions faults, hence the check before every call.
#define QEL_AESNI __attribute__((target("aes,sse4.1")))

namespace {

QEL_AESNI inline void loadKeys(const AesKey* key, __m128i* k) {
    // The arguments run from byte 15 down to byte 0, so this mask reverses the bytes inside each
    // 32-bit word. The word 0x00010203 lies in memory as 03 02 01 00 and becomes 00 01 02 03, the
    // order the AES instructions expect.
    const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    // AES-256 has 14 rounds and so 15 round keys, which is the size of the callers' arrays; the
    // second condition keeps the loop inside them.
    for (unsigned r = 0; r <= key->rounds && r < 15; ++r)
        k[r] = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(key->roundKeys + 4 * r)), swap);
}

QEL_AESNI inline __m128i encrypt1(const __m128i* k, unsigned rounds, __m128i b) {
    b = _mm_xor_si128(b, k[0]);
    for (unsigned r = 1; r < rounds; ++r)
        b = _mm_aesenc_si128(b, k[r]);
    return _mm_aesenclast_si128(b, k[rounds]);
}

// Walks the keys from the last to the first. The instruction applies InvMixColumns to the state
// before adding the key, so the inner keys must already be transformed as aesSetDecryptKey does;
// an encryption schedule gives wrong output.
QEL_AESNI inline __m128i decrypt1(const __m128i* k, unsigned rounds, __m128i b) {
    b = _mm_xor_si128(b, k[rounds]);
    for (unsigned r = rounds - 1; r > 0; --r)
        b = _mm_aesdec_si128(b, k[r]);
    return _mm_aesdeclast_si128(b, k[0]);
}

QEL_AESNI inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

QEL_AESNI inline void store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

constexpr size_t lanes = 8;

// Eight independent blocks at a time keep the AES unit busy (ECB, CBC decryption).
QEL_AESNI void parallelBlocks(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks,
                              bool decrypt, uint8_t* chain) {
    __m128i k[15];
    loadKeys(key, k);
    const unsigned rounds = key->rounds;
    // Without a chain (ECB) the zero is just a placeholder and is not mixed into any output.
    __m128i prev = chain ? load(chain) : _mm_setzero_si128();
    size_t n = 0;
    // With 19 blocks this loop runs twice and leaves three for the single-block loop below.
    for (; n + lanes <= blocks; n += lanes) {
        __m128i c[lanes], b[lanes];
        // All eight inputs are read before anything is stored, so out may equal in, and CBC still
        // has the ciphertext it needs afterwards.
        for (size_t l = 0; l < lanes; ++l)
            c[l] = load(in + 16 * (n + l));
        const __m128i& first = decrypt ? k[rounds] : k[0];
        for (size_t l = 0; l < lanes; ++l)
            b[l] = _mm_xor_si128(c[l], first);
        if (decrypt) {
            // Rounds outside and lanes inside: the eight instructions of one round do not depend
            // on each other and can overlap in the pipeline.
            for (unsigned r = rounds - 1; r > 0; --r)
                for (size_t l = 0; l < lanes; ++l)
                    b[l] = _mm_aesdec_si128(b[l], k[r]);
            for (size_t l = 0; l < lanes; ++l)
                b[l] = _mm_aesdeclast_si128(b[l], k[0]);
        } else {
            for (unsigned r = 1; r < rounds; ++r)
                for (size_t l = 0; l < lanes; ++l)
                    b[l] = _mm_aesenc_si128(b[l], k[r]);
            for (size_t l = 0; l < lanes; ++l)
                b[l] = _mm_aesenclast_si128(b[l], k[rounds]);
        }
        // CBC decryption XORs each result with the ciphertext before it; lane 0 takes it from the
        // previous batch or the caller's vector.
        if (chain) {
            b[0] = _mm_xor_si128(b[0], prev);
            for (size_t l = 1; l < lanes; ++l)
                b[l] = _mm_xor_si128(b[l], c[l - 1]);
            prev = c[lanes - 1];
        }
        for (size_t l = 0; l < lanes; ++l)
            store(out + 16 * (n + l), b[l]);
    }
    for (; n < blocks; ++n) {
        const __m128i c = load(in + 16 * n);
        __m128i b = decrypt ? decrypt1(k, rounds, c) : encrypt1(k, rounds, c);
        if (chain) {
            b = _mm_xor_si128(b, prev);
            // The register copy is still the ciphertext even if the store below overwrites the
            // input.
            prev = c;
        }
        store(out + 16 * n, b);
    }
    if (chain)
        store(chain, prev);
}

} // namespace

QEL_AESNI void aesniEncryptBlocks(const AesKey* key, const uint8_t* in, uint8_t* out,
                                  size_t blocks) {
    parallelBlocks(key, in, out, blocks, false, nullptr);
}

QEL_AESNI void aesniDecryptBlocks(const AesKey* key, const uint8_t* in, uint8_t* out,
                                  size_t blocks) {
    parallelBlocks(key, in, out, blocks, true, nullptr);
}

QEL_AESNI void aesniCbcDecrypt(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks,
                               uint8_t* chain) {
    parallelBlocks(key, in, out, blocks, true, chain);
}

// Runs one block at a time, because each input is XORed with the ciphertext just produced. Needs
// the encryption schedule.
QEL_AESNI void aesniCbcEncrypt(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks,
                               uint8_t* chain) {
    __m128i k[15];
    loadKeys(key, k);
    const unsigned rounds = key->rounds;
    __m128i c = load(chain);
    for (size_t n = 0; n < blocks; ++n) {
        c = encrypt1(k, rounds, _mm_xor_si128(load(in + 16 * n), c));
        store(out + 16 * n, c);
    }
    store(chain, c);
}

// On entry chain is already encrypted key stream, not the raw vector. Both directions run the
// cipher forward, so key must be an encryption schedule.
QEL_AESNI void aesniFeedback(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks,
                             uint8_t* chain, bool ofb, bool decrypt) {
    __m128i k[15];
    loadKeys(key, k);
    const unsigned rounds = key->rounds;
    __m128i stream = load(chain);
    for (size_t n = 0; n < blocks; ++n) {
        const __m128i x = load(in + 16 * n);
        const __m128i y = _mm_xor_si128(x, stream);
        store(out + 16 * n, y);
        // OFB encrypts its own stream again; CFB encrypts the ciphertext, which is the input when
        // decrypting and the output when encrypting.
        stream = encrypt1(k, rounds, ofb ? stream : (decrypt ? x : y));
    }
    store(chain, stream);
}
