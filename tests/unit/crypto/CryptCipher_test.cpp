// AES and the cipher library's modes, result codes and size queries: known answers, the edge
// cases of the interface, and differential runs against OpenSSL on both implementations.
#include "crypto/CryptCipher.h"

#include "CryptTestSupport.h"

#include <cstring>

namespace {

// Four 16-byte blocks in hex. The mode table cuts a prefix as long as the row's ciphertext, so the
// row expecting "68b3" encrypts only the two bytes 6bc1.
const std::string spPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const std::string spIv = "000102030405060708090a0b0c0d0e0f";
const std::string spKey128 = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string spKey192 = "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b";
const std::string spKey256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

// The literal ids in the tests below have the same layout: cipher in the top byte, mode in the
// next, key length in bytes at the low end. 0x02120010 is AES, padded CBC, with a 16-byte key.
uint32_t aesId(uint32_t mode, size_t keyLength) {
    return cryptAlgorithmId(cipherAes, mode, static_cast<uint32_t>(keyLength));
}

// Calls the library twice, once with a null output to learn the size and once with a buffer of
// exactly that size. If the caller passes result, it judges the code itself; otherwise a code
// other than cryptOk fails the test. A failed run returns an empty vector.
Bytes oneShot(bool encrypt, uint32_t id, const Bytes& key, const uint8_t* iv, const Bytes& in,
              uint32_t* result = nullptr) {
    size_t size = 0;
    // Both calls share size by reference: the query fills it in, and the second call reads it as
    // the room available and leaves the length written.
    auto call = [&](uint8_t* out) {
        return encrypt ? cryptEncrypt(id, key.data(), iv, in.data(), in.size(), out, &size)
                       : cryptDecrypt(id, key.data(), iv, in.data(), in.size(), out, &size);
    };
    // If the query already fails, the second call is skipped and the query's code is the one
    // reported.
    uint32_t r = call(nullptr);
    Bytes out(size);
    if (r == cryptOk)
        r = call(out.data());
    if (result)
        *result = r;
    EXPECT_TRUE(result || r == cryptOk) << "result " << r;
    // After a failure the buffer may hold unfilled bytes, so it is cut to nothing instead of being
    // returned.
    out.resize(r == cryptOk ? size : 0);
    return out;
}

// init, one update per piece (sizes asked first), final.
Bytes streamed(bool encrypt, uint32_t id, const Bytes& key, const uint8_t* iv, const Bytes& in,
               const std::vector<size_t>& pieces) {
    // The context is left uninitialised, so init has to set whatever the later calls read.
    CipherContext ctx;
    EXPECT_EQ(cryptOk, (encrypt ? cryptEncryptInit : cryptDecryptInit)(&ctx, id, key.data(), iv));
    auto update = encrypt ? cryptEncryptUpdate : cryptDecryptUpdate;
    Bytes out;
    size_t pos = 0;
    for (size_t piece : pieces) {
        size_t need = 0;
        // The query must not advance the context, because the same piece is passed again right
        // after it. If it did, the bytes would be processed twice and the output would no longer
        // match.
        EXPECT_EQ(cryptOk, update(&ctx, in.data() + pos, piece, nullptr, &need));
        // The spare byte keeps buf non-empty when need is 0, as when a block mode only stores a
        // short piece. An empty vector may give a null data(), which would turn the real call into
        // another size query.
        Bytes buf(need + 1);
        size_t len = buf.size();
        EXPECT_EQ(cryptOk, update(&ctx, in.data() + pos, piece, buf.data(), &len));
        // len goes in as need + 1, so finding need here shows that update wrote the true length
        // back.
        EXPECT_EQ(need, len);
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(len));
        pos += piece;
    }
    // Final puts out at most one block, the last padded one, so 16 bytes are enough in both
    // directions.
    uint8_t last[16];
    size_t len = sizeof last;
    EXPECT_EQ(cryptOk, (encrypt ? cryptEncryptFinal : cryptDecryptFinal)(&ctx, last, &len));
    out.insert(out.end(), last, last + len);
    return out;
}

