// A random source that gives the bytes it was made with, in order, for tests that inject
// known bytes into the security handler; it throws a message text when they run out.
#pragma once

#include "security/RandomGenerator.h"

#include <cstddef>
#include <utility>
#include <vector>

class ScriptedRandom : public RandomGenerator {
public:
    explicit ScriptedRandom(std::vector<unsigned char> b) : bytes(std::move(b)) {}
    void getBytes(size_t n, std::vector<unsigned char>& out) override {
        if (n > bytes.size() - used)
            throw "ScriptedRandom::getBytes ::: out of bytes";
        out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(used),
                   bytes.begin() + static_cast<std::ptrdiff_t>(used + n));
        used += n;
    }
    size_t remaining() const { return bytes.size() - used; }

private:
    std::vector<unsigned char> bytes;
    size_t used = 0;
};
