// SHA-256 behind byte vectors, on the hash library. Every digest resets the object.
#pragma once

#include "crypto/CryptHash.h"

#include <vector>

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void reset();
    void update(const std::vector<unsigned char>& bytes);
    // out := the 32-byte digest; the object is reset.
    void final(std::vector<unsigned char>& out);
    void hash(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);

private:
    HashContext ctx;
};
