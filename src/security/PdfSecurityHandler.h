// The standard security handler of a document being written (RC4 128-bit, AES-128 and
// AES-256), and the file identifiers of every document (/ID), encrypted or not. It derives
// the file key and the password entries from the passwords and the permissions, gives every
// indirect object its key, encrypts strings and streams as the writer emits them, and builds
// the /Encrypt dictionary and the /ID array.
//
// Keys, salts, vectors and the random owner password come from the random generator, which
// is seeded from the system: a handler that cannot get random bytes does not initialise. A
// handler without keys (before its passwords are set) refuses to encrypt and to build
// /Encrypt, so nothing is written in the clear by mistake.
#pragma once

#include "util/ByteSink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Arc4Interface;
class Md5;
class ObjectRc4Cipher;
class PdfFrame;
class PdfLiteral;
class PdfObjCipher;
class PieceCipher;
class RandomGenerator;
class Sha256;

class PdfSecurityHandler {
public:
    using Bytes = std::vector<unsigned char>;

    // Restarts the identifier counter at the current time.
    PdfSecurityHandler();
    ~PdfSecurityHandler();
    PdfSecurityHandler(const PdfSecurityHandler&) = delete;
    PdfSecurityHandler& operator=(const PdfSecurityHandler&) = delete;

    // flags: the revision (3, 4 or 5) in the low three bits, 8 for metadata left in the
    // clear. True when the revision is known and its engines could be built.
    bool init(int32_t flags);
    int32_t getFlags() const { return flags; }
    bool getEncryptMetadata() const { return encryptMetadata; }

    // The prepared (SASLprep) form of a password text, for revision 5; throws the
    // preparation's message text.
    void preparePassword(const std::string& text, Bytes& out);
    void preparePasswordW(const std::u16string& text, Bytes& out);
    // Fixes the file identifier, the file key and the password entries. An empty owner
    // password is replaced by random bytes that nobody knows.
    void setPasswords(const Bytes& userPassword, const Bytes& ownerPassword, int32_t permissions);

    // Tells the handler the object whose strings and streams are encrypted next.
    void beginObject(int32_t number, int32_t generation);
    // out = the encrypted form of the plain bytes of one string or stream, under the key
    // of the object being written.
    void encrypt(const Bytes& in, Bytes& out);
    // The same for length bytes at data, which the stream writer hands over uncopied.
    void encrypt(const unsigned char* data, size_t length, Bytes& out);
    // The same for in[0 .. length), handed to the sink in bounded pieces: a long stream is
    // never held twice.
    void encryptTo(const unsigned char* in, size_t length, const ByteSink& sink);
    // The same bytes as encryptTo, made later by the returned piece, which any thread may run:
    // everything that must happen in order (the object's key, an AES vector drawn in its turn)
    // happens now. Null when the current cipher cannot hand its work over; encryptTo then
    // serves, as if this had not been called.
    std::unique_ptr<PieceCipher> preparePiece();
    // The length of the encrypted form of n plain bytes.
    int32_t encryptedLength(int32_t n) const;
    // The same without the 32-bit bound.
    uint64_t encryptedSize(uint64_t n) const;
    // The /Encrypt dictionary and the /ID array of the trailer; owned by the caller.
    std::unique_ptr<PdfFrame> buildEncryptDictionary();
    std::unique_ptr<PdfLiteral> getIdArray();
    // The cipher of the current object, or null.
    PdfObjCipher* getObjectCipher() const { return objectCipher.get(); }

    // The /ID array text: this identifier (its first 16 bytes) and a fresh one, each as
    // 32 lowercase hexadecimal digits in angle brackets.
    static std::unique_ptr<PdfLiteral> idArray(const std::vector<unsigned char>& identifier);
    // A fresh 16-byte identifier: MD5 of the time, a counter and 16 random bytes, so two
    // documents written in the same second differ.
    static void makeFileId(std::vector<unsigned char>& out);
    // The bytes as a PDF literal string, parentheses included.
    static std::string escapeLiteral(const Bytes& bytes);
    // Appends the byte's two lowercase hexadecimal digits to text; returns a copy.
    static std::string appendHexByte(std::string& text, unsigned char byte);
    static std::string bytesToString(const Bytes& bytes);

    // Steps of setPasswords (revisions 3 and 4: the padded passwords, /O, the file key and
    // /U; revision 5: the random file key, /U and /UE, /O and /OE, /Perms).
    Bytes padPassword(const Bytes& password) const;
    Bytes computeOwnerValue(const Bytes& userPad, const Bytes& ownerPad);
    void computeFileKey(const Bytes& id, const Bytes& userPad, const Bytes& O, int32_t P);
    void computeUserValue();
    void computeKeyAndUserValue(const Bytes& id, const Bytes& userPad, const Bytes& O, int32_t P);
    void generateR5FileKey();
    void computeR5UserValues(const Bytes& password);
    void computeR5OwnerValues(const Bytes& password);
    void computeR5Perms(int32_t P);

    // Set-ups from the values of an existing document whose /ID, /O, /U and /P are known
    // (revisions 3 and 4), and the older RC4 road.
    void setupByUserPassword(const Bytes& id, const Bytes& userPassword, const Bytes& O, int32_t P);
    void setupByOwnerPassword(const Bytes& id, const Bytes& ownerPassword, const Bytes& U,
                              const Bytes& O, int32_t P);
    void setupByPaddedOwnerPassword(const Bytes& id, const Bytes& ownerPad, const Bytes& U,
                                    const Bytes& O, int32_t P);
    // out := the user password that the owner password unlocks in /O.
    void recoverUserPassword(const Bytes& ownerPassword, Bytes& out);
    void setFileKey(const Bytes& key, int32_t bits);
    std::unique_ptr<ObjectRc4Cipher> newObjectRc4Cipher();
    void encryptWithObjectRc4Cipher(const Bytes& in, Bytes& out);

    // Replaces the source of the handler's random bytes (for tests that inject known
    // bytes); takes effect for the values computed afterwards.
    void replaceRandom(std::unique_ptr<RandomGenerator> source);

private:
    // Throws the message unless the file key has been fixed.
    void requireKeys(const char* message) const;
    // Checks that a piece may be encrypted, and gives RC4 a fresh key stream for it.
    void startPiece();
    void requireRc4Revision(const char* message) const;
    Bytes md5Of(const Bytes& a, const Bytes& b = {}, const Bytes& c = {});
    // key: key[0 .. length) XOR i for each of the twenty RC4 passes over data[0 .. length).
    void rc4Rounds(const Bytes& key, Bytes& data, size_t length);

    int32_t revision = 0;
    int32_t permissions = 0;
    Bytes documentId;
    Bytes objectKey;
    int32_t objectKeyLength = 0;
    Bytes fileKey;
    Bytes objectSuffix;
    std::unique_ptr<Arc4Interface> rc4;
    std::unique_ptr<Md5> md5;
    Bytes ownerValue;
    Bytes userValue;
    std::unique_ptr<RandomGenerator> random;
    std::unique_ptr<Sha256> sha256;
    std::unique_ptr<PdfObjCipher> objectCipher;
    Bytes userValidationSalt, userKeySalt, ownerValidationSalt, ownerKeySalt;
    Bytes userValueR5;
    Bytes userKeyValue;
    Bytes ownerValueR5;
    Bytes ownerKeyValue;
    Bytes permsValue;
    int32_t keyBits = 0;
    bool encryptMetadata = true;
    int32_t flags = 0;
    // The file key and the password entries are fixed.
    bool keyed = false;
};
