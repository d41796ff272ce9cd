// Relies on the object ciphers for the per-string vectors and on the random generator for
// everything else that must not be guessed. The identifier counter is process-wide state:
// handlers are built and used on one thread at a time.
#include "security/PdfSecurityHandler.h"

#include "crypto/RC4.h"
#include "crypto/RC4Microsoft.h"
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfLiteral.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStr.h"
#include "platform/SecureWipe.h"
#include "security/AesCipher.h"
#include "security/AesModeCipher.h"
#include "security/Md5.h"
#include "security/ObjectRc4Cipher.h"
#include "security/PdfObjCipher.h"
#include "security/PieceCipher.h"
#include "security/RandomGenerator.h"
#include "security/Sha256.h"
#include "security/VezuZoruPasswPrep.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>

namespace {

using Bytes = PdfSecurityHandler::Bytes;

// The padding string of the password algorithms.
const unsigned char passwordPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// Appended to the object-key input for AES ("sAlT").
const Bytes aesSaltSuffix = {0x73, 0x41, 0x6C, 0x54};
// Appended to the file-key input when the metadata stays in the clear.
const Bytes metadataSuffix = {0xFF, 0xFF, 0xFF, 0xFF};

// The bits that the standard requires set (7, 8, 13-32) and those it requires clear (1, 2).
constexpr uint32_t permissionsSet = 0xFFFFF0C0u;
constexpr uint32_t permissionsClear = 3u;

// Only the first 127 bytes of a revision 5 password count.
constexpr size_t maxR5PasswordBytes = 127;

// Counts the identifiers made; every handler restarts it at the current time.
uint32_t fileIdCounter = 0;

uint32_t currentSeconds() {
    // The low 32 bits of the time.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
}

// Writes the 32 bits as a signed decimal, so 0xFFFFFFFF comes out as "-1". The longest result,
// "-2147483648", has 11 characters and fits the buffer.
void appendSigned(std::string& out, uint32_t bits) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<int32_t>(bits));
    out.append(buf, res.ptr);
}

// Overwrites before clearing, because clear() alone only sets the size to zero and leaves the key
// or password bytes in memory.
void wipe(Bytes& b) {
    secureWipe(b.data(), b.size());
    b.clear();
}

// Reserving the full size first means the vector never grows while it is filled, so no abandoned
// smaller buffer is left holding part of a password.
Bytes join(const Bytes& a, const Bytes& b, const Bytes& c = {}) {
    Bytes out;
    out.reserve(a.size() + b.size() + c.size());
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    out.insert(out.end(), c.begin(), c.end());
    return out;
}

// Works on unsigned bits and converts back. For example, P = 4 becomes 0xFFFFF0C4, which is -3900;
// the high bits are forced on, so the result is always negative.
int32_t maskPermissions(int32_t P) {
    return static_cast<int32_t>((static_cast<uint32_t>(P) | permissionsSet) & ~permissionsClear);
}

// The lowest byte comes first whatever the byte order of the machine: -3904 (0xFFFFF0C0) gives C0
// F0 FF FF. Both the file key digest and the /Perms block take the permissions in this form.
Bytes littleEndian32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

std::unique_ptr<PdfLiteral> literalOf(const Bytes& bytes) {
    return std::make_unique<PdfLiteral>(PdfSecurityHandler::escapeLiteral(bytes));
}

std::unique_ptr<PdfIdentifier> nameOf(const PdfIdentifier& name) {
    return std::make_unique<PdfIdentifier>(name);
}

std::unique_ptr<PdfNumber> numberOf(int32_t value) {
    return std::make_unique<PdfNumber>(value);
}

} // namespace

// The revision stays 0 until init succeeds, and setPasswords refuses to run before that. The
// zero-filled vectors only give the values their sizes until they are computed.
PdfSecurityHandler::PdfSecurityHandler() : objectSuffix(5, 0), ownerValue(32, 0), userValue(32, 0) {
    fileIdCounter = currentSeconds();
}

PdfSecurityHandler::~PdfSecurityHandler() {
    for (Bytes* b : {&fileKey, &objectKey, &userKeyValue, &ownerKeyValue})
        wipe(*b);
}

