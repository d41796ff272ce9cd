// Relies on the cipher library refusing empty input: the empty case is encrypted here as
// one full padding block.
#include "security/AesCipher.h"

#include "crypto/CryptCipher.h"
#include "platform/SecureWipe.h"
#include "security/PieceCipher.h"

#include <algorithm>

namespace {

// The padding id serves all input but the empty one. The unpadded id is for the ready-made padding
// block of the empty case: in a padding mode that full block would gain a second one.
constexpr uint32_t kAes128CbcPad = cryptAlgorithmId(cipherAes, modeCbcPad, 16);
constexpr uint32_t kAes128Cbc = cryptAlgorithmId(cipherAes, modeCbc, 16);

} // namespace

AesCipher::AesCipher(const std::vector<unsigned char>& k) : random{}, vector(16) {
    // A longer key is accepted and cut to its first 16 bytes below, so key.size() is the 16 that
    // the AES-128 identifiers call for.
    if (k.size() < 16)
        throw "AesCipher::AesCipher ::: key must have 16 bytes";
    if (cryptRandomSeed(&random, randomTypeDefault, nullptr, 0) != cryptOk)
        throw "AesCipher::AesCipher ::: no random bytes from the system";
    key.assign(k.begin(), k.begin() + 16);
}

AesCipher::~AesCipher() {
    secureWipe(key.data(), key.size());
    secureWipe(&random, sizeof random);
}

void AesCipher::encrypt(const std::vector<unsigned char>& in, size_t offset, size_t length,
                        std::vector<unsigned char>& out) {
    // Written as a subtraction because offset + length could wrap around and pass the test. The
    // first condition keeps the subtraction itself from wrapping.
    if (offset > in.size() || length > in.size() - offset)
        throw "AesCipher::encrypt ::: range outside the input";
    encrypt(in.data() + offset, length, out);
}

void AesCipher::encrypt(const unsigned char* data, size_t length, std::vector<unsigned char>& out) {
    // Each call overwrites the member with a new vector, so equal inputs under one key do not give
    // equal outputs.
    if (cryptRandomBytes(&random, vector.data(), vector.size()) != cryptOk)
        throw "AesCipher::encrypt ::: no random bytes";
    // Padding always adds 1 to 16 bytes: length 15 gives 16, length 16 gives 32 and length 20
    // gives 32.
    const size_t size = (length / 16 + 1) * 16;
    // Built apart from out and swapped in at the end: a throw leaves out as it was, and data may
    // point into out.
    std::vector<unsigned char> work(16 + size);
    std::copy(vector.begin(), vector.end(), work.begin());
    size_t written = size;
    uint32_t rc;
    if (length == 0) {
        const unsigned char padding[16] = {16, 16, 16, 16, 16, 16, 16, 16,
                                           16, 16, 16, 16, 16, 16, 16, 16};
        rc = cryptEncrypt(kAes128Cbc, key.data(), vector.data(), padding, sizeof padding,
                          work.data() + 16, &written);
    } else {
        rc = cryptEncrypt(kAes128CbcPad, key.data(), vector.data(), data, length, work.data() + 16,
                          &written);
    }
    if (rc != cryptOk || written != size)
        throw "AesCipher::encrypt ::: encryption failed";
    out.swap(work);
}

void AesCipher::encryptTo(const unsigned char* in, size_t length, const ByteSink& sink) {
    // preparePiece draws the vector, so none may be drawn here as well: one output takes one
    // vector, as with encrypt.
    if (!preparePiece()->runTo(in, length, sink))
        throw "AesCipher::encrypt ::: encryption failed";
}

std::unique_ptr<PieceCipher> AesCipher::preparePiece() {
    if (cryptRandomBytes(&random, vector.data(), vector.size()) != cryptOk)
        throw "AesCipher::encrypt ::: no random bytes";
    return std::make_unique<PieceCipher>(kAes128CbcPad, key.data(), key.size(), vector.data());
}
