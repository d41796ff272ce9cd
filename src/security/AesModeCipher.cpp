// Relies on the cipher library refusing empty input: an empty piece is encrypted here, as
// one full padding block in CBC with padding, and as nothing in the unpadded modes.
#include "security/AesModeCipher.h"

#include "crypto/CryptCipher.h"
#include "platform/SecureWipe.h"
#include "security/PieceCipher.h"

#include <algorithm>

AesModeCipher::AesModeCipher(const std::vector<unsigned char>& k, int32_t m, bool pad,
                             bool withVector)
    : mode(m), random{}, padding(pad) {
    // The length is tested before anything is seeded or copied; a longer key is cut to 32 bytes
    // below.
    if (k.size() < 32)
        throw "AesModeCipher::AesModeCipher ::: key must have 32 bytes";
    // encrypt treats every mode other than ecb as CBC, so an unknown value has to be stopped here.
    if (mode != cbc && mode != ecb)
        throw "AesModeCipher::AesModeCipher ::: unknown mode";
    if (withVector) {
        if (cryptRandomSeed(&random, randomTypeDefault, nullptr, 0) != cryptOk)
            throw "AesModeCipher::AesModeCipher ::: no random bytes from the system";
        // The size of the vector doubles as the flag for the other methods: 16 means that each
        // output starts with a fresh vector, empty means no vector and a generator that was never
        // seeded.
        vector.resize(16);
    }
    key.assign(k.begin(), k.begin() + 32);
}

AesModeCipher::~AesModeCipher() {
    secureWipe(key.data(), key.size());
    secureWipe(&random, sizeof random);
}

void AesModeCipher::encrypt(const std::vector<unsigned char>& in, size_t offset, size_t length,
                            std::vector<unsigned char>& out) {
    // Compared by subtraction, since offset + length could wrap around.
    if (offset > in.size() || length > in.size() - offset)
        throw "AesModeCipher::encrypt ::: range outside the input";
    encrypt(in.data() + offset, length, out);
}

void AesModeCipher::encrypt(const unsigned char* data, size_t length,
                            std::vector<unsigned char>& out) {
    if (!vector.empty() && cryptRandomBytes(&random, vector.data(), vector.size()) != cryptOk)
        throw "AesModeCipher::encrypt ::: no random bytes";
    uint32_t m;
    // ECB pads only a length that is not a multiple of 16: 20 bytes become 32, but 32 stay 32.
    // Empty input counts as a multiple, so it takes the unpadded mode.
    if (mode == ecb)
        m = padding && length % 16 != 0 ? modeEcbPad : modeEcb;
    else
        m = padding ? modeCbcPad : modeCbc;
    const bool padded = m == modeEcbPad || m == modeCbcPad;
    if (!padded && length % 16 != 0)
        throw "AesModeCipher::encrypt ::: data length must be a multiple of 16";

    // Padded CBC always grows: 32 bytes become 48. In padded ECB the same formula only rounds up,
    // because whole multiples have already gone to the unpadded mode.
    const size_t size = padded ? (length / 16 + 1) * 16 : length;
    // With no vector its size is 0, so the copy does nothing and the ciphertext starts at the
    // first byte.
    std::vector<unsigned char> work(vector.size() + size);
    std::copy(vector.begin(), vector.end(), work.begin());
    const unsigned char* iv = vector.empty() ? nullptr : vector.data();
    // Size 0 means empty input in an unpadded mode: the library is not called, and out becomes the
    // vector alone or nothing.
    if (size > 0) {
        size_t written = size;
        uint32_t rc;
        if (length == 0) {
            // Only CBC with padding gets here: the whole output is one padding block.
            const unsigned char block[16] = {16, 16, 16, 16, 16, 16, 16, 16,
                                             16, 16, 16, 16, 16, 16, 16, 16};
            // The unpadded mode is used because the block already is the padding; modeCbcPad would
            // add another 16 bytes.
            rc = cryptEncrypt(cryptAlgorithmId(cipherAes, modeCbc, 32), key.data(), iv, block,
                              sizeof block, work.data() + vector.size(), &written);
        } else {
            rc = cryptEncrypt(cryptAlgorithmId(cipherAes, m, 32), key.data(), iv, data, length,
                              work.data() + vector.size(), &written);
        }
        // written goes in as the room and comes back as the count, which must fill the space
        // worked out above exactly.
        if (rc != cryptOk || written != size)
            throw "AesModeCipher::encrypt ::: encryption failed";
    }
    out.swap(work);
}

void AesModeCipher::encryptTo(const unsigned char* in, size_t length, const ByteSink& sink) {
    const std::unique_ptr<PieceCipher> piece = preparePiece();
    // No vector has been drawn when the piece is null, so encrypt draws the only one. The output
    // then exists whole and reaches the sink in a single call, even when it is empty.
    if (piece == nullptr) {
        std::vector<unsigned char> out;
        encrypt(in, length, out);
        sink(out.data(), out.size());
        return;
    }
    if (!piece->runTo(in, length, sink))
        throw "AesModeCipher::encrypt ::: encryption failed";
}

std::unique_ptr<PieceCipher> AesModeCipher::preparePiece() {
    // This test comes before the draw, so that a refused call does not use up random bytes.
    if (mode != cbc || !padding)
        return nullptr;
    if (!vector.empty() && cryptRandomBytes(&random, vector.data(), vector.size()) != cryptOk)
        throw "AesModeCipher::encrypt ::: no random bytes";
    return std::make_unique<PieceCipher>(cryptAlgorithmId(cipherAes, modeCbcPad, 32), key.data(),
                                         key.size(), vector.empty() ? nullptr : vector.data());
}
