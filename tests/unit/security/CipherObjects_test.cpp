// The cipher and hash objects behind byte vectors: digests against published values and
// OpenSSL, AES outputs decrypted by OpenSSL, RC4 pieces against one pass of the key stream.
#include "crypto/RC4.h"
#include "security/AesCipher.h"
#include "security/AesModeCipher.h"
#include "security/Md5.h"
#include "security/ObjectRc4Cipher.h"
#include "security/PdfObjCipher.h"
#include "security/RandomGenerator.h"
#include "security/Sha256.h"

#include "CryptTestSupport.h"

#include <openssl/sha.h>

#include <string>

namespace {

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// RC4 over the whole input in one pass, with the reference class.
Bytes rc4Once(const Bytes& key, const Bytes& in) {
    RC4 rc4;
    rc4.setKey(key);
    Bytes out;
    rc4.crypt(in, out);
    return out;
}

// out = vector ‖ ciphertext: OpenSSL's decryption of the ciphertext under that vector.
Bytes opensslOpen(const Bytes& key, const Bytes& out) {
    if (out.size() < 16)
        return {};
    const Bytes iv(out.begin(), out.begin() + 16), body(out.begin() + 16, out.end());
    return opensslAesCrypt(modeCbcPad, key, iv, body, false);
}

} // namespace

TEST(Md5Object, DigestsAndReset) {
    struct Row {
        const char* in;
        const char* digest; // RFC 1321
    };
    const Row rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    Md5 md5; // one object for every row: each digest resets it
    for (const Row& r : rows) {
        Bytes out{1, 2, 3};
        md5.hash(bytesOf(r.in), out);
        EXPECT_EQ(toHex(out), r.digest) << r.in;
    }
    Bytes a, b;
    md5.final(a);
    md5.final(b);
    EXPECT_EQ(toHex(a), rows[0].digest);
    EXPECT_EQ(toHex(b), rows[0].digest);
}

