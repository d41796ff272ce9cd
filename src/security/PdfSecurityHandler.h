// The standard security handler of a document being written, as far as the document and
// its writer use it, and the file identifiers of every document (/ID), encrypted or not.
// The encrypting part is the least that builds until the handler is in place: init
// accepts no revision, so no document is ever written as if it were encrypted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PdfFrame;
class PdfLiteral;

class PdfSecurityHandler {
public:
    // Restarts the identifier counter at the current time.
    PdfSecurityHandler();
    ~PdfSecurityHandler();
    PdfSecurityHandler(const PdfSecurityHandler&) = delete;
    PdfSecurityHandler& operator=(const PdfSecurityHandler&) = delete;

    // flags: the revision in the low three bits, 8 for metadata left in the clear. True
    // when the revision can be used.
    bool init(int32_t flags);
    int32_t getFlags() const { return flags; }
    bool getEncryptMetadata() const { return (flags & 8) == 0; }

    // The prepared (SASLprep) form of a password text, for revision 5.
    void preparePassword(const std::string& text, std::vector<unsigned char>& out);
    void preparePasswordW(const std::u16string& text, std::vector<unsigned char>& out);
    void setPasswords(const std::vector<unsigned char>& userPassword,
                      const std::vector<unsigned char>& ownerPassword, int32_t permissions);

    // Tells the handler the object whose strings and streams are encrypted next.
    void beginObject(int32_t number, int32_t generation);
    // out = the encrypted form of the plain bytes of one string or stream, under the key
    // of the object being written.
    void encrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);
    // The /Encrypt dictionary and the /ID array of the trailer; owned by the caller.
    std::unique_ptr<PdfFrame> buildEncryptDictionary();
    std::unique_ptr<PdfLiteral> getIdArray();

    // The /ID array text: this identifier (its first 16 bytes) and a fresh one, each as
    // 32 lowercase hexadecimal digits in angle brackets.
    static std::unique_ptr<PdfLiteral> idArray(const std::vector<unsigned char>& identifier);
    // A fresh 16-byte identifier: MD5 of the time, a counter and 16 random bytes, so two
    // documents written in the same second differ.
    static void makeFileId(std::vector<unsigned char>& out);
    // Appends the byte's two lowercase hexadecimal digits to text; returns a copy.
    static std::string appendHexByte(std::string& text, unsigned char byte);

private:
    int32_t flags = 0;
    std::vector<unsigned char> documentId;
};
