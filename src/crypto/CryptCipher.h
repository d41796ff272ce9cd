// Cipher library: RC4 and AES (ECB, CBC, CFB-1, CFB-8, CFB-128, OFB; ECB and CBC with or without
// PKCS#7 padding) behind packed algorithm identifiers, caller-owned contexts and result codes.
// Nothing here allocates, throws or logs. AES runs on the processor's AES instructions when it
// has them, else on the portable table code; both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Algorithm identifier: cipher << 24 | mode << 16 | key length in bytes.
constexpr uint32_t cipherRc4 = 1;
constexpr uint32_t cipherAes = 2;

constexpr uint32_t modeEcb = 1;
constexpr uint32_t modeEcbPad = 2;
constexpr uint32_t modeCbc = 17;
constexpr uint32_t modeCbcPad = 18;
constexpr uint32_t modeCfb1 = 33;
constexpr uint32_t modeCfb8 = 34;
constexpr uint32_t modeCfb128 = 35;
constexpr uint32_t modeOfb = 49;

constexpr uint32_t cryptAlgorithmId(uint32_t cipher, uint32_t mode, uint32_t keyLength) {
    return cipher << 24 | (mode & 0xFF) << 16 | (keyLength & 0xFF);
}

// Result codes of the cipher, hash and random functions.
constexpr uint32_t cryptOk = 0;
constexpr uint32_t cryptNullArgument = 1;
constexpr uint32_t cryptUnknownAlgorithm = 2;
constexpr uint32_t cryptBadKeyLength = 3;
constexpr uint32_t cryptBadDataLength = 4;
constexpr uint32_t cryptOutputTooSmall = 5;

// AES round keys, words formed most-significant byte first, and the number of rounds.
struct AesKey {
    uint32_t roundKeys[60];
    uint32_t rounds;
};

// RC4 permutation and indices.
struct Rc4State {
    uint8_t s[256];
    uint32_t i;
    uint32_t j;
};

struct CipherContext {
    union {
        AesKey aes;
        Rc4State rc4;
    } key;
    uint8_t pending[16];
    uint32_t pendingCount;
    uint8_t chain[16];
    uint32_t algorithm;
};

// One-shot: iv may be null (zero vector); a null out asks for the size, stored in *outLength.
uint32_t cryptEncrypt(uint32_t id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                      size_t inLength, uint8_t* out, size_t* outLength);
uint32_t cryptDecrypt(uint32_t id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                      size_t inLength, uint8_t* out, size_t* outLength);

// Streaming: init once, update any number of times, final once. Final wipes the context
// (except for a size query or a too-small output, which leave it as it was).
uint32_t cryptEncryptInit(CipherContext* ctx, uint32_t id, const uint8_t* key, const uint8_t* iv);
uint32_t cryptEncryptUpdate(CipherContext* ctx, const uint8_t* in, size_t inLength, uint8_t* out,
                            size_t* outLength);
uint32_t cryptEncryptFinal(CipherContext* ctx, uint8_t* out, size_t* outLength);
uint32_t cryptDecryptInit(CipherContext* ctx, uint32_t id, const uint8_t* key, const uint8_t* iv);
uint32_t cryptDecryptUpdate(CipherContext* ctx, const uint8_t* in, size_t inLength, uint8_t* out,
                            size_t* outLength);
uint32_t cryptDecryptFinal(CipherContext* ctx, uint8_t* out, size_t* outLength);

// AES primitives (FIPS-197); keyLength is 16, 24 or 32. The decryption schedule is the one of
// the equivalent inverse cipher. in and out of the block functions may be the same buffer.
void aesSetEncryptKey(const uint8_t* key, size_t keyLength, AesKey* schedule);
void aesSetDecryptKey(const uint8_t* key, size_t keyLength, AesKey* schedule);
void aesEncryptBlock(const AesKey* schedule, const uint8_t* in, uint8_t* out);
void aesDecryptBlock(const AesKey* schedule, const uint8_t* in, uint8_t* out);

// RC4 primitives; in and out of rc4Crypt may be the same buffer. An empty key leaves the
// identity permutation (callers reject it before).
void rc4SetKey(Rc4State* state, const uint8_t* key, size_t keyLength);
void rc4Crypt(Rc4State* state, const uint8_t* in, uint8_t* out, size_t length);
