// Throughput of AES-128-CBC, AES-256-CBC, RC4, MD5 and SHA-256 encryption and hashing, ours
// (with the processor's instructions where present, and the portable code) beside OpenSSL's,
// streamed over the same buffer, with the ratio ours / OpenSSL.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "crypto/CryptAccel.h"
#include "crypto/CryptCipher.h"
#include "crypto/CryptHash.h"

#include <openssl/evp.h>
#include <openssl/rc4.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A whole number of 16-byte AES blocks (1024), so no pass leaves a partial block for the next.
constexpr size_t bufferSize = 16 * 1024;
constexpr double secondsPerRun = 0.25;

// Best MB/s of three runs of `pass`, which processes the buffer once per call.
double throughput(const std::function<void()>& pass) {
    using clock = std::chrono::steady_clock;
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        size_t passes = 0;
        const auto start = clock::now();
        double elapsed = 0;
        do {
            // Sixteen passes, 256 KiB, between two looks at the clock keep the cost of reading it
            // small beside the work.
            for (int k = 0; k < 16; ++k)
                pass();
            passes += 16;
            elapsed = std::chrono::duration<double>(clock::now() - start).count();
        } while (elapsed < secondsPerRun);
        // MB are millions of bytes: 8000 passes in 0.25 s are 131.07 MB, so about 524 MB/s.
        best = std::max(best, passes * double(bufferSize) / elapsed / 1e6);
    }
    return best;
}

// The function in ours is measured twice, with the instructions and with the portable code forced.
struct Row {
    const char* name;
    std::function<void()> ours;
    std::function<void()> openssl;
};

} // namespace

int main() {
    // The output has room beyond the input, since a block cipher's update may in general write out
    // a block held back from an earlier call.
    std::vector<uint8_t> in(bufferSize), out(bufferSize + 32);
    for (size_t k = 0; k < in.size(); ++k)
        in[k] = static_cast<uint8_t>(k * 131 + 7);
    // AES-256 uses all 32 bytes of the key; AES-128 and RC4 take the first 16. The digest has room
    // for SHA-256, the longer of the two hashes.
    uint8_t key[32], iv[16], digest[32];
    for (int k = 0; k < 32; ++k)
        key[k] = static_cast<uint8_t>(k * 3 + 1);
    for (int k = 0; k < 16; ++k)
        iv[k] = static_cast<uint8_t>(k);

    CipherContext aes128, aes256, rc4;
    // Both libraries get the same keys and initialization vectors, once and outside the timing.
    // The passes then continue one long stream, so the figures hold no key setup.
    cryptEncryptInit(&aes128, 0x02120010, key, iv);
    cryptEncryptInit(&aes256, 0x02120020, key, iv);
    cryptEncryptInit(&rc4, 0x01000010, key, nullptr);
    EVP_CIPHER_CTX* evp128 = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* evp256 = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(evp128, EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_EncryptInit_ex(evp256, EVP_aes_256_cbc(), nullptr, key, iv);
    RC4_KEY rc4Key;
    RC4_set_key(&rc4Key, 16, key);
    HashContext md5, sha256;
    cryptHashInit(&md5, hashMd5);
    cryptHashInit(&sha256, hashSha256);
    EVP_MD_CTX* evpMd5 = EVP_MD_CTX_new();
    EVP_MD_CTX* evpSha256 = EVP_MD_CTX_new();
    EVP_DigestInit_ex(evpMd5, EVP_md5(), nullptr);
    EVP_DigestInit_ex(evpSha256, EVP_sha256(), nullptr);

    auto ourCipher = [&](CipherContext& ctx) {
        return [&] {
            // Passed by address, so it is set to the full room again for every call.
            size_t len = out.size();
            cryptEncryptUpdate(&ctx, in.data(), in.size(), out.data(), &len);
        };
    };
    auto evpCipher = [&](EVP_CIPHER_CTX* ctx) {
        // The pointer is captured by value: it is a parameter of the outer lambda and gone once
        // that returns. The buffers are locals of main and outlive the rows, so references to them
        // will do.
        return [&, ctx] {
            int len = 0;
            EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size()));
        };
    };
    const Row rows[] = {
        {"AES-128-CBC", ourCipher(aes128), evpCipher(evp128)},
        {"AES-256-CBC", ourCipher(aes256), evpCipher(evp256)},
        {"RC4", ourCipher(rc4), [&] { RC4(&rc4Key, in.size(), in.data(), out.data()); }},
        {"MD5", [&] { cryptHashUpdate(&md5, in.data(), in.size()); },
         [&] { EVP_DigestUpdate(evpMd5, in.data(), in.size()); }},
        {"SHA-256", [&] { cryptHashUpdate(&sha256, in.data(), in.size()); },
         [&] { EVP_DigestUpdate(evpSha256, in.data(), in.size()); }},
    };

    std::printf("buffer %zu bytes; processor AES instructions: %s, SHA instructions: %s\n",
                bufferSize, cryptAesInstructions() ? "yes" : "no",
                cryptShaInstructions() ? "yes" : "no");
    std::printf("%-12s %12s %12s %12s %8s\n", "", "ours MB/s", "portable", "OpenSSL", "ratio");
    for (const Row& row : rows) {
        const double ours = throughput(row.ours);
        // The portable run goes on with the same context as the run before it. The switch is
        // turned back afterwards, or the next row's first column would be measured with portable
        // code too.
        cryptForcePortable(true);
        const double portable = throughput(row.ours);
        cryptForcePortable(false);
        const double theirs = throughput(row.openssl);
        // The ratio takes the first column, not the portable one: 600 against 500 MB/s gives 1.20,
        // and above 1 ours is faster.
        std::printf("%-12s %12.0f %12.0f %12.0f %8.2f\n", row.name, ours, portable, theirs,
                    ours / theirs);
    }

    // The hashes are finished only here, after the timing, so padding and the last block are in no
    // figure. Each result overwrites the one before.
    cryptHashFinal(&md5, digest);
    cryptHashFinal(&sha256, digest);
    unsigned n = 0;
    EVP_DigestFinal_ex(evpMd5, digest, &n);
    EVP_DigestFinal_ex(evpSha256, digest, &n);
    EVP_MD_CTX_free(evpMd5);
    EVP_MD_CTX_free(evpSha256);
    EVP_CIPHER_CTX_free(evp128);
    EVP_CIPHER_CTX_free(evp256);
    return 0;
}