TEST(Md5Object, RangeUpdate) {
    Md5 md5;
    const Bytes text = bytesOf("xxabcyy");
    md5.update(text, 2, 3);
    md5.update(text, 7, 0); // an empty range at the end is allowed
    Bytes out;
    md5.final(out);
    EXPECT_EQ(toHex(out), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_THROW(md5.update(text, 5, 3), const char*);
    EXPECT_THROW(md5.update(text, 8, 0), const char*);
}

TEST(Sha256Object, DigestsAgainstOpenssl) {
    std::mt19937 rng(7);
    Sha256 sha;
    for (size_t n : {0u, 3u, 55u, 56u, 64u, 1000u}) {
        const Bytes in = randomBytes(rng, n);
        Bytes expected(32);
        SHA256(in.data(), in.size(), expected.data());
        Bytes out;
        sha.hash(in, out);
        EXPECT_EQ(out, expected) << n;
    }
    Bytes out;
    sha.update(bytesOf("a"));
    sha.update(bytesOf("bc"));
    sha.final(out);
    EXPECT_EQ(toHex(out), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(RandomGeneratorObject, FreshBytes) {
    RandomGenerator random;
    Bytes a, b, none{9};
    random.getBytes(32, a);
    random.getBytes(32, b);
    random.getBytes(0, none);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(none.empty());
}

TEST(AesCipherObject, VectorInFrontAndPadding) {
    std::mt19937 rng(11);
    const Bytes key = randomBytes(rng, 16);
    // The object uses only the first 16 bytes of a longer key.
    Bytes longKey = key;
    longKey.resize(21, 0xAB);
    AesCipher aes(longKey);
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 100u}) {
        const Bytes in = randomBytes(rng, n + 3);
        Bytes out;
        aes.encrypt(in, 3, n, out);
        EXPECT_EQ(out.size(), 16 + (n / 16 + 1) * 16) << n;
        EXPECT_EQ(opensslOpen(key, out), Bytes(in.begin() + 3, in.end())) << n;
    }
}

TEST(AesCipherObject, EveryCallDrawsANewVector) {
    AesCipher aes(Bytes(16, 1));
    const Bytes in = bytesOf("same input");
    Bytes a, b;
    aes.encrypt(in, 0, in.size(), a);
    aes.encrypt(in, 0, in.size(), b);
    EXPECT_NE(Bytes(a.begin(), a.begin() + 16), Bytes(b.begin(), b.begin() + 16));
    EXPECT_NE(a, b);
}

TEST(AesCipherObject, Refusals) {
    EXPECT_THROW(AesCipher(Bytes(15, 0)), const char*);
    AesCipher aes(Bytes(16, 0));
    Bytes out{7};
    EXPECT_THROW(aes.encrypt(Bytes(10), 5, 6, out), const char*);
    EXPECT_EQ(out, Bytes{7});
}

TEST(AesModeCipherObject, ModesAgainstOpenssl) {
    std::mt19937 rng(13);
    const Bytes key = randomBytes(rng, 32);
    const Bytes zero(16, 0);

    // CBC, no padding, no vector: the one-shot result with a zero vector.
    {
        AesModeCipher c(key, AesModeCipher::cbc, false, false);
        const Bytes in = randomBytes(rng, 32);
        Bytes out;
        c.encrypt(in, 0, in.size(), out);
        EXPECT_EQ(out, opensslAesCrypt(modeCbc, key, zero, in, true));
    }
    // ECB on one block: the plain AES-256 encryption of the block, also with the padding
    // flag, which pads only lengths that are not whole blocks.
    for (bool pad : {false, true}) {
        AesModeCipher c(key, AesModeCipher::ecb, pad, false);
        const Bytes in = randomBytes(rng, 16);
        Bytes out;
        c.encrypt(in, 0, in.size(), out);
        EXPECT_EQ(out, opensslAesCrypt(modeEcb, key, {}, in, true)) << pad;
    }
    {
        AesModeCipher c(key, AesModeCipher::ecb, true, false);
        const Bytes in = randomBytes(rng, 20);
        Bytes out;
        c.encrypt(in, 0, in.size(), out);
        EXPECT_EQ(out, opensslAesCrypt(modeEcbPad, key, {}, in, true));
    }
    // CBC with padding and a vector: the stream cipher of revision 5, empty input included.
    {
        AesModeCipher c(key, AesModeCipher::cbc, true, true);
        for (size_t n : {0u, 5u, 16u, 33u}) {
            const Bytes in = randomBytes(rng, n);
            Bytes out;
            c.encrypt(in, 0, n, out);
            EXPECT_EQ(out.size(), (n & ~size_t{15}) + 32) << n;
            EXPECT_EQ(opensslOpen(key, out), in) << n;
        }
    }
}

TEST(AesModeCipherObject, Refusals) {
    EXPECT_THROW(AesModeCipher(Bytes(31, 0), AesModeCipher::cbc, false, false), const char*);
    EXPECT_THROW(AesModeCipher(Bytes(32, 0), 3, false, false), const char*);
    AesModeCipher c(Bytes(32, 0), AesModeCipher::cbc, false, false);
    Bytes out;
    EXPECT_THROW(c.encrypt(Bytes(10), 0, 10, out), const char*);
    // No padding and nothing to encrypt: nothing out.
    out.assign(3, 1);
    c.encrypt(Bytes(), 0, 0, out);
    EXPECT_TRUE(out.empty());
}

TEST(PdfObjCipherObject, Rc4PiecesContinueOneKeyStream) {
    std::mt19937 rng(17);
    const Bytes key = randomBytes(rng, 16);
    const Bytes in = randomBytes(rng, 10000); // pieces of 4192, 4192 and 1616 bytes
    PdfObjCipher c(key, 0, 16, 3);
    Bytes out;
    c.encrypt(out, in);
    c.finish();
    EXPECT_EQ(out, rc4Once(key, in));

    // The key range and the input range are honoured.
    PdfObjCipher part(key, 3, 5, 3);
    part.encrypt(out, in, 100, 50);
    EXPECT_EQ(out, rc4Once(Bytes(key.begin() + 3, key.begin() + 8),
                           Bytes(in.begin() + 100, in.begin() + 150)));
    EXPECT_THROW(part.encrypt(out, in, 9990, 11), const char*);
    EXPECT_THROW(PdfObjCipher(key, 12, 5, 3), const char*);
}

TEST(PdfObjCipherObject, AesByRevision) {
    std::mt19937 rng(19);
    const Bytes in = randomBytes(rng, 70);
    for (int revision : {4, 5}) {
        const Bytes key = randomBytes(rng, revision == 4 ? 16 : 32);
        PdfObjCipher c(key, 0, key.size(), revision);
        for (size_t n : {0u, 16u, 70u}) {
            Bytes out;
            c.encrypt(out, in, 0, n);
            c.finish();
            EXPECT_EQ(out.size(), (n & ~size_t{15}) + 32) << revision << " " << n;
            EXPECT_EQ(opensslOpen(key, out), Bytes(in.begin(), in.begin() + n))
                << revision << " " << n;
        }
    }
    EXPECT_THROW(PdfObjCipher(Bytes(16, 0), 0, 16, 5), const char*);
}

// The piecewise form hands over pieces of bounded size that together are what the one-shot
// form gives: AES opened by OpenSSL, RC4 against one pass of the key stream.
TEST(PdfObjCipherObject, PiecesToASinkMakeTheWhole) {
    std::mt19937 rng(23);
    const Bytes in = randomBytes(rng, 3 * 65536 + 21);
    for (int revision : {3, 4, 5}) {
        const Bytes key = randomBytes(rng, revision == 5 ? 32 : 16);
        for (size_t n : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, in.size()}) {
            PdfObjCipher c(key, 0, key.size(), revision);
            Bytes out;
            size_t largest = 0;
            c.encryptTo(in.data(), n, [&](const unsigned char* p, size_t count) {
                out.insert(out.end(), p, p + count);
                largest = std::max(largest, count);
            });
            c.finish();
            const Bytes plain(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
            if (revision == 3) {
                EXPECT_EQ(out, rc4Once(key, plain)) << n;
            } else {
                EXPECT_EQ(out.size(), (n & ~size_t{15}) + 32) << revision << " " << n;
                EXPECT_EQ(opensslOpen(key, out), plain) << revision << " " << n;
            }
            EXPECT_LE(largest, size_t{65536} + 16) << revision << " " << n;
        }
    }
}

TEST(ObjectRc4CipherObject, ActiveAndInactive) {
    const Bytes key = bytesOf("0123456789abcdef"), in = bytesOf("some plain bytes");
    ObjectRc4Cipher active(key, 0, 16, 3);
    Bytes out{1, 2};
    active.process(in, 0, in.size(), out);
    EXPECT_EQ(out, rc4Once(key, in));
    active.finish(out);
    EXPECT_TRUE(out.empty());

    ObjectRc4Cipher inactive(key, 0, 16, 4);
    out = {1, 2};
    inactive.process(in, 0, in.size(), out);
    inactive.finish(out);
    EXPECT_EQ(out, (Bytes{1, 2}));
}
