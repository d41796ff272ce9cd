/*
 * Seeds one library context at construction, draws each request from it and wipes it at
 * destruction.
 */
#include "security/RandomGenerator.h"

#include "crypto/CryptCipher.h"
#include "platform/SecureWipe.h"

RandomGenerator::RandomGenerator() : ctx{} {
    if (cryptRandomSeed(&ctx, randomTypeDefault, nullptr, 0) != cryptOk)
        throw "RandomGenerator::RandomGenerator ::: no random bytes from the system";
}

RandomGenerator::~RandomGenerator() {
    secureWipe(&ctx, sizeof ctx);
}

void RandomGenerator::getBytes(size_t n, std::vector<unsigned char>& out) {
    // Filled aside and swapped in only on success, so a throw leaves out as it was.
    std::vector<unsigned char> bytes(n);
    if (n > 0 && cryptRandomBytes(&ctx, bytes.data(), n) != cryptOk)
        throw "RandomGenerator::getBytes ::: no random bytes";
    out.swap(bytes);
}