// Splits the flags and builds the engines for one revision. With f = 12, the low three bits give
// revision 4 and bit 8 leaves the metadata in the clear. A revision outside 3 to 5 builds nothing
// and returns false.
bool PdfSecurityHandler::init(int32_t f) {
    flags = f;
    encryptMetadata = (f & 8) == 0;
    const int32_t rev = f & 7;
    try {
        if (rev == 3 || rev == 4) {
            keyBits = 128;
            revision = rev;
            md5 = std::make_unique<Md5>();
            try {
                rc4 = std::make_unique<RC4Microsoft>();
            } catch (...) {
                rc4 = std::make_unique<RC4>();
            }
            // The random owner password of a document that names none.
            random = std::make_unique<RandomGenerator>();
            // The trial cipher is destroyed at once. It is built only so that an AES engine that
            // cannot be constructed makes init return false here, rather than failing in the
            // middle of writing a document.
            if (rev == 4)
                AesCipher trial(Bytes(16, 0));
            return true;
        }
        if (rev == 5) {
            keyBits = 256;
            revision = rev;
            md5 = std::make_unique<Md5>();
            sha256 = std::make_unique<Sha256>();
            random = std::make_unique<RandomGenerator>();
            AesModeCipher trial(Bytes(32, 0), AesModeCipher::cbc, false, false);
            return true;
        }
    } catch (const char*) {
        // Going back to revision 0 makes setPasswords throw after a failed init, even if some of
        // the engines were already built.
        revision = 0;
        return false;
    }
    return false;
}

// setPasswords uses its bytes as they come and does not call this, so a caller with password text
// has to prepare it first and pass on the result.
void PdfSecurityHandler::preparePassword(const std::string& text, Bytes& out) {
    VezuZoruPasswPrep::SASLPrepare(text, out);
}

void PdfSecurityHandler::preparePasswordW(const std::u16string& text, Bytes& out) {
    VezuZoruPasswPrep::SASLPrepare(text, out);
}

// The order of the steps matters. The file identifier comes first because the file key of
// revisions 3 and 4 is hashed from it. The permissions are masked once, so that the value hashed
// or encrypted is the same one that buildEncryptDictionary writes as /P.
void PdfSecurityHandler::setPasswords(const Bytes& user, const Bytes& owner, int32_t P) {
    if (revision < 3 || revision > 5)
        throw "PdfSecurityHandler::setPasswords ::: the handler is not initialised";
    // Cleared first and set again only at the end, so an exception on the way leaves a handler
    // that refuses to encrypt instead of one with half-changed keys. Dropping the cipher matters
    // for revision 5, where beginObject would otherwise keep using one built with the old file
    // key.
    keyed = false;
    objectCipher.reset();
    makeFileId(documentId);
    Bytes ownerPassword = owner;
    P = maskPermissions(P);
    if (revision == 5) {
        // Without a password of its own the owner entries must not open the document: they
        // get random bytes, as for the older revisions.
        if (ownerPassword.empty())
            random->getBytes(32, ownerPassword);
        Bytes userPassword = user;
        if (userPassword.size() > maxR5PasswordBytes)
            userPassword.resize(maxR5PasswordBytes);
        if (ownerPassword.size() > maxR5PasswordBytes)
            ownerPassword.resize(maxR5PasswordBytes);
        // The file key must exist before the other three steps, which all encrypt it or encrypt
        // with it. The owner values also hash the finished 48-byte user value, so they come after
        // the user values.
        generateR5FileKey();
        computeR5UserValues(userPassword);
        computeR5OwnerValues(ownerPassword);
        computeR5Perms(P);
        wipe(userPassword);
    } else {
        if (ownerPassword.empty())
            random->getBytes(16, ownerPassword);
        Bytes userPad = padPassword(user), ownerPad = padPassword(ownerPassword);
        // The owner value is computed first because it is part of the digest that yields the file
        // key.
        ownerValue = computeOwnerValue(userPad, ownerPad);
        computeKeyAndUserValue(documentId, userPad, ownerValue, P);
        wipe(userPad);
        wipe(ownerPad);
    }
    wipe(ownerPassword);
    keyed = true;
}

// Always yields 32 bytes. "abc" becomes its 3 bytes and the first 29 of the padding, an empty
// password becomes the whole padding, and a 40-byte password is cut to 32 with no padding added.
Bytes PdfSecurityHandler::padPassword(const Bytes& password) const {
    const size_t n = std::min<size_t>(password.size(), 32);
    Bytes out(password.begin(), password.begin() + static_cast<std::ptrdiff_t>(n));
    out.insert(out.end(), passwordPadding, passwordPadding + (32 - n));
    return out;
}

