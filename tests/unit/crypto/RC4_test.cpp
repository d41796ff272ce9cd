// RC4: the RFC 6229 key streams through the library primitives and both classes, and the
// range behaviour of the byte-vector interface.
#include "crypto/RC4.h"
#include "crypto/RC4Microsoft.h"

#include "CryptTestSupport.h"

#include <cstring>
#include <memory>

namespace {

const size_t offsets[] = {0,    16,   240,  256,  496,  512,  752,  768,  1008,
                          1024, 1520, 1536, 2032, 2048, 3056, 3072, 4080, 4096};

struct KeyStream {
    const char* key;
    const char* blocks[18]; // 16 bytes at each of the offsets above
};

// RFC 6229 key streams.
const KeyStream streams[] = {
    {"0102030405",
     {"b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919",
      "28cb1132c96ce286421dcaadb8b69eae", "1cfcf62b03eddb641d77dfcf7f8d8c93",
      "42b7d0cdd918a8a33dd51781c81f4041", "6459844432a7da923cfb3eb4980661f6",
      "ec10327bde2beefd18f9277680457e22", "eb62638d4f0ba1fe9fca20e05bf8ff2b",
      "45129048e6a0ed0b56b490338f078da5", "30abbcc7c20b01609f23ee2d5f6bb7df",
      "3294f744d8f9790507e70f62e5bbceea", "d8729db41882259bee4f825325f5a130",
      "1eb14a0c13b3bf47fa2a0ba93ad45b8b", "cc582f8ba9f265e2b1be9112e975d2d7",
      "f2e30f9bd102ecbf75aaade9bc35c43c", "ec0e11c479dc329dc8da7968fe965681",
      "068326a2118416d21f9d04b2cd1ca050", "ff25b58995996707e51fbdf08b34d875"}},
    {"0102030405060708090a0b0c0d0e0f10",
     {"9ac7cc9a609d1ef7b2932899cde41b97", "5248c4959014126a6e8a84f11d1a9e1c",
      "065902e4b620f6cc36c8589f66432f2b", "d39d566bc6bce3010768151549f3873f",
      "b6d1e6c4a5e4771cad79538df295fb11", "c68c1d5c559a974123df1dbc52a43b89",
      "c5ecf88de897fd57fed301701b82a259", "eccbe13de1fcc91c11a0b26c0bc8fa4d",
      "e7a72574f8782ae26aabcf9ebcd66065", "bdf0324e6083dcc6d3cedd3ca8c53c16",
      "b40110c4190b5622a96116b0017ed297", "ffa0b514647ec04f6306b892ae661181",
      "d03d1bc03cd33d70dff9fa5d71963ebd", "8a44126411eaa78bd51e8d87a8879bf5",
      "fabeb76028ade2d0e48722e46c4615a3", "c05d88abd50357f935a63c59ee537623",
      "ff38265c1642c1abe8d3c2fe5e572bf8", "a36a4c301ae8ac13610ccbc12256cacc"}},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
     {"eaa6bd25880bf93d3f5d1e4ca2611d91", "cfa45c9f7e714b54bdfa80027cb14380",
      "114ae344ded71b35f2e60febad727fd8", "02e1e7056b0f623900496422943e97b6",
      "91cb93c787964e10d9527d999c6f936b", "49b18b42f8e8367cbeb5ef104ba1c7cd",
      "87084b3ba700bade955610672745b374", "e7a7b9e9ec540d5ff43bdb12792d1b35",
      "c799b596738f6b018c76c74b1759bd90", "7fec5bfd9f9b89ce6548309092d7e958",
      "40f250b26d1f096a4afd4c340a588815", "3e34135c79db010200767651cf263073",
      "f656abccf88dd827027b2ce917d464ec", "18b62503bfbc077fbabb98f20d98ab34",
      "8aed95ee5b0dcbfbef4eb21d3a3f52f9", "625a1ab00ee39a5327346bddb01a9c18",
      "a13a7c79c7e119b5ab0296ab28c300b9", "f3e4c0a2e02d1d01f7f0a74618af2b48"}},
    {"833222772a",
     {"80ad97bdc973df8a2e879e92a497efda", "20f060c2f2e5126501d3d4fea10d5fc0",
      "faa148e99046181fec6b2085f3b20ed9", "f0daf5bab3d596839857846f73fbfe5a",
      "1c7e2fc4639232fe297584b296996bc8", "3db9b249406cc8edffac55ccd322ba12",
      "e4f9f7e0066154bbd125b745569bc897", "75d5ef262b44c41a9cf63ae14568e1b9",
      "6da453dbf81e82334a3d8866cb50a1e3", "7828d074119cab5c22b294d7a9bfa0bb",
      "adb89cea9a15fbe617295bd04b8ca05c", "6251d87fd4aaae9a7e4ad5c217d3f300",
      "e7119bd6dd9b22afe8f89585432881e2", "785b60fd7ec4e9fcb6545f350d660fab",
      "afecc037fdb7b0838eb3d70bcd268382", "dbc1a7b49d57358cc9fa6d61d73b7cf0",
      "6349d126a37afcba89794f9804914fdc", "bf42c3018c2f7c66bfde524975768115"}},
};

constexpr size_t streamLength = 4112;

void expectStream(const KeyStream& ks, const Bytes& stream, const char* how) {
    ASSERT_EQ(streamLength, stream.size());
    for (size_t k = 0; k < 18; ++k)
        EXPECT_EQ(ks.blocks[k], toHex(stream.data() + offsets[k], 16))
            << how << " key " << ks.key << " offset " << offsets[k];
}

