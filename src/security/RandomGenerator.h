// Random bytes behind byte vectors, from the random generator seeded with fresh system
// randomness. A generator that cannot be seeded is never built: whatever would have used
// it (keys, salts, vectors) must not fall back to weak bytes.
#pragma once

#include "crypto/CryptRandom.h"

#include <cstddef>
#include <vector>

class RandomGenerator {
public:
    // Throws a message text when the system supplies no random bytes.
    RandomGenerator();
    virtual ~RandomGenerator();
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    // out := n random bytes; throws a message text when the generator fails. Virtual so
    // that tests can inject known bytes.
    virtual void getBytes(size_t n, std::vector<unsigned char>& out);

private:
    RandomContext ctx;
};
