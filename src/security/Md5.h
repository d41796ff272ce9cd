// MD5 behind byte vectors, on the hash library's MD5 core. One object serves any number of
// digests in turn: every digest resets it.
#pragma once

#include "crypto/CryptHash.h"

#include <cstddef>
#include <vector>

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void reset();
    void update(const std::vector<unsigned char>& bytes);
    // Feeds bytes[from .. from + count); throws for a range outside the bytes.
    void update(const std::vector<unsigned char>& bytes, size_t from, size_t count);
    // out := the 16-byte digest; the object is reset.
    void final(std::vector<unsigned char>& out);
    void hash(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);

private:
    Md5Context ctx;
};
