/*
 * Reduces the convenience overloads to the two pure virtual functions, and gives implementations
 * the range checks they share. Errors are thrown as string literals, so callers catch const char*.
 */
#include "crypto/Arc4Interface.h"

#include <algorithm>

Arc4Interface::~Arc4Interface() = default;

void Arc4Interface::setKey(std::vector<uint8_t> key) {
    // Read before the move, since argument evaluation order is unspecified and the size could
    // otherwise come from an emptied vector.
    const size_t length = key.size();
    setKey(std::move(key), 0, length);
}

void Arc4Interface::crypt(std::vector<uint8_t>& data) {
    crypt(data, 0, data.size(), data, 0);
}

void Arc4Interface::crypt(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    crypt(in, 0, in.size(), out, 0);
}

void Arc4Interface::crypt(std::vector<uint8_t>& data, size_t offset, size_t length) {
    crypt(data, offset, length, data, offset);
}

void Arc4Interface::checkKeyRange(const std::vector<uint8_t>& key, size_t offset, size_t length,
                                  bool microsoft) {
    if (length == 0)
        throw microsoft ? "RC4Microsoft::setKey ::: empty key" : "RC4::setKey ::: empty key";
    // Comparing with the remainder avoids overflow in offset + length.
    if (offset > key.size() || length > key.size() - offset)
        throw microsoft ? "RC4Microsoft::setKey ::: key range outside the key"
                        : "RC4::setKey ::: key range outside the key";
}

size_t Arc4Interface::prepareRange(const std::vector<uint8_t>& in, size_t inOffset, size_t length,
                                   std::vector<uint8_t>& out, size_t outOffset) {
    // An unsigned sum that wraps is smaller than either operand.
    if (outOffset + length < outOffset)
        throw "Arc4Interface::crypt ::: range too large";
    // An offset past the end gives 0, which also keeps the subtraction from wrapping.
    const size_t available = inOffset < in.size() ? std::min(length, in.size() - inOffset) : 0;
    // Growing out may move in when both are the same vector; callers index in afterwards.
    if (out.size() < outOffset + length)
        out.resize(outOffset + length);
    return available;
}
