// RC4 on the cipher library's primitives and state.
#pragma once

#include "crypto/Arc4Interface.h"
#include "crypto/CryptCipher.h"

// setKey prepares the state and crypt carries it forward, so data may be passed in several calls
// as one stream; the destructor wipes the state.
class RC4Microsoft : public Arc4Interface {
public:
    RC4Microsoft();
    ~RC4Microsoft() override;
    using Arc4Interface::crypt;
    using Arc4Interface::setKey;
    void setKey(std::vector<uint8_t> key, size_t offset, size_t length) override;
    void crypt(const std::vector<uint8_t>& in, size_t inOffset, size_t length,
               std::vector<uint8_t>& out, size_t outOffset) override;

private:
    Rc4State state;
};