// Hashes the parts as one message; an omitted part is empty and adds nothing. The digest loops
// call this again and again on the shared engine, so they depend on final() leaving it ready for a
// new message.
Bytes PdfSecurityHandler::md5Of(const Bytes& a, const Bytes& b, const Bytes& c) {
    md5->update(a);
    md5->update(b);
    md5->update(c);
    Bytes out;
    md5->final(out);
    return out;
}

// Pass 0 uses the key unchanged; in pass 3 a key byte 0x41 becomes 0x42. Setting the key anew
// restarts the key stream for each pass. Since every pass only XORs a stream that depends on the
// key alone, running all twenty again restores the data, which the owner password methods rely on.
void PdfSecurityHandler::rc4Rounds(const Bytes& key, Bytes& data, size_t length) {
    Bytes k(key.begin(), key.end());
    for (unsigned char i = 0; i < 20; ++i) {
        for (size_t j = 0; j < k.size(); ++j)
            k[j] = static_cast<unsigned char>(key[j] ^ i);
        rc4->setKey(k, 0, k.size());
        rc4->crypt(data, 0, length);
    }
    wipe(k);
}

// The RC4 key is the padded owner password hashed 51 times in all, and it encrypts the padded user
// password. Given an /O value in place of the user password, the same call decrypts it.
Bytes PdfSecurityHandler::computeOwnerValue(const Bytes& userPad, const Bytes& ownerPad) {
    requireRc4Revision("PdfSecurityHandler::computeOwnerValue ::: only revisions 3 and 4");
    const size_t n = static_cast<size_t>(keyBits / 8);
    Bytes d = md5Of(ownerPad);
    for (int i = 0; i < 50; ++i) {
        d.resize(n);
        d = md5Of(d);
    }
    d.resize(n);
    Bytes out = userPad;
    // A value taken from an existing document may have another length; this brings it to exactly
    // 32 bytes.
    out.resize(32, 0);
    rc4Rounds(d, out, out.size());
    wipe(d);
    return out;
}

// The digest takes the password, /O, permissions, identifier and metadata mark in this fixed
// order; a reader repeats it from the dictionary and the /ID, so any change here yields another
// key and an unreadable document. The values are also stored, so that the dictionary and the /ID
// array carry what was hashed.
void PdfSecurityHandler::computeFileKey(const Bytes& id, const Bytes& userPad, const Bytes& O,
                                        int32_t P) {
    requireRc4Revision("PdfSecurityHandler::computeFileKey ::: only revisions 3 and 4");
    // setPasswords passes these very members, which makes the two vector assignments
    // self-assignments; they leave the contents intact.
    documentId = id;
    ownerValue = O;
    permissions = P;
    const size_t n = static_cast<size_t>(keyBits / 8);
    md5->update(userPad);
    md5->update(O);
    md5->update(littleEndian32(P));
    md5->update(id);
    if (!encryptMetadata)
        md5->update(metadataSuffix);
    Bytes digest;
    md5->final(digest);
    for (int i = 0; i < 50; ++i) {
        digest.resize(n);
        digest = md5Of(digest);
    }
    digest.resize(n);
    // The old key is wiped before the swap; otherwise its bytes would move into the local vector
    // and be freed unwiped.
    wipe(fileKey);
    fileKey.swap(digest);
}

// Needs the file key and the identifier that computeFileKey has just stored. The 16-byte digest
// fills the first half of the value and only that half is encrypted; the second half stays zero.
void PdfSecurityHandler::computeUserValue() {
    requireRc4Revision("PdfSecurityHandler::computeUserValue ::: only revisions 3 and 4");
    Bytes d = md5Of(Bytes(passwordPadding, passwordPadding + 32), documentId);
    userValue.assign(32, 0);
    std::copy(d.begin(), d.end(), userValue.begin());
    rc4Rounds(fileKey, userValue, 16);
}

void PdfSecurityHandler::computeKeyAndUserValue(const Bytes& id, const Bytes& userPad,
                                                const Bytes& O, int32_t P) {
    computeFileKey(id, userPad, O, P);
    computeUserValue();
}

