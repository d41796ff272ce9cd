// The cipher work handed to other threads: in place, it must give the bytes of the one-shot
// ciphers (OpenSSL's AES, the serial RC4 road), with both AES implementations, since the
// processor's code and the portable code each overwrite their input.
#include "security/PieceCipher.h"

#include "security/PdfObjCipher.h"

#include "CryptTestSupport.h"

#include <memory>

namespace {

// The vector, the bytes encrypted in place, the tail: the stream as the writer puts it out.
Bytes runPiece(const PieceCipher& piece, const Bytes& plain) {
    Bytes data = plain;
    unsigned char tail[16] = {};
    EXPECT_TRUE(piece.runInPlace(data.data(), data.size(), tail));
    Bytes out(piece.vectorBytes(), piece.vectorBytes() + piece.vectorSize());
    out.insert(out.end(), data.begin(),
               data.begin() + static_cast<std::ptrdiff_t>(piece.inPlaceSize(plain.size())));
    out.insert(out.end(), tail, tail + piece.tailSize(plain.size()));
    EXPECT_EQ(out.size(), piece.outputSize(plain.size()));
    return out;
}

} // namespace

class PieceCipherTest : public CryptImplTest {};
CRYPT_BOTH_IMPLEMENTATIONS(PieceCipherTest);

TEST_P(PieceCipherTest, AesInPlaceMatchesOpenSsl) {
    std::mt19937 rng(21);
    for (size_t keyLength : {size_t{16}, size_t{32}}) {
        const Bytes key = randomBytes(rng, keyLength);
        const Bytes iv = randomBytes(rng, 16);
        const PieceCipher piece(cryptAlgorithmId(cipherAes, modeCbcPad, keyLength), key.data(),
                                key.size(), iv.data());
        for (size_t n : {1, 15, 16, 17, 31, 32, 33, 4096, 65536 + 7}) {
            SCOPED_TRACE("key " + std::to_string(keyLength) + ", " + std::to_string(n) + " bytes");
            const Bytes plain = randomBytes(rng, n);
            Bytes expected = iv;
            const Bytes cipher = opensslAesCrypt(modeCbcPad, key, iv, plain, true);
            expected.insert(expected.end(), cipher.begin(), cipher.end());
            EXPECT_EQ(toHex(runPiece(piece, plain)), toHex(expected));
        }
    }
}

TEST_P(PieceCipherTest, EmptyInputIsRefused) {
    const Bytes key(32, 7);
    const PieceCipher piece(cryptAlgorithmId(cipherAes, modeCbcPad, 32), key.data(), key.size(),
                            key.data());
    unsigned char byte = 0, tail[16];
    EXPECT_FALSE(piece.runInPlace(&byte, 0, tail));
}

// Revision 3: the piece of a fresh object cipher is the key stream the serial road gives; a
// cipher whose key stream has begun hands nothing over.
TEST(PieceCipher, Rc4PieceIsTheSerialKeyStream) {
    std::mt19937 rng(5);
    const Bytes key = randomBytes(rng, 16);
    const Bytes plain = randomBytes(rng, 100003);
    PdfObjCipher serial(key, 0, 16, 3);
    Bytes expected;
    serial.encryptTo(plain.data(), plain.size(), [&](const unsigned char* b, size_t n) {
        expected.insert(expected.end(), b, b + n);
    });
    EXPECT_EQ(serial.preparePiece(), nullptr);

    PdfObjCipher fresh(key, 0, 16, 3);
    std::unique_ptr<PieceCipher> piece = fresh.preparePiece();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(fresh.preparePiece(), nullptr);
    EXPECT_EQ(toHex(runPiece(*piece, plain)), toHex(expected));
}

// Revisions 4 and 5: each piece draws its own vector, in front of the ciphertext, which OpenSSL
// decrypts under the object key.
TEST(PieceCipher, AesPiecesCarryTheirOwnVector) {
    std::mt19937 rng(9);
    for (int32_t revision : {4, 5}) {
        SCOPED_TRACE("revision " + std::to_string(revision));
        const size_t keyLength = revision == 4 ? 16 : 32;
        const Bytes key = randomBytes(rng, keyLength);
        PdfObjCipher cipher(key, 0, keyLength, revision);
        const Bytes plain = randomBytes(rng, 70001);
        std::unique_ptr<PieceCipher> first = cipher.preparePiece();
        std::unique_ptr<PieceCipher> second = cipher.preparePiece();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(first->vectorSize(), 16u);
        EXPECT_NE(toHex(first->vectorBytes(), 16), toHex(second->vectorBytes(), 16));
        const Bytes out = runPiece(*first, plain);
        const Bytes iv(out.begin(), out.begin() + 16);
        const Bytes body(out.begin() + 16, out.end());
        EXPECT_EQ(toHex(opensslAesCrypt(modeCbcPad, key, iv, body, false)), toHex(plain));
    }
}
