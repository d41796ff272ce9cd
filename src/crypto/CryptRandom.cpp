// X9.31-style generator. The generator key is never built in, logged or stored: it comes from
// the setting or from the operating system, and every seed mixes in fresh system randomness,
// so that outputs stay unpredictable even when the setting is known.
#include "crypto/CryptRandom.h"

#include "crypto/CryptCipher.h"
#include "crypto/CryptHash.h"
#include "platform/SecureWipe.h"
#include "platform/SystemRandom.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Chains successive seeds of the process; all zero at load.
uint8_t randomSeedPool[20];

// valid is false only when the setting gave no key and the system random call failed as well.
struct GeneratorKey {
    uint8_t bytes[16];
    bool valid;
};

// The key is made on the first call and kept until the process ends, so a later change to the
// environment variable has no effect, and a failed first attempt is not repeated.
const GeneratorKey& generatorKey() {
    static const GeneratorKey key = [] {
        GeneratorKey k{};
        const char* setting = std::getenv("QEL_PDF_RANDOM_KEY");
        // A malformed setting is not an error: the parser leaves k.bytes alone and the operating
        // system fills them instead.
        k.valid = (setting && parseRandomKeySetting(setting, k.bytes)) ||
                  systemRandomBytes(k.bytes, sizeof k.bytes);
        return k;
    }();
    return key;
}

// Lowest byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
void putLe32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Seconds, processor clock ticks, then a per-process call counter.
void buildTime(uint8_t* dt) {
    static std::atomic<uint64_t> calls{0};
    putLe32(dt, static_cast<uint32_t>(std::time(nullptr)));
    putLe32(dt + 4, static_cast<uint32_t>(std::clock()));
    // fetch_add returns the old value, so the first call counts as 1. The counter keeps the blocks
    // of two calls apart even within the same second and clock tick; relaxed order is enough
    // because only the number itself matters.
    const uint64_t n = calls.fetch_add(1, std::memory_order_relaxed) + 1;
    putLe32(dt + 8, static_cast<uint32_t>(n));
    putLe32(dt + 12, static_cast<uint32_t>(n >> 32));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The low byte must be 0 or 1 and the next byte 1, so 0x100 and 0x101 pass and 0x201 does not.
// Higher bits are ignored.
bool typeSupported(uint32_t type) {
    return (type & 0xFF) <= 1 && ((type >> 8) & 0xFF) == 1;
}

} // namespace

bool parseRandomKeySetting(const char* text, uint8_t* key) {
    if (!text || std::strlen(text) != 32)
        return false;
    uint8_t parsed[16];
    for (int k = 0; k < 16; ++k) {
        const int hi = hexValue(text[2 * k]), lo = hexValue(text[2 * k + 1]);
        if (hi < 0 || lo < 0) {
            secureWipe(parsed, sizeof parsed);
            return false;
        }
        // The digits '4' and 'f' give 4 << 4 | 15 = 0x4f.
        parsed[k] = static_cast<uint8_t>(hi << 4 | lo);
    }
    std::memcpy(key, parsed, sizeof parsed);
    secureWipe(parsed, sizeof parsed);
    return true;
}

// v is both input and output: its 16 bytes are replaced after each block, which carries the
// generator from one call to the next. Longer keys are cut to the next AES size below, so 20 bytes
// count as 16 and 30 as 24.
void x931GenerateWithTime(const uint8_t* key, size_t keyLength, uint8_t* v, const uint8_t* dt,
                          uint8_t* out, size_t count) {
    if (!key || !v || !dt || !out || count == 0 || keyLength < 16)
        return;
    AesKey schedule;
    aesSetEncryptKey(key, keyLength >= 32 ? 32 : keyLength >= 24 ? 24 : 16, &schedule);
    uint8_t i[16], r[16], t[16];
    // dt is encrypted once per call, so the blocks within a call differ through v alone.
    aesEncryptBlock(&schedule, dt, i);
    while (count > 0) {
        for (int k = 0; k < 16; ++k)
            t[k] = v[k] ^ i[k];
        aesEncryptBlock(&schedule, t, r);
        for (int k = 0; k < 16; ++k)
            t[k] = r[k] ^ i[k];
        aesEncryptBlock(&schedule, t, v);
        // The last block may be used in part: a count of 20 copies 16 bytes, then 4, and drops the
        // other 12. v has moved on by then, so the dropped bytes are not given out later.
        const size_t n = std::min<size_t>(16, count);
        std::memcpy(out, r, n);
        out += n;
        count -= n;
    }
    secureWipe(&schedule, sizeof schedule);
    secureWipe(i, sizeof i);
    secureWipe(r, sizeof r);
    secureWipe(t, sizeof t);
}

void x931Generate(const uint8_t* key, size_t keyLength, uint8_t* v, uint8_t* out, size_t count) {
    uint8_t dt[16];
    buildTime(dt);
    x931GenerateWithTime(key, keyLength, v, dt, out, count);
}

uint32_t cryptRandomSeed(RandomContext* ctx, uint32_t type, const uint8_t* extra,
                         size_t extraLength) {
    if (!ctx)
        return cryptNullArgument;
    if ((type & 0xFF) > 1)
        return cryptUnknownAlgorithm;
    // Type 0 passes the low-byte test above but would fail typeSupported, so it has to be replaced
    // first.
    if (type == 0)
        type = randomTypeDefault;
    ctx->type = type;
    if (!typeSupported(type))
        return cryptUnknownAlgorithm;
    uint8_t fresh[32];
    if (!systemRandomBytes(fresh, sizeof fresh)) {
        ctx->type = 0;
        return cryptNoSystemRandom;
    }
    uint8_t address[4];
    putLe32(address, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ctx)));
    HashContext sha{};
    shaInit(&sha, 20);
    shaUpdate(&sha, address, sizeof address);
    shaUpdate(&sha, randomSeedPool, sizeof randomSeedPool);
    if (extra && extraLength > 0)
        shaUpdate(&sha, extra, extraLength);
    shaUpdate(&sha, fresh, sizeof fresh);
    uint8_t digest[20];
    shaFinal(&sha, digest);
    // The digest fills the first 20 of the 32 seed bytes; the generator uses 16 of them.
    std::memcpy(ctx->seed, digest, sizeof digest);
    // The digest becomes the new pool, so the next seed in this process depends on this one.
    std::memcpy(randomSeedPool, digest, sizeof digest);
    secureWipe(fresh, sizeof fresh);
    secureWipe(digest, sizeof digest);
    return cryptOk;
}

uint32_t cryptRandomBytes(RandomContext* ctx, uint8_t* out, size_t count) {
    if (!ctx || !out)
        return cryptNullArgument;
    if (!typeSupported(ctx->type))
        return cryptUnknownAlgorithm;
    const GeneratorKey& key = generatorKey();
    if (!key.valid)
        return cryptNoSystemRandom;
    // ctx->seed advances in place, so the next call continues the sequence. A count of 0 leaves it
    // unchanged and still reports success.
    x931Generate(key.bytes, sizeof key.bytes, ctx->seed, out, count);
    return cryptOk;
}
