/*
 * Encrypts a range of a vector with an RC4 object that is created and keyed only when the revision
 * is not 4.
 */
#include "security/ObjectRc4Cipher.h"

#include "crypto/RC4.h"

ObjectRc4Cipher::ObjectRc4Cipher(const std::vector<unsigned char>& key, size_t offset,
                                 size_t length, int32_t revision)
    : inactive(revision == 4) {
    if (!inactive) {
        rc4 = std::make_unique<RC4>();
        rc4->setKey(key, offset, length);
    }
}

ObjectRc4Cipher::~ObjectRc4Cipher() = default;

void ObjectRc4Cipher::process(const std::vector<unsigned char>& in, size_t offset, size_t length,
                              std::vector<unsigned char>& out) {
    // Tested first because rc4 is null here; even a range outside the input then passes without a
    // throw.
    if (inactive)
        return;
    if (offset > in.size() || length > in.size() - offset)
        throw "ObjectRc4Cipher::process ::: range outside the input";
    // A separate buffer lets in and out be the same vector.
    std::vector<unsigned char> result(length);
    rc4->crypt(in, offset, length, result, 0);
    out.swap(result);
}

void ObjectRc4Cipher::finish(std::vector<unsigned char>& out) {
    if (!inactive)
        out.clear();
}
