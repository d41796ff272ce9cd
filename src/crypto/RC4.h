// RC4 as published, with its permutation in a byte vector.
#pragma once

#include "crypto/Arc4Interface.h"

class RC4 : public Arc4Interface {
public:
    RC4();
    ~RC4() override;
    using Arc4Interface::crypt;
    using Arc4Interface::setKey;
    void setKey(std::vector<uint8_t> key, size_t offset, size_t length) override;
    void crypt(const std::vector<uint8_t>& in, size_t inOffset, size_t length,
               std::vector<uint8_t>& out, size_t outOffset) override;

private:
    std::vector<uint8_t> S;
    int32_t x;
    int32_t y;
};