void PdfSecurityHandler::generateR5FileKey() {
    Bytes key;
    random->getBytes(32, key);
    wipe(fileKey);
    fileKey.swap(key);
}

// Builds two things from separate salts. One hash lets a reader check the password; the other is
// the AES key that wraps the file key. The salts differ so that the stored check hash does not
// reveal the wrapping key.
void PdfSecurityHandler::computeR5UserValues(const Bytes& password) {
    if (revision != 5 || fileKey.size() != 32)
        throw "PdfSecurityHandler::computeR5UserValues ::: no revision 5 file key";
    random->getBytes(8, userValidationSalt);
    Bytes hash;
    sha256->hash(join(password, userValidationSalt), hash);
    // The layout is 32 bytes of hash, 8 of validation salt and 8 of key salt, 48 in all. A reader
    // finds the salts by position, and computeR5OwnerValues checks for this length.
    userValueR5 = join(hash, userValidationSalt);
    random->getBytes(8, userKeySalt);
    userValueR5.insert(userValueR5.end(), userKeySalt.begin(), userKeySalt.end());
    Bytes input = join(password, userKeySalt);
    sha256->hash(input, hash);
    wipe(input);
    AesModeCipher wrap(hash, AesModeCipher::cbc, false, false);
    wipe(hash);
    wrap.encrypt(fileKey, 0, fileKey.size(), userKeyValue);
}

// Works like the user values, but both hashes also take in the whole 48-byte user value. Computing
// the user values again therefore makes the owner values stale, and they must be recomputed too.
void PdfSecurityHandler::computeR5OwnerValues(const Bytes& password) {
    if (revision != 5 || fileKey.size() != 32 || userValueR5.size() != 48)
        throw "PdfSecurityHandler::computeR5OwnerValues ::: no revision 5 user values";
    random->getBytes(8, ownerValidationSalt);
    random->getBytes(8, ownerKeySalt);
    Bytes hash;
    sha256->hash(join(password, ownerValidationSalt, userValueR5), hash);
    ownerValueR5 = join(hash, ownerValidationSalt, ownerKeySalt);
    Bytes input = join(password, ownerKeySalt, userValueR5);
    sha256->hash(input, hash);
    wipe(input);
    AesModeCipher wrap(hash, AesModeCipher::cbc, false, false);
    wipe(hash);
    wrap.encrypt(fileKey, 0, fileKey.size(), ownerKeyValue);
}

void PdfSecurityHandler::computeR5Perms(int32_t P) {
    if (revision != 5 || fileKey.size() != 32)
        throw "PdfSecurityHandler::computeR5Perms ::: no revision 5 file key";
    permissions = P;
    // The block is 4 bytes of permissions, 4 of 0xFF, the metadata letter, the 3 fixed letters and
    // 4 random bytes: exactly the 16 bytes of one AES block.
    Bytes block = littleEndian32(P);
    block.insert(block.end(), 4, 0xFF);
    block.push_back(encryptMetadata ? 'T' : 'F');
    // The three fixed letters that readers check after decrypting the block.
    block.push_back('a');
    block.push_back('d');
    block.push_back('b');
    Bytes tail;
    random->getBytes(4, tail);
    block.insert(block.end(), tail.begin(), tail.end());
    AesModeCipher ecb(fileKey, AesModeCipher::ecb, false, false);
    ecb.encrypt(block, 0, block.size(), permsValue);
}

void PdfSecurityHandler::requireKeys(const char* message) const {
    if (!keyed || fileKey.empty())
        throw message;
}

// Also checks the engines, since revision 5 builds no RC4 engine and a handler before init has
// neither of them.
void PdfSecurityHandler::requireRc4Revision(const char* message) const {
    if ((revision != 3 && revision != 4) || !md5 || !rc4)
        throw message;
}

