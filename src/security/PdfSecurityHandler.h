// The document's security handler, as far as PDF values use it. The least that builds
// until the standard security handler is in place: no engine installs one yet.
#pragma once

#include <vector>

class PdfSecurityHandler {
public:
    // out = the encrypted form of the plain bytes of one string or stream, under the key
    // of the object being written.
    void encrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);
};
