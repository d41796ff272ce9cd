// What a value needs of the document while it writes itself: the encryption of the object
// being written, and where a stream's data goes. Values see the document only through this,
// as a writer hands it to them: the document appends stream data to the text it is given, and
// the streamed writer's frame of one object sends it to the file behind the text before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class PdfWriteContext {
public:
    virtual ~PdfWriteContext() = default;

    // Whether the strings and streams of the object being written are encrypted.
    virtual bool encryptsObjects() const = 0;
    // The encrypted form of the bytes of one string of that object.
    virtual std::string encryptString(const std::string& bytes) = 0;
    // The length of the encrypted form of n bytes of stream data.
    virtual uint64_t encryptedSize(uint64_t n) const = 0;
    // Puts the data of a stream being written behind the object's text in out, encrypted when
    // asked (and the object is encrypted), and returns how many bytes that made. Throws when
    // they are not the count that encryption predicts, on which the stream's /Length relies.
    virtual uint64_t appendStreamData(std::string& out, std::string_view data, bool encrypt) = 0;
};
