// Run-time choice between the processor's AES and SHA instructions and the portable code, and
// the instruction-based bulk functions. Internal to the crypto library; the switch that forces
// the portable code exists for the tests, which check that both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct AesKey;

bool cryptAesInstructions();
bool cryptShaInstructions();
void cryptForcePortable(bool on);

// AES-NI: whole 16-byte blocks; chain is the CBC vector or the CFB/OFB key-stream block, and
// holds the value for the next block afterwards. Only called when cryptAesInstructions().
void aesniEncryptBlocks(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks);
void aesniDecryptBlocks(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks);
void aesniCbcEncrypt(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks,
                     uint8_t* chain);
void aesniCbcDecrypt(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks,
                     uint8_t* chain);
// CFB-128 (decrypt false: encryption) and OFB (ofb true) over whole blocks.
void aesniFeedback(const AesKey* key, const uint8_t* in, uint8_t* out, size_t blocks,
                   uint8_t* chain, bool ofb, bool decrypt);

// FIPS 180 round constants of SHA-224 and SHA-256.
extern const uint32_t sha256RoundConstants[64];

// SHA-NI compression of whole 64-byte blocks. Only called when cryptShaInstructions().
void shaniSha1Blocks(uint32_t* state, const uint8_t* data, size_t blocks);
void shaniSha256Blocks(uint32_t* state, const uint8_t* data, size_t blocks);