// Piece lengths that put the offsets of the table inside and across pieces; the largest is
// the object cipher's work buffer.
const size_t pieces[] = {1, 15, 17, 240, 4192};

TEST(Rc4KeyStream, LibraryPrimitivesAndOneShot) {
    for (const KeyStream& ks : streams) {
        const Bytes key = fromHex(ks.key);
        for (size_t piece : pieces) {
            Rc4State state;
            rc4SetKey(&state, key.data(), key.size());
            Bytes stream(streamLength, 0);
            for (size_t pos = 0; pos < streamLength; pos += piece)
                rc4Crypt(&state, stream.data() + pos, stream.data() + pos,
                         std::min(piece, streamLength - pos));
            expectStream(ks, stream, "rc4Crypt");
        }
        const Bytes zeros(streamLength, 0);
        Bytes out(streamLength);
        size_t len = out.size();
        ASSERT_EQ(cryptOk,
                  cryptEncrypt(cryptAlgorithmId(cipherRc4, 0, static_cast<uint32_t>(key.size())),
                               key.data(), nullptr, zeros.data(), zeros.size(), out.data(), &len));
        expectStream(ks, out, "cryptEncrypt");
    }
}

template <class Cipher> void classStreams(const char* name) {
    for (const KeyStream& ks : streams) {
        // The key sits inside a larger vector, reached through offset and length.
        Bytes padded = fromHex(ks.key);
        const size_t keyLength = padded.size();
        padded.insert(padded.begin(), {0xEE, 0xEE, 0xEE});
        padded.push_back(0xEE);
        for (size_t piece : pieces) {
            Cipher rc4;
            rc4.setKey(padded, 3, keyLength);
            Bytes stream;
            const Bytes zeros(piece, 0);
            for (size_t pos = 0; pos < streamLength; pos += piece) {
                const size_t n = std::min(piece, streamLength - pos);
                rc4.crypt(zeros, 0, n, stream, pos);
            }
            expectStream(ks, stream, name);
        }
        Cipher whole;
        whole.setKey(fromHex(ks.key));
        Bytes stream(streamLength, 0);
        whole.crypt(stream);
        expectStream(ks, stream, name);
    }
}

TEST(Rc4KeyStream, BothClasses) {
    classStreams<RC4>("RC4");
    classStreams<RC4Microsoft>("RC4Microsoft");
}

template <class Cipher> void rangeBehaviour() {
    const Bytes key = fromHex("0102030405");
    Cipher ref;
    ref.setKey(key);
    Bytes stream(40, 0);
    ref.crypt(stream);

    std::unique_ptr<Arc4Interface> rc4 = std::make_unique<Cipher>();
    Bytes data(20);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = static_cast<uint8_t>(k);
    const Bytes original = data;

    // In place over bytes 5 to 19 only.
    rc4->setKey(key);
    rc4->crypt(data, 5, 15);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(original[k], data[k]);
    for (size_t k = 5; k < 20; ++k)
        EXPECT_EQ(original[k] ^ stream[k - 5], data[k]);

    // Output from out[3]; bytes before stay. A new key restarts the stream.
    rc4->setKey(key);
    Bytes out(13, 0xAA);
    rc4->crypt(original, 0, 10, out, 3);
    EXPECT_EQ(Bytes(3, 0xAA), Bytes(out.begin(), out.begin() + 3));
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(original[k] ^ stream[k], out[3 + k]);

    // Two calls of 10 are one call of 20.
    rc4->setKey(key);
    Bytes twice;
    rc4->crypt(original, 0, 10, twice, 0);
    rc4->crypt(original, 10, 10, twice, 10);
    Bytes once;
    rc4->setKey(key);
    rc4->crypt(original, once);
    EXPECT_EQ(once, twice);

    // Past the end of the input zeros are read; the output grows to hold what is written.
    rc4->setKey(key);
    Bytes grown;
    rc4->crypt(original, 15, 20, grown, 2);
    ASSERT_EQ(22u, grown.size());
    for (size_t k = 0; k < 20; ++k)
        EXPECT_EQ((k < 5 ? original[15 + k] : 0) ^ stream[k], grown[2 + k]) << k;
    rc4->setKey(key);
    Bytes beyond;
    rc4->crypt(original, 100, 8, beyond, 0);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 8), beyond);

    EXPECT_THROW(rc4->setKey(Bytes()), const char*);
    EXPECT_THROW(rc4->setKey(key, 3, 3), const char*);
    EXPECT_THROW(rc4->setKey(key, 6, 1), const char*);
}

TEST(Rc4Classes, RangesAndRestarts) {
    rangeBehaviour<RC4>();
    rangeBehaviour<RC4Microsoft>();
}

TEST(Rc4Classes, BothClassesAgreeOnRandomKeysAndPieces) {
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        const Bytes key = randomBytes(rng, 1 + rng() % 40);
        const Bytes data = randomBytes(rng, rng() % 3000);
        RC4 a;
        RC4Microsoft b;
        a.setKey(key);
        b.setKey(key);
        Bytes outA, outB;
        for (size_t pos = 0; pos < data.size();) {
            const size_t n = std::min(data.size() - pos, size_t(1 + rng() % 300));
            a.crypt(data, pos, n, outA, pos);
            b.crypt(data, pos, n, outB, pos);
            pos += n;
        }
        ASSERT_EQ(outA, outB);
    }
}

} // namespace
