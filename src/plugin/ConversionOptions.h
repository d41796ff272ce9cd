// What a conversion is to be besides its pages: PDF/A with an ICC profile, and encryption with
// a method, passwords and permission levels. The script layer reads the "secure" and "pdfa"
// tables into it once (ScriptArgs.h); it is plain C++, so any caller can fill it.
#pragma once

#include <cstdint>
#include <string>

class OrvalisPdfEngine;

struct ConversionOptions {
    // The ICC profile of the output intent, a UTF-8 path; "" for no PDF/A.
    std::string profile;
    // "V2 (RC4 MD5)", "AESV2 (AES128 RC4 MD5)", "AESV3 (AES256 SHA256)" (any other text is
    // RC4); "" for no encryption.
    std::string method;
    std::string userPassword;
    std::string ownerPassword;
    // The levels and flags of OrvalisPdfEngine::setPermissions.
    int32_t printLevel = 0;
    int32_t changesLevel = 0;
    bool copy = false;
    bool accessibility = false;

    bool wantsPdfA() const { return !profile.empty(); }
    bool wantsEncryption() const { return !method.empty(); }

    // PDF/A (conformance, then the output intent), then permissions and encryption, on the
    // facade's open document. False when a step failed: the document must not be finished
    // as if it had what was asked for.
    bool apply(OrvalisPdfEngine& facade) const;
};
