/*
 * Feeds byte vectors into one hash context that is wiped and restarted after each digest.
 */
#include "security/Sha256.h"

#include "platform/SecureWipe.h"

Sha256::Sha256() {
    reset();
}

Sha256::~Sha256() {
    secureWipe(&ctx, sizeof ctx);
}

void Sha256::reset() {
    secureWipe(&ctx, sizeof ctx);
    cryptHashInit(&ctx, hashSha256);
}

void Sha256::update(const std::vector<unsigned char>& bytes) {
    if (!bytes.empty())
        cryptHashUpdate(&ctx, bytes.data(), bytes.size());
}

void Sha256::final(std::vector<unsigned char>& out) {
    out.assign(32, 0);
    cryptHashFinal(&ctx, out.data());
    reset();
}

// Bytes from update calls since the last reset come first in the digest; in and out may be one
// vector.
void Sha256::hash(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    update(in);
    final(out);
}
