// Hash library: MD5, SHA-1, SHA-224 and SHA-256 behind integer identifiers and result codes,
// an MD5 core with its own context, and a SHA entry keyed by the digest size. Nothing here
// allocates, throws or logs. SHA-1 and SHA-256 run on the processor's SHA instructions when it
// has them, else on the portable code; both give the same digests.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t hashMd5 = 1;
constexpr uint32_t hashSha1 = 2;
constexpr uint32_t hashSha224 = 3;
constexpr uint32_t hashSha256 = 4;

// Digest size in bytes of an identifier, 0 for an unknown one.
constexpr size_t hashDigestSize(uint32_t id) {
    return id == hashMd5      ? 16
           : id == hashSha1   ? 20
           : id == hashSha224 ? 28
           : id == hashSha256 ? 32
                              : 0;
}

struct HashContext {
    uint32_t countLow; // bits hashed so far
    uint32_t countHigh;
    uint8_t block[64];
    uint32_t state[8];
    uint32_t algorithm; // identifier; in the size-keyed functions the digest size
};

struct Md5Context {
    uint32_t countLow;
    uint32_t countHigh;
    uint8_t block[64];
    uint32_t state[4];
};

// Result codes as in the cipher library: 0 success, 1 a null pointer, 2 an unknown identifier.
// Final writes exactly the digest size and wipes the context.
uint32_t cryptHashInit(HashContext* ctx, uint32_t id);
uint32_t cryptHashUpdate(HashContext* ctx, const uint8_t* data, size_t length);
uint32_t cryptHashFinal(HashContext* ctx, uint8_t* out);
uint32_t cryptHash(uint32_t id, const uint8_t* data, size_t length, uint8_t* out);

void md5Init(Md5Context* ctx);
void md5Update(Md5Context* ctx, const uint8_t* data, size_t length);
void md5Final(Md5Context* ctx, uint8_t* out);
void md5Transform(uint32_t* state, const uint8_t* block);

// digestSize 20 (SHA-1), 28 (SHA-224) or 32 (SHA-256).
void shaInit(HashContext* ctx, uint32_t digestSize);
void shaUpdate(HashContext* ctx, const uint8_t* data, size_t length);
void shaFinal(HashContext* ctx, uint8_t* out);
void sha1Transform(uint32_t* state, const uint8_t* block);
void sha256Transform(uint32_t* state, const uint8_t* block);