// Must be called before the strings and streams of each object. In revisions 3 and 4 the key
// depends on the object, so skipping the call would encrypt under the previous object's key.
void PdfSecurityHandler::beginObject(int32_t number, int32_t generation) {
    requireKeys("PdfSecurityHandler::beginObject ::: the handler has no keys");
    if (revision == 5) {
        // Every object of revision 5 uses the file key itself, so one cipher serves them all and
        // is built only once after setPasswords.
        objectKey = fileKey;
        objectKeyLength = 32;
        if (!objectCipher)
            objectCipher = std::make_unique<PdfObjCipher>(objectKey, 0, 32, 5);
        return;
    }
    const auto num = static_cast<uint32_t>(number);
    const auto gen = static_cast<uint32_t>(generation);
    // Takes the low three bytes of the number and the low two of the generation, lowest first:
    // object 258, generation 0, gives 02 01 00 00 00.
    objectSuffix = {static_cast<unsigned char>(num), static_cast<unsigned char>(num >> 8),
                    static_cast<unsigned char>(num >> 16), static_cast<unsigned char>(gen),
                    static_cast<unsigned char>(gen >> 8)};
    wipe(objectKey);
    objectKey = md5Of(fileKey, objectSuffix, revision == 4 ? aesSaltSuffix : Bytes());
    // Five bytes longer than the file key, but never more than the 16 bytes of an MD5 digest: a
    // 16-byte file key gives 16, a 5-byte one gives 10.
    objectKeyLength = static_cast<int32_t>(std::min<size_t>(fileKey.size() + 5, 16));
    // Dropped before the new one is built, so that if the constructor throws, startPiece finds no
    // cipher and refuses, instead of going on with the previous object's key.
    objectCipher.reset();
    objectCipher = std::make_unique<PdfObjCipher>(objectKey, 0, objectKeyLength, revision);
}

// Revisions 4 and 5 keep their cipher from piece to piece, because each encryption begins with a
// fresh vector.
void PdfSecurityHandler::startPiece() {
    requireKeys("PdfSecurityHandler::encrypt ::: the handler has no keys");
    if (!objectCipher)
        throw "PdfSecurityHandler::encrypt ::: no object begun";
    // Every RC4 string and stream starts a new key stream under its object's key.
    if (revision == 3) {
        objectCipher.reset();
        objectCipher = std::make_unique<PdfObjCipher>(objectKey, 0, objectKeyLength, 3);
    }
}

void PdfSecurityHandler::encrypt(const Bytes& in, Bytes& out) {
    encrypt(in.data(), in.size(), out);
}

void PdfSecurityHandler::encrypt(const unsigned char* data, size_t length, Bytes& out) {
    startPiece();
    objectCipher->encrypt(out, data, length);
    objectCipher->finish();
}

void PdfSecurityHandler::encryptTo(const unsigned char* in, size_t length, const ByteSink& sink) {
    startPiece();
    objectCipher->encryptTo(in, length, sink);
    objectCipher->finish();
}

std::unique_ptr<PieceCipher> PdfSecurityHandler::preparePiece() {
    startPiece();
    std::unique_ptr<PieceCipher> piece = objectCipher->preparePiece();
    // When there is no piece, the cipher is left unfinished: the caller turns to encryptTo, which
    // starts and finishes the piece itself.
    if (piece != nullptr)
        objectCipher->finish();
    return piece;
}

// A negative n counts as 0 for AES and is returned unchanged for RC4. Sizes beyond the 32-bit
// range are held at its maximum; encryptedSize gives the true figure. Calling it first also
// applies the key check to RC4.
int32_t PdfSecurityHandler::encryptedLength(int32_t n) const {
    const uint64_t size = encryptedSize(static_cast<uint64_t>(std::max(n, 0)));
    if (revision != 4 && revision != 5)
        return n;
    return static_cast<int32_t>(std::min<uint64_t>(size, std::numeric_limits<int32_t>::max()));
}

uint64_t PdfSecurityHandler::encryptedSize(uint64_t n) const {
    requireKeys("PdfSecurityHandler::encryptedLength ::: the handler has no keys");
    if (revision != 4 && revision != 5)
        return n;
    // The vector, then n rounded up past the next multiple of 16.
    return (n & ~uint64_t{15}) + 32;
}

