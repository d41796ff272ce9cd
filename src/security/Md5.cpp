/*
 * Feeds byte vectors into a single digest context, which is wiped and started anew at
 * construction, on reset and after each final.
 */
#include "security/Md5.h"

#include "platform/SecureWipe.h"

Md5::Md5() {
    reset();
}

Md5::~Md5() {
    secureWipe(&ctx, sizeof ctx);
}

void Md5::reset() {
    secureWipe(&ctx, sizeof ctx);
    md5Init(&ctx);
}

void Md5::update(const std::vector<unsigned char>& bytes) {
    if (!bytes.empty())
        md5Update(&ctx, bytes.data(), bytes.size());
}

void Md5::update(const std::vector<unsigned char>& bytes, size_t from, size_t count) {
    // The subtraction avoids the wrap-around that from + count could have.
    if (from > bytes.size() || count > bytes.size() - from)
        throw "Md5::update ::: range outside the bytes";
    if (count > 0)
        md5Update(&ctx, bytes.data() + from, count);
}

void Md5::final(std::vector<unsigned char>& out) {
    out.assign(16, 0);
    md5Final(&ctx, out.data());
    reset();
}

void Md5::hash(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    // Bytes of earlier updates not yet closed by final count towards this digest too.
    update(in);
    final(out);
}