// Cuts total into random lengths that add up to it exactly. No piece is 0, because update answers
// an empty input with cryptBadDataLength. A total of 0 gives no pieces.
std::vector<size_t> randomPieces(std::mt19937& rng, size_t total) {
    std::vector<size_t> pieces;
    while (total > 0) {
        // Mostly short pieces, now and then a long one, so block boundaries fall everywhere.
        const size_t cap = rng() % 4 == 0 ? 200 : 33;
        // The draw lies between 1 and cap, and the minimum trims the last piece. With 40 bytes
        // left and a draw of 33, the next piece can be at most 7.
        const size_t n = std::min(total, size_t(1 + rng() % cap));
        pieces.push_back(n);
        total -= n;
    }
    return pieces;
}

class CipherKnownAnswers : public CryptImplTest {};
CRYPT_BOTH_IMPLEMENTATIONS(CipherKnownAnswers);

TEST_P(CipherKnownAnswers, AesBlockOfEachKeySize) {
    struct Row {
        const char* key;
        const char* cipher;
    } rows[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
    for (const Row& row : rows) {
        const Bytes key = fromHex(row.key);
        // Each direction needs its own schedule: aesEncryptBlock gets the one from
        // aesSetEncryptKey, aesDecryptBlock the one from aesSetDecryptKey.
        AesKey enc, dec;
        aesSetEncryptKey(key.data(), key.size(), &enc);
        aesSetDecryptKey(key.data(), key.size(), &dec);
        // The round count follows from the key length: 16 / 4 + 6 = 10, 24 bytes give 12 and 32
        // bytes give 14.
        EXPECT_EQ(key.size() / 4 + 6, enc.rounds);
        Bytes block = plain;
        aesEncryptBlock(&enc, block.data(), block.data()); // in place
        EXPECT_EQ(row.cipher, toHex(block)) << row.key;
        // Decrypts the ciphertext just made, again in place, so the plaintext comes back only if
        // both schedules belong to the same key.
        aesDecryptBlock(&dec, block.data(), block.data());
        EXPECT_EQ(toHex(plain), toHex(block)) << row.key;
    }
}

// Checks a row four ways, one-shot and byte by byte in both directions, against the same fixed
// ciphertext. No padded mode is listed, so input and output are equally long.
TEST_P(CipherKnownAnswers, ModesOfEachKeySize) {
    struct Row {
        uint32_t mode;
        const std::string& key;
        const char* cipher; // a prefix of the four-block message
    } rows[] = {
        {modeEcb, spKey128,
         "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
         "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
        {modeEcb, spKey192,
         "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
         "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
        {modeEcb, spKey256,
         "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
         "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
        {modeCbc, spKey128,
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {modeCbc, spKey192,
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {modeCbc, spKey256,
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
        {modeCfb1, spKey128, "68b3"},
        {modeCfb1, spKey192, "9359"},
        {modeCfb1, spKey256, "9029"},
        {modeCfb8, spKey128, "3b79424c9c0dd436bace9e0ed4586a4f32b9"},
        {modeCfb8, spKey192, "cda2521ef0a905ca44cd057cbf0d47a0678a"},
        {modeCfb8, spKey256, "dc1f1a8520a64db55fcc8ac554844e889700"},
        {modeCfb128, spKey128,
         "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
         "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
        {modeCfb128, spKey192,
         "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a"
         "2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa042ae8fba584b09ff"},
        {modeCfb128, spKey256,
         "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
         "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471"},
        {modeOfb, spKey128,
         "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
         "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
        {modeOfb, spKey192,
         "cdc80d6fddf18cab34c25909c99a4174fcc28b8d4c63837c09e81700c1100401"
         "8d9a9aeac0f6596f559c6d4daf59a5f26d9f200857ca6c3e9cac524bd9acc92a"},
        {modeOfb, spKey256,
         "dc7e84bfda79164b7ecd8486985d38604febdc6740d20b3ac88f6ad82a4fb08d"
         "71ab47a086e86eedf39d1c5bba97c4080126141d67f37be8538f5a8be740e484"},
    };
    // The ECB rows get this vector too and must ignore it, since their expected blocks depend on
    // key and plaintext alone.
    const Bytes iv = fromHex(spIv);
    for (const Row& row : rows) {
        const Bytes key = fromHex(row.key);
        const std::string expected = row.cipher;
        // expected.size() counts hex digits and spPlain is hex as well, so the cut gives as many
        // plaintext bytes as the row has ciphertext bytes: 36 digits make 18 bytes.
        const Bytes plain = fromHex(spPlain.substr(0, expected.size()));
        const uint32_t id = aesId(row.mode, key.size());
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " key " << key.size());
        EXPECT_EQ(expected, toHex(oneShot(true, id, key, iv.data(), plain)));
        EXPECT_EQ(toHex(plain), toHex(oneShot(false, id, key, iv.data(), fromHex(expected))));
        // Byte by byte through the streaming form.
        const std::vector<size_t> ones(plain.size(), 1);
        // In ECB and CBC a block can only come out once its sixteenth byte has arrived, so this
        // also runs the updates that return nothing.
        EXPECT_EQ(expected, toHex(streamed(true, id, key, iv.data(), plain, ones)));
        EXPECT_EQ(toHex(plain),
                  toHex(streamed(false, id, key, iv.data(), fromHex(expected), ones)));
    }
}

class CipherAgainstOpenssl : public CryptImplTest {};
CRYPT_BOTH_IMPLEMENTATIONS(CipherAgainstOpenssl);

TEST_P(CipherAgainstOpenssl, EveryModeKeySizeAndDirectionOnRandomLengthsAndSplits) {
    // A fixed seed makes a failure repeatable. Adding the parameter gives each implementation its
    // own data.
    std::mt19937 rng(20240607u + GetParam());
    const uint32_t modes[] = {modeEcb,  modeEcbPad, modeCbc,    modeCbcPad,
                              modeCfb1, modeCfb8,   modeCfb128, modeOfb};
    for (uint32_t mode : modes) {
        for (size_t keyLength : {16u, 24u, 32u}) {
            // Unpadded ECB and CBC accept whole blocks only; the other modes here take any length.
            const bool blockOnly = mode == modeEcb || mode == modeCbc;
            for (int round = 0; round < 12; ++round) {
                // The first ten rounds stay within 300 bytes, and the last two may reach 5000 so
                // that long runs of blocks are covered too.
                size_t length = 1 + rng() % (round < 10 ? 300 : 5000);
                // Rounds up to a multiple of 16: 1 becomes 16, 16 stays 16 and 17 becomes 32.
                if (blockOnly)
                    length = (length + 15) / 16 * 16;
                const Bytes key = randomBytes(rng, keyLength);
                const Bytes iv = randomBytes(rng, 16);
                const Bytes plain = randomBytes(rng, length);
                const uint32_t id = aesId(mode, keyLength);
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << " key " << keyLength << " length " << length);
                const Bytes expected = opensslAesCrypt(mode, key, iv, plain, true);
                // The plaintext has at least one byte, so an empty reference means OpenSSL gave no
                // answer. Stopping here avoids comparing against nothing.
                ASSERT_FALSE(expected.empty());
                EXPECT_EQ(toHex(expected), toHex(oneShot(true, id, key, iv.data(), plain)));
                EXPECT_EQ(toHex(expected), toHex(streamed(true, id, key, iv.data(), plain,
                                                          randomPieces(rng, plain.size()))));
                EXPECT_EQ(toHex(plain), toHex(oneShot(false, id, key, iv.data(), expected)));
                // The pieces are drawn from the ciphertext's length, which padding makes longer
                // than the plaintext: 40 bytes become 48.
                EXPECT_EQ(toHex(plain), toHex(streamed(false, id, key, iv.data(), expected,
                                                       randomPieces(rng, expected.size()))));
            }
        }
    }
}

// A null vector must act like sixteen zero bytes. The 40-byte message ends in the middle of a
// block, so CBC also has to pad. ECB is left out because it uses no vector.
TEST_P(CipherAgainstOpenssl, MissingVectorIsZero) {
    const Bytes key(16, 7), plain(40, 9), zero(16, 0);
    for (uint32_t mode : {modeCbcPad, modeCfb8, modeCfb128, modeOfb})
        EXPECT_EQ(toHex(opensslAesCrypt(mode, key, zero, plain, true)),
                  toHex(oneShot(true, aesId(mode, 16), key, nullptr, plain)))
            << mode;
}

// The document encryption's own identifiers, on a large buffer.
TEST_P(CipherAgainstOpenssl, DocumentIdentifiersOnLargeBuffer) {
    std::mt19937 rng(77);
    // 1 << 20 is a multiple of 16, so padding adds a whole block and the ciphertext is 1048592
    // bytes long.
    const Bytes plain = randomBytes(rng, 1 << 20);
    const Bytes iv = randomBytes(rng, 16);
    for (uint32_t id : {0x02120010u, 0x02120020u}) {
        // The low byte of the id is the key length in bytes: 0x10 gives 16 and 0x20 gives 32.
        const Bytes key = randomBytes(rng, id & 0xFF);
        EXPECT_EQ(opensslAesCrypt(modeCbcPad, key, iv, plain, true),
                  oneShot(true, id, key, iv.data(), plain));
    }
}

// Describes one call of the one-shot interface. The failing rows break a single rule each, so the
// expected code can be traced to that one cause.
struct CodeRow {
    const char* what;
    bool decrypt;
    uint32_t id;
    // Each flag replaces that argument with a null pointer. inLength is still passed as given, so
    // a null input comes with a non-zero length.
    bool nullKey, nullIn, nullOutLength;
    size_t inLength;
    uint32_t expected;
};

TEST(CipherResultCodes, OneShot) {
    const CodeRow rows[] = {
        {"null key", false, 0x02120010, true, false, false, 16, cryptNullArgument},
        {"null input", false, 0x02120010, false, true, false, 16, cryptNullArgument},
        {"null length", true, 0x02120010, false, false, true, 16, cryptNullArgument},
        {"empty input", false, 0x02120010, false, false, false, 0, cryptBadDataLength},
        {"empty input, decryption", true, 0x02110010, false, false, false, 0, cryptBadDataLength},
        {"cipher 3", false, 0x03120010, false, false, false, 16, cryptUnknownAlgorithm},
        {"cipher 0", true, 0x00120010, false, false, false, 16, cryptUnknownAlgorithm},
        {"AES mode 3", false, 0x02030010, false, false, false, 16, cryptUnknownAlgorithm},
        {"AES key length 20", false, 0x02120014, false, false, false, 16, cryptBadKeyLength},
        {"AES key length 0", true, 0x02120000, false, false, false, 16, cryptBadKeyLength},
        {"RC4 key length 0", false, 0x01000000, false, false, false, 16, cryptBadKeyLength},
        {"RC4 key length 0, decryption", true, 0x01000000, false, false, false, 16,
         cryptBadKeyLength},
        {"unpadded ECB, partial block", false, 0x02010010, false, false, false, 20,
         cryptBadDataLength},
        {"unpadded CBC, partial block", true, 0x02110020, false, false, false, 20,
         cryptBadDataLength},
        {"padded CBC decryption, partial block", true, 0x02120010, false, false, false, 17,
         cryptBadDataLength},
        {"CFB-8 any length", false, 0x02220010, false, false, false, 5, cryptOk},
        {"RC4 key length 255", false, 0x010000FF, false, false, false, 5, cryptOk},
    };
    const Bytes key(255, 1), in(64, 2); // room for the longest RC4 key
    for (const CodeRow& row : rows) {
        uint8_t out[128];
        // The room is far larger than a row needs, so cryptOutputTooSmall cannot hide the code
        // under test.
        size_t len = sizeof out;
        auto fn = row.decrypt ? cryptDecrypt : cryptEncrypt;
        // The vector is null in every row, and the rows expecting cryptOk show that this alone is
        // no error.
        const uint32_t got = fn(row.id, row.nullKey ? nullptr : key.data(), nullptr,
                                row.nullIn ? nullptr : in.data(), row.inLength, out,
                                row.nullOutLength ? nullptr : &len);
        EXPECT_EQ(row.expected, got) << row.what;
    }
}

// Takes one context through failed and successful inits in turn. The order matters, because
// several checks depend on the state the call before left behind.
TEST(CipherResultCodes, Streaming) {
    const Bytes key(32, 1), in(64, 2);
    CipherContext ctx;
    uint8_t out[128];
    size_t len = sizeof out;
    EXPECT_EQ(cryptNullArgument, cryptEncryptInit(nullptr, 0x02110010, key.data(), nullptr));
    EXPECT_EQ(cryptNullArgument, cryptDecryptInit(&ctx, 0x02110010, nullptr, nullptr));
    // The low byte 0x14 asks for 20 bytes, which is not an AES key length. Below, RC4 is refused
    // for a length of 0.
    EXPECT_EQ(cryptBadKeyLength, cryptEncryptInit(&ctx, 0x02110014, key.data(), nullptr));
    EXPECT_EQ(cryptBadKeyLength, cryptEncryptInit(&ctx, 0x01000000, key.data(), nullptr));
    EXPECT_EQ(cryptUnknownAlgorithm, cryptEncryptInit(&ctx, 0x03110010, key.data(), nullptr));
    // A failed init leaves nothing usable behind.
    EXPECT_EQ(cryptUnknownAlgorithm, cryptEncryptUpdate(&ctx, in.data(), 16, out, &len));
    EXPECT_EQ(cryptUnknownAlgorithm, cryptEncryptFinal(&ctx, out, &len));

    // Encryption checks the mode when data is processed; decryption already at init.
    len = sizeof out;
    ASSERT_EQ(cryptOk, cryptEncryptInit(&ctx, 0x02030010, key.data(), nullptr));
    EXPECT_EQ(cryptUnknownAlgorithm, cryptEncryptUpdate(&ctx, in.data(), 16, out, &len));
    EXPECT_EQ(cryptUnknownAlgorithm, cryptDecryptInit(&ctx, 0x02030010, key.data(), nullptr));

    // A successful init is needed first. Without it the calls below would report
    // cryptUnknownAlgorithm for the context instead of the code for their own argument.
    ASSERT_EQ(cryptOk, cryptEncryptInit(&ctx, 0x02120010, key.data(), nullptr));
    EXPECT_EQ(cryptNullArgument, cryptEncryptUpdate(nullptr, in.data(), 16, out, &len));
    EXPECT_EQ(cryptNullArgument, cryptEncryptUpdate(&ctx, nullptr, 16, out, &len));
    EXPECT_EQ(cryptNullArgument, cryptEncryptUpdate(&ctx, in.data(), 16, out, nullptr));
    // An update with no data is an error here, which is why the streaming helpers never pass a
    // piece of length 0.
    EXPECT_EQ(cryptBadDataLength, cryptEncryptUpdate(&ctx, in.data(), 0, out, &len));
    EXPECT_EQ(cryptNullArgument, cryptEncryptFinal(nullptr, out, &len));
    EXPECT_EQ(cryptNullArgument, cryptEncryptFinal(&ctx, out, nullptr)); // padded needs it
    // No data has been accepted, so the padded final would write one full block of 16 bytes. Room
    // for 15 is one short, and len comes back as the 16 needed.
    len = 15;
    EXPECT_EQ(cryptOutputTooSmall, cryptEncryptFinal(&ctx, out, &len));
    EXPECT_EQ(16u, len);
}

// For each row the size is queried first, then the same call is made with one byte too little.
// Padding always adds something: 33 bytes become 48, and 32 become 48 as well because a whole
// block is appended.
TEST(CipherSizes, QueriesAndShortOutputs) {
    struct Row {
        bool decrypt;
        uint32_t id;
        size_t inLength;
        size_t size;
    } rows[] = {
        {false, 0x02120010, 33, 48},
        {false, 0x02120010, 32, 48},
        {false, 0x02120010, 1, 16},
        {false, 0x02020020, 15, 16},
        {false, 0x02110010, 32, 32},
        {false, 0x02230020, 7, 7},
        {false, 0x02310018, 100, 100},
        {false, 0x01000005, 9, 9},
        // Decryption: the padding found in the last block gives the size.
        {true, 0x02110010, 48, 48},
        {true, 0x02210010, 3, 3},
        {true, 0x01000010, 3, 3},
    };
    const Bytes key(32, 4), in(128, 5);
    for (const Row& row : rows) {
        auto fn = row.decrypt ? cryptDecrypt : cryptEncrypt;
        // No row expects 12345, so a right answer can only have been written by the query.
        size_t len = 12345;
        EXPECT_EQ(cryptOk, fn(row.id, key.data(), nullptr, in.data(), row.inLength, nullptr, &len));
        EXPECT_EQ(row.size, len) << std::hex << row.id << std::dec << " " << row.inLength;
        // With a size of 0 the subtraction below would wrap around to the largest size_t instead
        // of giving a short buffer.
        if (row.size == 0)
            continue;
        // The fill value makes a stray write visible when the buffer is compared after the refused
        // call.
        Bytes out(row.size, 0xEE);
        len = row.size - 1;
        EXPECT_EQ(cryptOutputTooSmall,
                  fn(row.id, key.data(), nullptr, in.data(), row.inLength, out.data(), &len));
        EXPECT_EQ(row.size, len);
        EXPECT_EQ(Bytes(row.size, 0xEE), out) << "nothing written on a size failure";
    }
}

// The lengths 1, 15, 16, 17 and 40 encrypt to 16, 16, 32, 32 and 48 bytes. The query must give the
// original length, not the ciphertext's, so it has to decrypt the last block to see the padding.
TEST(CipherSizes, PaddedDecryptionSizeComesFromThePadding) {
    const Bytes key(16, 3), iv(16, 8);
    for (size_t plainLength : {1u, 15u, 16u, 17u, 40u}) {
        const Bytes plain(plainLength, 0x41);
        const Bytes cipher = oneShot(true, 0x02120010, key, iv.data(), plain);
        size_t len = 0;
        ASSERT_EQ(cryptOk, cryptDecrypt(0x02120010, key.data(), iv.data(), cipher.data(),
                                        cipher.size(), nullptr, &len));
        EXPECT_EQ(plainLength, len);
        Bytes out(plainLength);
        // Room for the plaintext alone must be enough; the caller need not allow for the padding
        // bytes.
        len = plainLength;
        ASSERT_EQ(cryptOk, cryptDecrypt(0x02120010, key.data(), iv.data(), cipher.data(),
                                        cipher.size(), out.data(), &len));
        EXPECT_EQ(plain, out);
    }
}

TEST(CipherPadding, PaddedBlockOfOneShotEncryption) {
    const Bytes key(16, 0x11), iv(16, 0x22);
    uint8_t out[16];
    size_t len = sizeof out;
    // Padding does not make an empty message acceptable. out serves as the input only to supply a
    // non-null pointer.
    EXPECT_EQ(cryptBadDataLength,
              cryptEncrypt(0x02120010, key.data(), iv.data(), out, 0, out, &len));
    EXPECT_EQ(16u, oneShot(true, 0x02120010, key, iv.data(), Bytes(1, 0)).size());

    // 16 bytes: the second block is sixteen bytes 16 XOR the first ciphertext block.
    const Bytes cipher = oneShot(true, 0x02120010, key, iv.data(), Bytes(16, 0x33));
    ASSERT_EQ(32u, cipher.size());
    AesKey schedule;
    aesSetEncryptKey(key.data(), 16, &schedule);
    uint8_t block[16];
    // Does the CBC chaining step by hand: every padding byte is 16 and is XORed with the previous
    // ciphertext block. Encrypting the result must then give the second block.
    for (int k = 0; k < 16; ++k)
        block[k] = 16 ^ cipher[k];
    aesEncryptBlock(&schedule, block, block);
    EXPECT_EQ(toHex(block, 16), toHex(cipher.data() + 16, 16));

    // Padded ECB with nothing pending at final: the bare encryption of sixteen bytes 16.
    const Bytes ecb = oneShot(true, 0x02020010, key, nullptr, Bytes(32, 0x33));
    ASSERT_EQ(48u, ecb.size());
    // ECB does not chain, so the padding block is encrypted as it stands. The schedule can be
    // reused because the key is the same.
    std::memset(block, 16, 16);
    aesEncryptBlock(&schedule, block, block);
    EXPECT_EQ(toHex(block, 16), toHex(ecb.data() + 32, 16));
}

// Bad padding cannot be made with a padded mode, so each tail is encrypted unpadded and then
// decrypted under the padded id. Valid padding ends in a byte n from 1 to 16, and the last n bytes
// all equal n.
TEST(CipherPadding, MalformedPaddingIsRejected) {
    const Bytes key(16, 0x5A), iv(16, 0xA5);
    struct Row {
        const char* what;
        // The last plaintext block as the padding check will see it. In "padding bytes differ" the
        // final 4 claims four padding bytes, but those are 4, 3, 4, 4.
        uint8_t tail[16];
    } rows[] = {
        {"last byte 0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
        {"last byte 17", {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17}},
        {"last byte 255", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255}},
        {"padding bytes differ", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, 3, 4, 4}},
        {"sixteen, one off", {16, 16, 16, 16, 16, 16, 16, 15, 16, 16, 16, 16, 16, 16, 16, 16}},
    };
    for (const Row& row : rows) {
        for (uint32_t unpadded : {0x02110010u, 0x02010010u}) {
            // Raises the mode byte by one, from 0x11 to 0x12 for CBC and from 0x01 to 0x02 for
            // ECB, leaving cipher and key length alone.
            const uint32_t padded = unpadded + 0x00010000;
            Bytes plain(32, 0x77);
            std::memcpy(plain.data() + 16, row.tail, 16);
            const Bytes cipher = oneShot(true, unpadded, key, iv.data(), plain);
            uint32_t result = 0;
            // Passing result keeps oneShot from failing the test on the expected error.
            EXPECT_TRUE(oneShot(false, padded, key, iv.data(), cipher, &result).empty());
            EXPECT_EQ(cryptBadDataLength, result) << row.what;

            CipherContext ctx;
            ASSERT_EQ(cryptOk, cryptDecryptInit(&ctx, padded, key.data(), iv.data()));
            uint8_t out[32];
            size_t len = sizeof out;
            // All 32 bytes go in but only 16 come out. The last block is held back because it may
            // be padding, so the bad tail shows up only at final.
            ASSERT_EQ(cryptOk, cryptDecryptUpdate(&ctx, cipher.data(), 32, out, &len));
            EXPECT_EQ(16u, len);
            len = sizeof out;
            EXPECT_EQ(cryptBadDataLength, cryptDecryptFinal(&ctx, out, &len)) << row.what;
        }
    }
}

// One-shot encryption refuses 20 bytes outright, while the streaming form cannot know the total
// and reports the error at final.
TEST(CipherStreaming, UnpaddedCbcKeepsThePartialBlock) {
    const Bytes key(16, 1), iv(16, 2), in(20, 3);
    uint32_t result = 0;
    oneShot(true, 0x02110010, key, iv.data(), in, &result);
    EXPECT_EQ(cryptBadDataLength, result);
    CipherContext ctx;
    ASSERT_EQ(cryptOk, cryptEncryptInit(&ctx, 0x02110010, key.data(), iv.data()));
    uint8_t out[32];
    size_t len = sizeof out;
    ASSERT_EQ(cryptOk, cryptEncryptUpdate(&ctx, in.data(), 20, out, &len));
    EXPECT_EQ(16u, len);
    // 20 bytes are one block of 16 and 4 left over, which wait in the context for more data.
    EXPECT_EQ(4u, ctx.pendingCount);
    // The failing final must overwrite this 99 with 0, so a caller that adds up lengths adds
    // nothing.
    len = 99;
    EXPECT_EQ(cryptBadDataLength, cryptEncryptFinal(&ctx, out, &len));
    EXPECT_EQ(0u, len);
}

TEST(CipherStreaming, ShortOutputLeavesTheContextAsItWas) {
    const Bytes key(24, 6), iv(16, 7), in(57, 8);
    for (uint32_t id : {0x02120018u, 0x02230018u, 0x02310018u, 0x01000018u}) {
        CipherContext ctx, copy;
        ASSERT_EQ(cryptOk, cryptEncryptInit(&ctx, id, key.data(), iv.data()));
        uint8_t out[64];
        size_t len = sizeof out;
        // Seven bytes stop in the middle of a block, so the context holds unfinished work. Padded
        // CBC has put out nothing yet; the other ids have put out 7 bytes.
        ASSERT_EQ(cryptOk, cryptEncryptUpdate(&ctx, in.data(), 7, out, &len));
        size_t first = len;
        // Copying raw bytes also copies any gaps between the fields, so the memcmp below cannot
        // differ for that reason.
        std::memcpy(&copy, &ctx, sizeof ctx);
        len = 5;
        ASSERT_EQ(cryptOutputTooSmall,
                  cryptEncryptUpdate(&ctx, in.data() + 7, 50, out + first, &len));
        EXPECT_EQ(0, std::memcmp(&copy, &ctx, sizeof ctx)) << std::hex << id;
        // Repeated with room, it goes on as an undisturbed run.
        ASSERT_EQ(cryptOk, cryptEncryptUpdate(&ctx, in.data() + 7, 50, out + first, &len));
        const Bytes whole = oneShot(true, id, key, iv.data(), in);
        // Final is not called, so only the bytes produced so far are compared. Padded CBC has 48
        // of its 64 by now.
        EXPECT_EQ(toHex(whole.data(), first + len), toHex(out, first + len)) << std::hex << id;
    }
}

TEST(CipherStreaming, FinalWipesTheContext) {
    const Bytes key(32, 9), in(40, 1);
    const CipherContext zero{};
    for (uint32_t id : {0x02120020u, 0x02110020u, 0x02230020u, 0x01000020u}) {
        for (bool decrypt : {false, true}) {
            CipherContext ctx;
            ASSERT_EQ(cryptOk, (decrypt ? cryptDecryptInit : cryptEncryptInit)(&ctx, id, key.data(),
                                                                               nullptr));
            uint8_t out[64];
            size_t len = sizeof out;
            // Unpadded CBC and block-mode decryption need whole blocks, so they get 32 bytes. The
            // remaining cases take all 40, which leaves padded CBC with a partial block.
            const size_t n = (id >> 16 & 0xFF) == 0x11 || decrypt ? 32 : in.size();
            ASSERT_EQ(cryptOk, (decrypt ? cryptDecryptUpdate : cryptEncryptUpdate)(&ctx, in.data(),
                                                                                   n, out, &len));
            // The result of final is deliberately not checked. The decrypted filler need not end
            // in valid padding, and the context must be wiped whether final succeeds or not.
            len = sizeof out;
            (decrypt ? cryptDecryptFinal : cryptEncryptFinal)(&ctx, out, &len);
            EXPECT_EQ(0, std::memcmp(&zero, &ctx, sizeof ctx)) << std::hex << id;
        }
    }
}

TEST(CipherRc4, OneShotTwiceGivesTheInputBack) {
    const Bytes key = fromHex("0102030405");
    const Bytes plain(100, 0x61);
    const Bytes once = oneShot(true, 0x01000005, key, nullptr, plain);
    // Without this check a cipher that left its input unchanged would pass the comparisons below.
    EXPECT_NE(plain, once);
    EXPECT_EQ(plain, oneShot(true, 0x01000005, key, nullptr, once));
    // RC4 XORs the data with a key stream, so encrypting and decrypting are the same operation and
    // either one undoes it.
    EXPECT_EQ(plain, oneShot(false, 0x01000005, key, nullptr, once));
    // The mode field means nothing to RC4.
    EXPECT_EQ(once, oneShot(true, 0x01120005, key, nullptr, plain));
}

} // namespace

namespace {

TEST(CipherDispatch, InstructionsFollowTheProcessorAndTheSwitch) {
    // Fills in the processor data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    // The AES path needs both features. The comparison holds only while the portable switch is
    // off, so a test that turns it on has to turn it off again.
    EXPECT_EQ(__builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1"),
              cryptAesInstructions());
    EXPECT_EQ(__builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1"),
              cryptShaInstructions());
    // The switch outlives this test, so it is reset at the end. The checks in between use EXPECT,
    // which continues after a failure, so the reset is still reached.
    cryptForcePortable(true);
    EXPECT_FALSE(cryptAesInstructions());
    EXPECT_FALSE(cryptShaInstructions());
    cryptForcePortable(false);
}

} // namespace