std::unique_ptr<PdfFrame> PdfSecurityHandler::buildEncryptDictionary() {
    requireKeys("PdfSecurityHandler::buildEncryptDictionary ::: the handler has no keys");
    // Revision 3 with the metadata in the clear needs the crypt filters of the revision 4
    // form (with RC4), which readers of such a dictionary expect.
    const bool filters = revision != 3 || !encryptMetadata;
    auto dict = std::make_unique<PdfFrame>();
    dict->set(PdfNames::Filter, nameOf(PdfNames::Standard));
    if (revision == 5) {
        dict->set(PdfNames::O, literalOf(ownerValueR5));
        dict->set(PdfNames::OE, literalOf(ownerKeyValue));
        dict->set(PdfNames::U, literalOf(userValueR5));
        dict->set(PdfNames::UE, literalOf(userKeyValue));
        dict->set(PdfNames::P, numberOf(permissions));
        dict->set(PdfNames::Perms, literalOf(permsValue));
        dict->set(PdfNames::R, numberOf(5));
    } else {
        dict->set(PdfNames::O, literalOf(ownerValue));
        dict->set(PdfNames::U, literalOf(userValue));
        dict->set(PdfNames::P, numberOf(permissions));
        dict->set(PdfNames::R, numberOf(filters ? 4 : 3));
    }
    if (!encryptMetadata)
        dict->set(PdfNames::EncryptMetadata, std::make_unique<PdfBool>(PdfNames::sharedFalse));
    // V and R must agree with the filters. Plain revision 3 gives V 2, R 3 and no filters;
    // revision 3 with clear metadata gives V 4, R 4 and the V2 method; revision 4 gives V 4, R 4
    // and AESV2; revision 5 gives V 5, R 5 and AESV3.
    dict->set(PdfNames::V, numberOf(revision == 5 ? 5 : filters ? 4 : 2));
    dict->set(PdfNames::Length, numberOf(keyBits));
    if (filters) {
        auto stdCf = std::make_unique<PdfFrame>();
        // Counted in bytes here (16 or 32), while the entry of the same name in the outer
        // dictionary is in bits (128 or 256).
        stdCf->set(PdfNames::Length, numberOf(keyBits / 8));
        stdCf->set(PdfNames::AuthEvent, nameOf(PdfNames::DocOpen));
        stdCf->set(PdfNames::CFM, nameOf(revision == 5   ? PdfNames::AESV3
                                         : revision == 4 ? PdfNames::AESV2
                                                         : PdfNames::V2));
        auto cf = std::make_unique<PdfFrame>();
        cf->set(PdfNames::StdCF, std::move(stdCf));
        dict->set(PdfNames::CF, std::move(cf));
        dict->set(PdfNames::StrF, nameOf(PdfNames::StdCF));
        dict->set(PdfNames::StmF, nameOf(PdfNames::StdCF));
    }
    return dict;
}

// The first half is the identifier hashed into the file key of revisions 3 and 4, so a reader
// needs it to open the document. The second half is made anew on each call, so two calls give
// different arrays. Before an identifier is set, idArray throws.
std::unique_ptr<PdfLiteral> PdfSecurityHandler::getIdArray() {
    return idArray(documentId);
}

// Hashes a text such as "1000+0+1001" (time, fixed middle, counter) followed by the random bytes.
// It is static and uses its own generator, so replaceRandom has no effect on identifiers.
void PdfSecurityHandler::makeFileId(std::vector<unsigned char>& out) {
    std::string text;
    appendSigned(text, currentSeconds());
    text += "+0+";
    appendSigned(text, fileIdCounter++);
    // The random part, through the generator like every other protecting byte; a system
    // without randomness gives no identifier.
    Bytes random;
    try {
        RandomGenerator().getBytes(16, random);
    } catch (const char*) {
        throw "PdfSecurityHandler::makeFileId ::: no random bytes";
    }
    Md5 md5;
    md5.update(Bytes(text.begin(), text.end()));
    md5.update(random);
    md5.final(out);
}

std::unique_ptr<PdfLiteral> PdfSecurityHandler::idArray(const std::vector<unsigned char>& id) {
    // A longer identifier is accepted, but only its first 16 bytes are written.
    if (id.size() < 16)
        throw "PdfSecurityHandler::idArray ::: file identifier must have 16 bytes";
    std::vector<unsigned char> second;
    makeFileId(second);
    std::string text = "[<";
    for (size_t i = 0; i < 16; ++i)
        appendHexByte(text, id[i]);
    text += "><";
    for (unsigned char b : second)
        appendHexByte(text, b);
    text += ">]";
    return std::make_unique<PdfLiteral>(text);
}

std::string PdfSecurityHandler::escapeLiteral(const Bytes& bytes) {
    return PdfStr::escapeLiteral(bytesToString(bytes));
}

std::string PdfSecurityHandler::appendHexByte(std::string& text, unsigned char byte) {
    PdfStr::appendHex(text, byte);
    return text;
}

