// Helpers of the crypto tests: hex text, reproducible random data, the switch between the
// processor's instructions and the portable code, and OpenSSL as the reference.
#pragma once

#include "crypto/CryptAccel.h"
#include "crypto/CryptCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes fromHex(const std::string& hex) {
    Bytes out;
    // Two digits make a byte, and an odd last digit is dropped: "abc" gives only 0xab. A pair
    // without a hex digit, such as "zz", makes std::stoi throw.
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
    return out;
}

inline std::string toHex(const uint8_t* data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t k = 0; k < length; ++k) {
        out.push_back(digits[data[k] >> 4]);
        out.push_back(digits[data[k] & 15]);
    }
    return out;
}

inline std::string toHex(const Bytes& b) {
    return toHex(b.data(), b.size());
}

// Each byte is the low 8 bits of one draw, so the same seed and the same order of calls reproduce
// the data.
inline Bytes randomBytes(std::mt19937& rng, size_t n) {
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// Parameter of the tests that run once per implementation: true forces the portable code.
class CryptImplTest : public ::testing::TestWithParam<bool> {
protected:
    // A derived fixture with its own SetUp must call this one, or its parameter selects nothing.
    void SetUp() override { cryptForcePortable(GetParam()); }
    // Goes back to false whatever the parameter was, so the portable run does not carry over into
    // later tests.
    void TearDown() override { cryptForcePortable(false); }
};

inline std::string implName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Portable" : "Processor";
}

// The suite must take a bool parameter, as classes derived from CryptImplTest do; implName's text
// ends each test's name.
#define CRYPT_BOTH_IMPLEMENTATIONS(suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Impl, suite, ::testing::Values(false, true), implName)

// Padded and unpadded modes share a cipher here, because opensslAesCrypt sets the padding on the
// context. A mode not listed gets OFB, and a key length other than 16 or 24 gets the 256-bit
// cipher.
inline const EVP_CIPHER* opensslAes(uint32_t mode, size_t keyLength) {
    const auto pick = [keyLength](const EVP_CIPHER* a, const EVP_CIPHER* b, const EVP_CIPHER* c) {
        return keyLength == 16 ? a : keyLength == 24 ? b : c;
    };
    switch (mode) {
    case modeEcb:
    case modeEcbPad:
        return pick(EVP_aes_128_ecb(), EVP_aes_192_ecb(), EVP_aes_256_ecb());
    case modeCbc:
    case modeCbcPad:
        return pick(EVP_aes_128_cbc(), EVP_aes_192_cbc(), EVP_aes_256_cbc());
    case modeCfb1:
        return pick(EVP_aes_128_cfb1(), EVP_aes_192_cfb1(), EVP_aes_256_cfb1());
    case modeCfb8:
        return pick(EVP_aes_128_cfb8(), EVP_aes_192_cfb8(), EVP_aes_256_cfb8());
    case modeCfb128:
        return pick(EVP_aes_128_cfb128(), EVP_aes_192_cfb128(), EVP_aes_256_cfb128());
    default:
        return pick(EVP_aes_128_ofb(), EVP_aes_192_ofb(), EVP_aes_256_ofb());
    }
}

// OpenSSL's result of a whole AES operation; empty on failure (bad padding).
inline Bytes opensslAesCrypt(uint32_t mode, const Bytes& key, const Bytes& iv, const Bytes& in,
                             bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Padding adds up to one 16-byte block: 16 bytes of input encrypt to 32, which fits in the 48
    // reserved.
    Bytes out(in.size() + 32);
    int n1 = 0, n2 = 0;
    bool ok = EVP_CipherInit_ex(ctx, opensslAes(mode, key.size()), nullptr, key.data(),
                                iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0) == 1;
    // OpenSSL pads by default, so the unpadded modes must turn it off, or whole-block input would
    // come out a block longer.
    EVP_CIPHER_CTX_set_padding(ctx, mode == modeEcbPad || mode == modeCbcPad ? 1 : 0);
    ok = ok && EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), static_cast<int>(in.size())) == 1;
    // Writes after the n1 bytes already produced. It fails on bad padding when decrypting, and in
    // unpadded ECB or CBC when the input is not whole blocks.
    ok = ok && EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return {};
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}
