// The standard security handler: set-up and refusals, permissions, lengths, object keys
// checked with OpenSSL, the revision 5 entries recomputed from injected random bytes, and
// a handler on a system without randomness.
#include "security/PdfSecurityHandler.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfLiteral.h"
#include "security/AesCipher.h"
#include "security/PdfObjCipher.h"

#include "CryptTestSupport.h"
#include "NoSystemRandom.h"
#include "ScriptedRandom.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>

namespace {

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string text(const PdfElem& e) {
    std::string out;
    e.write(&out, nullptr);
    return out;
}

// The bytes of the literal string that follows the key in the written text (a ready-made
// value follows its key after a blank).
Bytes literalAfter(const std::string& written, const std::string& key) {
    // The blank and the bracket in the pattern keep "/O" from matching "/OE". A match inside a
    // literal is ruled out too, because escapeLiteral writes a bracket there with a backslash in
    // front. A key that is not found gives an empty result.
    size_t p = written.find(key + " (");
    if (p == std::string::npos)
        return {};
    Bytes out;
    // The start skips the key, the blank and the opening bracket. An unescaped ")" ends the value,
    // which works because brackets within the data are written escaped.
    for (p += key.size() + 2; p < written.size() && written[p] != ')'; ++p) {
        char c = written[p];
        // This undoes escapeLiteral: five letters stand for control bytes, and an escaped bracket
        // or backslash falls through the switch and is taken as it is. Octal escapes are not
        // decoded, so a writer that used them would need a new case here.
        if (c == '\\') {
            c = written[++p];
            switch (c) {
            case 'b':
                c = 8;
                break;
            case 't':
                c = 9;
                break;
            case 'n':
                c = 10;
                break;
            case 'f':
                c = 12;
                break;
            case 'r':
                c = 13;
                break;
            }
        }
        out.push_back(static_cast<unsigned char>(c));
    }
    return out;
}

// The written text with the bytes of every literal string left out: "(...)" becomes "()".
std::string shapeOf(const std::string& written) {
    std::string out;
    for (size_t p = 0; p < written.size(); ++p) {
        out += written[p];
        if (written[p] != '(')
            continue;
        // A backslash makes the loop step over the byte after it, so an escaped ")" does not end
        // the literal: "/O (a\)b)/U" becomes "/O ()/U". That lets dictionaries with random entries
        // be compared as fixed text.
        while (++p < written.size() && written[p] != ')')
            if (written[p] == '\\')
                ++p;
        out += ')';
    }
    return out;
}

bool isLowerHex(const std::string& s) {
    // The empty string is refused separately, since the search finds no foreign character in it
    // either and would let it pass.
    return !s.empty() && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string encryptDict(PdfSecurityHandler& h) {
    return text(*h.buildEncryptDictionary());
}

// A handler of the revision with its passwords set.
std::unique_ptr<PdfSecurityHandler> keyedHandler(int32_t flags, const std::string& user = "u",
                                                 const std::string& owner = "o", int32_t P = 0) {
    auto h = std::make_unique<PdfSecurityHandler>();
    // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and so cannot
    // stand in a function that returns a pointer. The order matters as well: setPasswords throws
    // on a handler that was not initialised.
    EXPECT_TRUE(h->init(flags));
    h->setPasswords(bytesOf(user), bytesOf(owner), P);
    return h;
}

// Hashes a, b and c joined in that order. The user entries of revision 5 leave c empty, while the
// owner entries pass the whole /U value there.
Bytes sha256(const Bytes& a, const Bytes& b, const Bytes& c = {}) {
    Bytes in = a;
    in.insert(in.end(), b.begin(), b.end());
    in.insert(in.end(), c.begin(), c.end());
    Bytes out(32);
    SHA256(in.data(), in.size(), out.data());
    return out;
}

Bytes slice(const Bytes& b, size_t from, size_t n) {
    // There is no range check: from + n must not exceed the size of b, so callers check or know
    // the length first.
    return Bytes(b.begin() + from, b.begin() + from + n);
}

} // namespace

TEST(PdfSecurityHandler, InitByFlags) {
    struct Row {
        int32_t flags;
        bool ok;
        bool encryptMetadata;
    };
    // The low three bits carry the revision, and 3, 4 and 5 are accepted. Adding 8 turns metadata
    // encryption off, so 4 | 8 = 12 is revision 4 with clear metadata. The refused rows still
    // expect getFlags to return the value that was passed in.
    const Row rows[] = {
        {3, true, true},      {4, true, true},      {5, true, true},  {3 | 8, true, false},
        {4 | 8, true, false}, {5 | 8, true, false}, {0, false, true}, {2, false, true},
        {6, false, true},     {7, false, true},
    };
    for (const Row& r : rows) {
        PdfSecurityHandler h;
        EXPECT_EQ(h.init(r.flags), r.ok) << r.flags;
        EXPECT_EQ(h.getFlags(), r.flags);
        EXPECT_EQ(h.getEncryptMetadata(), r.encryptMetadata) << r.flags;
    }
}

TEST(PdfSecurityHandler, RefusesWithoutKeys) {
    PdfSecurityHandler uninitialised;
    EXPECT_THROW(uninitialised.setPasswords(bytesOf("u"), bytesOf("o"), 0), const char*);
    for (int32_t rev : {3, 4, 5}) {
        PdfSecurityHandler h;
        ASSERT_TRUE(h.init(rev));
        // The buffer starts with known bytes so that the check at the end of the loop notices
        // output written before the exception.
        Bytes out{1, 2, 3};
        EXPECT_THROW(h.beginObject(4, 0), const char*) << rev;
        EXPECT_THROW(h.encrypt(bytesOf("plain"), out), const char*) << rev;
        EXPECT_THROW(h.encryptedLength(5), const char*) << rev;
        EXPECT_THROW(h.buildEncryptDictionary(), const char*) << rev;
        EXPECT_EQ(out, (Bytes{1, 2, 3})) << "nothing may come out in the clear";
    }
    // Keyed, but no object begun yet.
    auto h = keyedHandler(4);
    Bytes out;
    // A file key alone is not enough to encrypt: beginObject has to come first, as the key of
    // revision 4 depends on the object.
    EXPECT_THROW(h->encrypt(bytesOf("plain"), out), const char*);
}

TEST(PdfSecurityHandler, PermissionsMask) {
    struct Row {
        int32_t in;
        const char* written;
    };
    // With nothing granted the value is -3904, or 0xFFFFF0C0. The caller can add the bits of
    // 0xF3C: 0x4 | 0x10 is 20, giving -3904 + 20 = -3884, and all of 0xF3C gives 0xFFFFFFFC, which
    // is -4.
    const Row rows[] = {
        {0, "/P -3904"},
        {0x3, "/P -3904"},           // bits 1 and 2 are cleared
        {0x4 | 0x10, "/P -3884"},    // print and copy kept
        {0xF3C, "/P -4"},            // every permission granted
        {-1, "/P -4"},               // everything set but bits 1 and 2
        {0x80 | 0x20000, "/P -3904"} // bits that are set anyway
    };
    for (int32_t rev : {3, 4, 5}) {
        for (const Row& r : rows) {
            auto h = keyedHandler(rev, "u", "o", r.in);
            // The slash that opens the next key is part of the search, so the number has to end
            // there. Without it "/P -4" would also be found in "/P -44".
            EXPECT_NE(encryptDict(*h).find(std::string(r.written) + "/"), std::string::npos)
                << rev << " " << r.in << ": " << encryptDict(*h);
        }
    }
}

TEST(PdfSecurityHandler, EncryptedLength) {
    const int32_t plain[] = {0, 15, 16, 31, 32, 100, 0x7FFFFFFF};
    // AES adds a 16-byte vector and 1 to 16 bytes of padding, so the length is n rounded down to a
    // multiple of 16, plus 32: 100 gives 96 + 32 = 128. For 0x7FFFFFFF the sum would not fit in 32
    // signed bits, and the largest value is expected instead.
    const int32_t aes[] = {32, 32, 48, 48, 64, 128, 0x7FFFFFFF};
    // No object is begun here, because the length depends on the revision and not on the object
    // key.
    auto rc4 = keyedHandler(3), aes128 = keyedHandler(4), aes256 = keyedHandler(5);
    for (size_t i = 0; i < std::size(plain); ++i) {
        EXPECT_EQ(rc4->encryptedLength(plain[i]), plain[i]);
        EXPECT_EQ(aes128->encryptedLength(plain[i]), aes[i]) << plain[i];
        EXPECT_EQ(aes256->encryptedLength(plain[i]), aes[i]) << plain[i];
    }
}

TEST(PdfSecurityHandler, EncryptDictionaries) {
    struct Row {
        int32_t flags;
        const char* shape;
    };
    // With 3 | 8 the dictionary moves up to /R 4 and /V 4 while the crypt filter stays V2, which
    // is RC4. /EncryptMetadata has a meaning only from /V 4 on, so the /R 3 form could not express
    // the flag.
    const Row rows[] = {
        {3, "<</Filter/Standard/O ()/U ()/P -3904/R 3/V 2/Length 128>>"},
        {4, "<</Filter/Standard/O ()/U ()/P -3904/R 4/V 4/Length 128/CF<</StdCF<</Length 16"
            "/AuthEvent/DocOpen/CFM/AESV2>>>>/StrF/StdCF/StmF/StdCF>>"},
        {3 | 8, "<</Filter/Standard/O ()/U ()/P -3904/R 4/EncryptMetadata false/V 4/Length 128"
                "/CF<</StdCF<</Length 16/AuthEvent/DocOpen/CFM/V2>>>>/StrF/StdCF/StmF/StdCF>>"},
        {5 | 8, "<</Filter/Standard/O ()/OE ()/U ()/UE ()/P -3904/Perms ()/R 5/EncryptMetadata "
                "false/V 5/Length 256/CF<</StdCF<</Length 32/AuthEvent/DocOpen/CFM/AESV3>>>>/StrF"
                "/StdCF/StmF/StdCF>>"},
    };
    for (const Row& r : rows) {
        auto h = keyedHandler(r.flags);
        const std::string d = encryptDict(*h);
        EXPECT_EQ(shapeOf(d), r.shape) << r.flags;
        // The flag 8 has to be masked off before the revision is compared. In revision 5 /O and /U
        // hold a 32-byte hash and two 8-byte salts, 48 bytes in all; the older revisions store 32
        // bytes.
        const bool r5 = (r.flags & 7) == 5;
        EXPECT_EQ(literalAfter(d, "/O").size(), r5 ? 48u : 32u);
        EXPECT_EQ(literalAfter(d, "/U").size(), r5 ? 48u : 32u);
        if (r5) {
            EXPECT_EQ(literalAfter(d, "/OE").size(), 32u);
            EXPECT_EQ(literalAfter(d, "/UE").size(), 32u);
            EXPECT_EQ(literalAfter(d, "/Perms").size(), 16u);
        }
    }
}

TEST(PdfSecurityHandler, EscapeLiteral) {
    struct Row {
        Bytes in;
        std::string out;
    };
    // Bytes without a short escape go out raw, zero and values above 0x7F included. The last row
    // gives its length, 7, because the zero byte would end the string early, and it splits the
    // literal so that "a" is not read as part of the hex escape.
    const Row rows[] = {
        {{}, "()"},
        {bytesOf("()\\"), "(\\(\\)\\\\)"},
        {{8, 9, 10, 12, 13}, "(\\b\\t\\n\\f\\r)"},
        {{0, 11, 0x80, 0xFF, 'a'},
         std::string("(\0\x0B\x80\xFF"
                     "a)",
                     7)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PdfSecurityHandler::escapeLiteral(r.in), r.out);
}

TEST(PdfSecurityHandler, IdArrays) {
    const Bytes id = fromHex("00112233445566778899aabbccddeeff");
    const std::string a = text(*PdfSecurityHandler::idArray(id));
    // Two brackets around two items of 32 hex digits in angle brackets: 1 + 34 + 34 + 1 = 70. The
    // test stops here on another size, as the substr calls below would throw on a text that is too
    // short.
    ASSERT_EQ(a.size(), 70u) << a;
    EXPECT_EQ(a.substr(0, 2) + a.substr(34, 2) + a.substr(68), "[<><>]") << a;
    EXPECT_EQ(a.substr(2, 32), toHex(id));
    EXPECT_TRUE(isLowerHex(a.substr(36, 32))) << a;
    EXPECT_NE(a.substr(36, 32), a.substr(2, 32));

    // Two handlers made in the same second still get different identifiers.
    auto h1 = keyedHandler(4), h2 = keyedHandler(4);
    const std::string i1 = text(*h1->getIdArray()), i2 = text(*h2->getIdArray());
    // The first 34 characters are "[<" and the 32 digits of the handler's own identifier, so the
    // second element, which is always new, cannot make this check pass.
    EXPECT_NE(i1.substr(0, 34), i2.substr(0, 34));
    // The handler's identifier stays; the second element is new every time.
    const std::string again = text(*h1->getIdArray());
    EXPECT_EQ(i1.substr(0, 34), again.substr(0, 34));
    EXPECT_NE(i1.substr(34), again.substr(34));
}

TEST(PdfSecurityHandler, OwnerPasswordsOfTheRc4Revisions) {
    for (int32_t rev : {3, 4}) {
        // Only the first 32 bytes of a password count.
        const std::string long1 = std::string(32, 'k') + "one",
                          long2 = std::string(32, 'k') + "two";
        auto a = keyedHandler(rev, "user", long1), b = keyedHandler(rev, "user", long2);
        // The handlers have different file identifiers, yet /O must agree: it is made from the two
        // padded passwords and not from the identifier.
        EXPECT_EQ(literalAfter(encryptDict(*a), "/O"), literalAfter(encryptDict(*b), "/O"));
        // No owner password: one that nobody knows, new for every document.
        auto c = keyedHandler(rev, "user", ""), d = keyedHandler(rev, "user", "");
        EXPECT_NE(literalAfter(encryptDict(*c), "/O"), literalAfter(encryptDict(*d), "/O"));
        // ... and not the user password standing in for it.
        auto e = keyedHandler(rev, "user", "user");
        EXPECT_NE(literalAfter(encryptDict(*c), "/O"), literalAfter(encryptDict(*e), "/O"));
    }
}

TEST(PdfSecurityHandler, OwnerSetUpsAndRecoveryAgreeWithTheUserSetUp) {
    const Bytes id = fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    for (int32_t flags : {3, 4, 3 | 8}) {
        PdfSecurityHandler writer;
        ASSERT_TRUE(writer.init(flags));
        // computeOwnerValue needs the revision from init but no file key, so it can run before the
        // set-up that takes its result.
        const Bytes O = writer.computeOwnerValue(writer.padPassword(bytesOf("secret user")),
                                                 writer.padPassword(bytesOf("owner pw")));
        writer.setupByUserPassword(id, bytesOf("secret user"), O, -3904);
        const Bytes U = literalAfter(encryptDict(writer), "/U");

        PdfSecurityHandler byOwner;
        ASSERT_TRUE(byOwner.init(flags));
        // The second handler is not told the user password and has to get it back from O. The
        // identifier, O and the permissions must be the writer's, because all three go into the
        // file key.
        byOwner.setupByOwnerPassword(id, bytesOf("owner pw"), U, O, -3904);
        EXPECT_EQ(literalAfter(encryptDict(byOwner), "/U"), U) << flags;
        Bytes recovered;
        byOwner.recoverUserPassword(bytesOf("owner pw"), recovered);
        // The result is the 11 bytes of the password, without the filling that padPassword added
        // up to 32.
        EXPECT_EQ(recovered, bytesOf("secret user"));
        // A wrong owner password is not reported by an exception; it yields other bytes. The
        // buffer still holds the right password from the call before, so the check also shows that
        // it was replaced.
        byOwner.recoverUserPassword(bytesOf("wrong"), recovered);
        EXPECT_NE(recovered, bytesOf("secret user"));
    }
}

TEST(PdfSecurityHandler, ObjectKeysAndPieces) {
    const Bytes fileKey = fromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = bytesOf("a string of the object");
    for (int32_t rev : {3, 4}) {
        PdfSecurityHandler h;
        ASSERT_TRUE(h.init(rev));
        // Setting the key directly leaves passwords out of the test, so the object keys can be
        // recomputed from known bytes. The second argument is the length in bits.
        h.setFileKey(fileKey, 128);
        Bytes first, second, other;
        // The bytes of both numbers differ from each other, so a wrong byte order or a dropped
        // byte changes the key. They enter the hash as 45 23 01 and 07 02.
        h.beginObject(0x012345, 0x0207);
        h.encrypt(plain, first);
        h.encrypt(plain, second);
        h.beginObject(0x012346, 0x0207);
        h.encrypt(plain, other);

        // The object key: MD5 of the file key, three bytes of the number and two of the
        // generation, low-order first, and "sAlT" for AES.
        Bytes in = fileKey;
        for (unsigned char b : {0x45, 0x23, 0x01, 0x07, 0x02})
            in.push_back(b);
        if (rev == 4)
            for (char c : std::string("sAlT"))
                in.push_back(static_cast<unsigned char>(c));
        // The hash input is 16 + 5 = 21 bytes for RC4 and 25 with the AES suffix. The whole
        // 16-byte digest serves as the key.
        Bytes key(16);
        EVP_Digest(in.data(), in.size(), key.data(), nullptr, EVP_md5(), nullptr);
        if (rev == 3) {
            // Every string starts a new key stream: equal input, equal output.
            EXPECT_EQ(first, second);
            Bytes expected;
            PdfObjCipher reference(key, 0, 16, 3);
            reference.encrypt(expected, plain);
            EXPECT_EQ(first, expected);
            EXPECT_EQ(first.size(), plain.size());
        } else {
            EXPECT_NE(first, second) << "every string gets its own vector";
            for (const Bytes* out : {&first, &second})
                EXPECT_EQ(opensslAesCrypt(modeCbcPad, key, slice(*out, 0, 16),
                                          Bytes(out->begin() + 16, out->end()), false),
                          plain);
        }
        // The next object number must give a different key. Under RC4 this check depends on that
        // alone, since equal keys would give equal output for the same text.
        EXPECT_NE(slice(first, first.size() - 16, 16), slice(other, other.size() - 16, 16));
    }
}

TEST(PdfSecurityHandler, EmptyPieces) {
    for (int32_t rev : {3, 4, 5}) {
        auto h = keyedHandler(rev);
        h->beginObject(7, 0);
        Bytes out{1};
        h->encrypt(Bytes(), out);
        // RC4 adds nothing to an empty string. AES still writes the 16-byte vector and a full
        // block of padding.
        EXPECT_EQ(out.size(), rev == 3 ? 0u : 32u) << rev;
    }
}

TEST(PdfSecurityHandler, Revision5EntriesFromInjectedBytes) {
    std::mt19937 rng(23);
    for (bool emptyOwner : {false, true}) {
        for (int32_t flags : {5, 5 | 8}) {
            const Bytes ownerRandom = emptyOwner ? randomBytes(rng, 32) : Bytes();
            const Bytes fileKey = randomBytes(rng, 32), uvs = randomBytes(rng, 8),
                        uks = randomBytes(rng, 8), ovs = randomBytes(rng, 8),
                        oks = randomBytes(rng, 8), tail = randomBytes(rng, 4);
            // The script fixes the order of the draws: random owner password if needed, file key,
            // two user salts, two owner salts, and four filler bytes for /Perms. That makes 68
            // bytes, or 100 with an empty owner password. Drawing in another order breaks the
            // entries recomputed below.
            Bytes script = ownerRandom;
            for (const Bytes* b : {&fileKey, &uvs, &uks, &ovs, &oks, &tail})
                script.insert(script.end(), b->begin(), b->end());
            auto source = std::make_unique<ScriptedRandom>(script);
            // The handler takes over the source, so this plain pointer is kept to ask how much is
            // left, and it is used while the handler lives.
            ScriptedRandom* seen = source.get();

            PdfSecurityHandler h;
            ASSERT_TRUE(h.init(flags));
            // The source is replaced after init and before setPasswords, so the script has to
            // cover just what setPasswords draws.
            h.replaceRandom(std::move(source));
            const Bytes user = bytesOf("user \xC3\xA9"), owner = bytesOf(emptyOwner ? "" : "own");
            h.setPasswords(user, owner, 0x4);
            // Nothing may be left over: a skipped draw would show here even if the entries still
            // looked plausible.
            EXPECT_EQ(seen->remaining(), 0u);
            const std::string d = encryptDict(h);
            const Bytes ownerUsed = emptyOwner ? ownerRandom : owner;

            const Bytes U = literalAfter(d, "/U");
            Bytes expectedU = sha256(user, uvs);
            expectedU.insert(expectedU.end(), uvs.begin(), uvs.end());
            expectedU.insert(expectedU.end(), uks.begin(), uks.end());
            EXPECT_EQ(U, expectedU);
            const Bytes zero(16, 0);
            // The file key is exactly two blocks, so it is encrypted without padding and /UE stays
            // 32 bytes long. The key for it is hashed with the second salt, while /U uses the
            // first.
            EXPECT_EQ(literalAfter(d, "/UE"),
                      opensslAesCrypt(modeCbc, sha256(user, uks), zero, fileKey, true));

            // The owner hashes include all 48 bytes of U, so the user entry has to be finished
            // before the owner entries are made.
            Bytes expectedO = sha256(ownerUsed, ovs, U);
            expectedO.insert(expectedO.end(), ovs.begin(), ovs.end());
            expectedO.insert(expectedO.end(), oks.begin(), oks.end());
            EXPECT_EQ(literalAfter(d, "/O"), expectedO);
            EXPECT_EQ(literalAfter(d, "/OE"),
                      opensslAesCrypt(modeCbc, sha256(ownerUsed, oks, U), zero, fileKey, true));
            if (emptyOwner) {
                // This is the /O that hashing the empty password would give. Finding it in the
                // dictionary would mean the random replacement had not been used.
                EXPECT_NE(literalAfter(d, "/O"), [&] {
                    Bytes o = sha256(Bytes(), ovs, U);
                    o.insert(o.end(), ovs.begin(), ovs.end());
                    o.insert(o.end(), oks.begin(), oks.end());
                    return o;
                }()) << "an empty owner password must not open the document";
            }

            // Permissions 0x4 give 0xFFFFF0C4, written low-order byte first as c4 f0 ff ff and
            // followed by four bytes of ff. With the metadata letter, "adb" and the four random
            // bytes this fills one 16-byte block, so ECB without padding is enough.
            Bytes perms = fromHex("c4f0ffffffffffff");
            perms.push_back((flags & 8) ? 'F' : 'T');
            for (char c : std::string("adb"))
                perms.push_back(static_cast<unsigned char>(c));
            perms.insert(perms.end(), tail.begin(), tail.end());
            EXPECT_EQ(opensslAesCrypt(modeEcb, fileKey, {}, literalAfter(d, "/Perms"), false),
                      perms);

            // Strings and streams: AES-256 under the file key itself, for every object.
            const Bytes plain = bytesOf("stream data");
            // Two object numbers are tried because the number must not affect the key in this
            // revision.
            for (int32_t number : {4, 9}) {
                h.beginObject(number, 0);
                Bytes out;
                h.encrypt(plain, out);
                EXPECT_EQ(opensslAesCrypt(modeCbcPad, fileKey, slice(out, 0, 16),
                                          Bytes(out.begin() + 16, out.end()), false),
                          plain);
            }
        }
    }
}

TEST(PdfSecurityHandler, Revision5PasswordsCountTo127Bytes) {
    const std::string base(127, 'p');
    auto a = keyedHandler(5, base + "x", "o"), b = keyedHandler(5, base + "y", "o");
    // Both user entries are made from the same 127 bytes: each validates under the other's
    // salt only when the cut was made.
    const Bytes Ua = literalAfter(encryptDict(*a), "/U");
    // The salt is read back from bytes 32 to 39 of /U, since this handler draws its own random
    // bytes. Had the 128th byte been hashed too, the result would differ.
    EXPECT_EQ(slice(Ua, 0, 32), sha256(bytesOf(base), slice(Ua, 32, 8)));
    EXPECT_EQ(literalAfter(encryptDict(*b), "/U").size(), 48u);
}

TEST(PdfSecurityHandler, NoSystemRandomness) {
    // Every revision needs random bytes (the file identifier, the random owner password,
    // the vectors, the revision 5 key): without them the handler does not initialise.
    const int rc = runWithoutSystemRandom([] {
        // Each failure returns its own code, so the value compared at the end names the step: 3 to
        // 5 for init, 10 to 12 for the single objects, 23 to 25 for a setEncryption that did not
        // throw, 33 to 35 for a handler left attached.
        for (int32_t rev : {3, 4, 5}) {
            PdfSecurityHandler h;
            // A refusal by init is a false result, not an exception, unlike the constructors
            // below. An exception here would not be caught inside the lambda.
            if (h.init(rev))
                return rev;
        }
        try {
            AesCipher aes(Bytes(16, 0));
            return 10;
        } catch (const char*) {
        }
        try {
            RandomGenerator r;
            return 11;
        } catch (const char*) {
        }
        try {
            Bytes id;
            PdfSecurityHandler::makeFileId(id);
            return 12;
        } catch (const char*) {
        }
        // The document refuses to be encrypted, rather than being written in the clear.
        for (int32_t rev : {3, 4, 5}) {
            PdfEngine e;
            e.newDocument();
            try {
                e.setEncryption(rev, {'u'}, {'o'}, std::string("u"), std::string("o"));
                return 20 + rev;
            } catch (const char*) {
            }
            // The state is read before releaseObjects and reported after it, so the engine is
            // released in both cases. A handler still attached after the exception would mean the
            // refusal was only half done.
            const bool attached = e.getEncryption() != nullptr;
            e.releaseObjects();
            if (attached)
                return 30 + rev;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
}
