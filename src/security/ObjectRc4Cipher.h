// RC4 cipher of an older road of the security handler, which no script function takes: the
// plain RC4 encryption of a piece under an object key. Inactive for revision 4, where it
// leaves every output as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Arc4Interface;

class ObjectRc4Cipher {
public:
    ObjectRc4Cipher(const std::vector<unsigned char>& key, size_t offset, size_t length,
                    int32_t revision);
    ~ObjectRc4Cipher();
    ObjectRc4Cipher(const ObjectRc4Cipher&) = delete;
    ObjectRc4Cipher& operator=(const ObjectRc4Cipher&) = delete;

    // out := the RC4 encryption of in[offset .. offset + length); inactive: out unchanged.
    void process(const std::vector<unsigned char>& in, size_t offset, size_t length,
                 std::vector<unsigned char>& out);
    // out := nothing (RC4 has no final block); inactive: out unchanged.
    void finish(std::vector<unsigned char>& out);

private:
    std::unique_ptr<Arc4Interface> rc4;
    bool inactive;
};
