// SHA-1 and SHA-256 compression on the processor's SHA instructions. The state words are the
// same as those of the portable code; the message schedule runs four words per instruction.
#include "crypto/CryptAccel.h"

#include <immintrin.h>

// Allows these instructions in the marked functions alone, so the rest of the program needs no
// special build flags. The caller must first know that the processor has both SHA and SSE4.1.
#define QEL_SHANI __attribute__((target("sha,sse4.1")))

namespace {

// The pointer needs no alignment. The mask sets the byte order: the SHA-256 one swaps the bytes
// within each word, the SHA-1 one reverses all 16 bytes, which puts the first word in the top
// lane.
QEL_SHANI inline __m128i loadBe(const uint8_t* p, __m128i mask) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
}

} // namespace

QEL_SHANI void shaniSha256Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    const __m128i* k = reinterpret_cast<const __m128i*>(sha256RoundConstants);
    // The round instruction wants the state as ABEF and CDGH, not in the order A to H, so both
    // halves are rearranged here and put back after the last block.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i s1 =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i s0 = _mm_alignr_epi8(tmp, s1, 8); // ABEF
    s1 = _mm_blend_epi16(s1, tmp, 0xF0);      // CDGH

    for (size_t n = 0; n < blocks; ++n, data += 64) {
        const __m128i abef = s0, cdgh = s1;
        __m128i m[4];
#pragma GCC unroll 16
        // Each pass does four rounds. m is a ring of the last 16 schedule words: pass 5 covers
        // rounds 20 to 23 and takes its words from m[1].
        for (int g = 0; g < 16; ++g) {
            if (g < 4)
                m[g] = loadBe(data + 16 * g, mask);
            __m128i msg = _mm_add_epi32(m[g & 3], _mm_loadu_si128(k + g));
            // Does two rounds with the low two words of msg. The old ABEF is the new CDGH, so s0
            // and s1 swap roles instead of being copied.
            s1 = _mm_sha256rnds2_epu32(s1, s0, msg);
            if (g >= 3 && g <= 14) {
                __m128i& next = m[(g + 1) & 3];
                // The shift across two vectors picks the words seven places back, which must be
                // added before msg2 completes the next four words.
                next = _mm_add_epi32(next, _mm_alignr_epi8(m[g & 3], m[(g + 3) & 3], 4));
                next = _mm_sha256msg2_epu32(next, m[g & 3]);
            }
            msg = _mm_shuffle_epi32(msg, 0x0E);
            s0 = _mm_sha256rnds2_epu32(s0, s1, msg);
            if (g >= 1 && g <= 12)
                m[(g + 3) & 3] = _mm_sha256msg1_epu32(m[(g + 3) & 3], m[g & 3]);
        }
        s0 = _mm_add_epi32(s0, abef);
        s1 = _mm_add_epi32(s1, cdgh);
    }

    tmp = _mm_shuffle_epi32(s0, 0x1B);   // FEBA
    s1 = _mm_shuffle_epi32(s1, 0xB1);    // DCHG
    s0 = _mm_blend_epi16(tmp, s1, 0xF0); // DCBA
    s1 = _mm_alignr_epi8(s1, tmp, 8);    // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), s1);
}

QEL_SHANI void shaniSha1Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    const __m128i mask = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
    // Reversed so that A sits in the top lane, where the SHA-1 instructions expect it; E likewise
    // goes into the top lane of e0.
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

    for (size_t n = 0; n < blocks; ++n, data += 64) {
        const __m128i abcdSave = abcd, eSave = e0;
        __m128i m[4], e1;
        // Two E registers alternate: one feeds the round group, the other keeps ABCD for the next.
#pragma GCC unroll 20
        for (int g = 0; g < 20; ++g) {
            if (g < 4)
                m[g] = loadBe(data + 16 * g, mask);
            __m128i& cur = (g & 1) ? e1 : e0;
            __m128i& other = (g & 1) ? e0 : e1;
            // Later groups get E by rotating the A of four rounds before, which sha1nexte does.
            // The first group already has the real E and only adds the message words.
            cur = g == 0 ? _mm_add_epi32(cur, m[0]) : _mm_sha1nexte_epu32(cur, m[g & 3]);
            other = abcd;
            if (g >= 3 && g <= 18)
                m[(g + 1) & 3] = _mm_sha1msg2_epu32(m[(g + 1) & 3], m[g & 3]);
            // The round function must be a compile-time constant, hence the switch. Five groups
            // share one: group 7, rounds 28 to 31, gives 7 / 5 = 1.
            switch (g / 5) {
            case 0:
                abcd = _mm_sha1rnds4_epu32(abcd, cur, 0);
                break;
            case 1:
                abcd = _mm_sha1rnds4_epu32(abcd, cur, 1);
                break;
            case 2:
                abcd = _mm_sha1rnds4_epu32(abcd, cur, 2);
                break;
            default:
                abcd = _mm_sha1rnds4_epu32(abcd, cur, 3);
                break;
            }
            // New words take three steps in successive groups: msg1, the XOR below, then msg2
            // above. Words 16 to 19 get them in groups 1, 2 and 3, ready for group 4.
            if (g >= 1 && g <= 16)
                m[(g + 3) & 3] = _mm_sha1msg1_epu32(m[(g + 3) & 3], m[g & 3]);
            if (g >= 2 && g <= 17)
                m[(g + 2) & 3] = _mm_xor_si128(m[(g + 2) & 3], m[g & 3]);
        }
        // After the last group e0 holds the ABCD from before it, so this rotates out the final E
        // and adds the E saved at the start of the block.
        e0 = _mm_sha1nexte_epu32(e0, eSave);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }

    abcd = _mm_shuffle_epi32(abcd, 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abcd);
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}
