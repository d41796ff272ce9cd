// RC4 behind byte vectors, as an interface with two implementations. Byte ranges that run past
// the end of an input read zeros there (the output is the key stream itself); outputs grow to
// hold what is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Arc4Interface {
public:
    // Key schedule over key[offset .. offset + length); throws on an empty key or a range
    // outside the key.
    virtual void setKey(std::vector<uint8_t> key, size_t offset, size_t length) = 0;
    virtual void setKey(std::vector<uint8_t> key);
    virtual void crypt(std::vector<uint8_t>& data);
    virtual void crypt(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);
    virtual void crypt(std::vector<uint8_t>& data, size_t offset, size_t length);
    // XORs length bytes of in from inOffset with the next key-stream bytes into out from
    // outOffset; the key stream continues across calls.
    virtual void crypt(const std::vector<uint8_t>& in, size_t inOffset, size_t length,
                       std::vector<uint8_t>& out, size_t outOffset) = 0;
    virtual ~Arc4Interface();

protected:
    // Checks a key range for setKey; microsoft picks the class named in the message.
    static void checkKeyRange(const std::vector<uint8_t>& key, size_t offset, size_t length,
                              bool microsoft);
    // Grows out to hold outOffset + length bytes; the number of input bytes that exist.
    static size_t prepareRange(const std::vector<uint8_t>& in, size_t inOffset, size_t length,
                               std::vector<uint8_t>& out, size_t outOffset);
};