std::string PdfSecurityHandler::bytesToString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// P is hashed exactly as given, without the masking of setPasswords, because the key comes out
// right only with the document's own value. The metadata flag passed to init must match the
// document as well.
void PdfSecurityHandler::setupByUserPassword(const Bytes& id, const Bytes& userPassword,
                                             const Bytes& O, int32_t P) {
    keyed = false;
    Bytes userPad = padPassword(userPassword);
    computeKeyAndUserValue(id, userPad, O, P);
    wipe(userPad);
    keyed = true;
}

void PdfSecurityHandler::setupByOwnerPassword(const Bytes& id, const Bytes& ownerPassword,
                                              const Bytes& U, const Bytes& O, int32_t P) {
    Bytes ownerPad = padPassword(ownerPassword);
    setupByPaddedOwnerPassword(id, ownerPad, U, O, P);
    wipe(ownerPad);
}

// The /U argument takes no part; computeKeyAndUserValue works out the user value from the
// recovered password. That password is already padded, so it goes straight into the key
// computation.
void PdfSecurityHandler::setupByPaddedOwnerPassword(const Bytes& id, const Bytes& ownerPad,
                                                    const Bytes&, const Bytes& O, int32_t P) {
    keyed = false;
    // The twenty passes XOR key streams into O; applying them again gives the padded user
    // password back.
    Bytes userPad = computeOwnerValue(O, ownerPad);
    computeKeyAndUserValue(id, userPad, O, P);
    wipe(userPad);
    keyed = true;
}

// Reads the stored owner value, so setPasswords or one of the set-ups must have run before. The
// keys are left untouched.
void PdfSecurityHandler::recoverUserPassword(const Bytes& ownerPassword, Bytes& out) {
    Bytes ownerPad = padPassword(ownerPassword);
    Bytes userPad = computeOwnerValue(ownerValue, ownerPad);
    wipe(ownerPad);
    size_t length = 32;
    // Looks for the first position from which the rest equals the start of the padding. For "abc"
    // the 29 bytes from position 3 match, so the length is 3; a match at 0 means an empty
    // password, and no match means all 32 bytes belong to it.
    for (size_t i = 0; i < 32; ++i) {
        if (std::equal(userPad.begin() + static_cast<std::ptrdiff_t>(i), userPad.end(),
                       passwordPadding)) {
            length = i;
            break;
        }
    }
    out.assign(userPad.begin(), userPad.begin() + static_cast<std::ptrdiff_t>(length));
    wipe(userPad);
}

// Replaces the file key alone, without computing any password entries. 40 bits take the first 5
// bytes of key; a zero or negative count, or fewer than 8 bits, throws.
void PdfSecurityHandler::setFileKey(const Bytes& key, int32_t bits) {
    const size_t n = bits > 0 ? static_cast<size_t>(bits / 8) : 0;
    if (n == 0 || n > key.size())
        throw "PdfSecurityHandler::setFileKey ::: key shorter than its length";
    wipe(fileKey);
    fileKey.assign(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(n));
    keyed = true;
}

// The length is 0 until beginObject has derived an object key, so calling this earlier throws.
std::unique_ptr<ObjectRc4Cipher> PdfSecurityHandler::newObjectRc4Cipher() {
    if (objectKeyLength <= 0 || objectKey.size() < static_cast<size_t>(objectKeyLength))
        throw "PdfSecurityHandler::newObjectRc4Cipher ::: no object begun";
    return std::make_unique<ObjectRc4Cipher>(objectKey, 0, static_cast<size_t>(objectKeyLength),
                                             revision);
}

void PdfSecurityHandler::encryptWithObjectRc4Cipher(const Bytes& in, Bytes& out) {
    std::unique_ptr<ObjectRc4Cipher> cipher = newObjectRc4Cipher();
    Bytes body, tail;
    cipher->process(in, 0, in.size(), body);
    cipher->finish(tail);
    body.insert(body.end(), tail.begin(), tail.end());
    // The output is replaced only at the end, so in and out may be the same vector, and an
    // exception leaves out as it was.
    out.swap(body);
}

// Call it after init, which installs a new generator of its own and would discard this one. A null
// source would make the next random draw in the handler dereference a null pointer.
void PdfSecurityHandler::replaceRandom(std::unique_ptr<RandomGenerator> source) {
    random = std::move(source);
}
