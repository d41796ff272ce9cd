// Password preparation of the AES-256 security handler: the SASLprep profile of
// stringprep (libidn), then at most 127 bytes of UTF-8.
#pragma once

#include <string>
#include <vector>

class VezuZoruPasswPrep {
public:
    // out := the prepared password; throws
    // "VezuZoruPasswPrep::SASLPrepare ::: SASLStringPrep can't prepare string" and leaves
    // out empty when the text cannot be prepared. Only the text before a first NUL counts.
    static void SASLPrepare(std::string password, std::vector<unsigned char>& out);
    // The same for wide text; a text that the bidirectional checks refuse is kept as it was.
    static void SASLPrepare(std::u16string password, std::vector<unsigned char>& out);
};
