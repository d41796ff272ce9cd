// Random byte generator in the manner of ANSI X9.31 (A.2.4) over AES-128. Each context is
// seeded from SHA-1 over its address, a process-wide chained pool, optional extra input and
// 32 bytes from the operating system. The generator key is the setting QEL_PDF_RANDOM_KEY
// (32 hex digits), else 16 bytes drawn from the operating system once per process.
#pragma once

#include <cstddef>
#include <cstdint>

struct RandomContext {
    uint8_t seed[32]; // the seed digest; its first 16 bytes are the generator state V
    uint32_t type;
};

constexpr uint32_t randomTypeDefault = 0x101;
// Result of cryptRandomSeed when the operating system supplies no random bytes; the context
// is then left unusable (cryptRandomBytes gives 2).
constexpr uint32_t cryptNoSystemRandom = 6;

// type 0 means 0x101. extra may be null.
uint32_t cryptRandomSeed(RandomContext* ctx, uint32_t type, const uint8_t* extra,
                         size_t extraLength);
uint32_t cryptRandomBytes(RandomContext* ctx, uint8_t* out, size_t count);

// One generation call: I = E(DT); per block R = E(V ^ I), V = E(R ^ I). Does nothing for a null
// pointer, a count of 0 or a key shorter than 16 bytes.
void x931Generate(const uint8_t* key, size_t keyLength, uint8_t* v, uint8_t* out, size_t count);

// The same with a given date-and-time block (tests).
void x931GenerateWithTime(const uint8_t* key, size_t keyLength, uint8_t* v, const uint8_t* dt,
                          uint8_t* out, size_t count);

// Parses the generator key setting: exactly 32 hexadecimal digits. False leaves key unchanged.
bool parseRandomKeySetting(const char* text, uint8_t* key);
