// Encrypts an existing PDF file through the conversion facade, without Lua: the reader, the
// whole-document writer and the security handler in one small process, for the benchmark
// against qpdf and for profilers.
//   reencrypt_driver [--method NAME] [--user PW] [--owner PW] in.pdf
// NAME: rc4, aes128, aes256 (the default), or one of the facade's method texts. Prints the new
// file's path; on failure the message text, with a non-zero exit.
#include "plugin/OrvalisPdfEngine.h"
#include "util/StringUtil.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: reencrypt_driver [--method rc4|aes128|aes256|TEXT] [--user PW] "
                         "[--owner PW] in.pdf\n");
    return 2;
}

// The facade's method text for a short name, or the text itself when it is one.
const char* methodText(const char* name) {
    static const char* const texts[][2] = {{"rc4", "V2 (RC4 MD5)"},
                                           {"aes128", "AESV2 (AES128 RC4 MD5)"},
                                           {"aes256", "AESV3 (AES256 SHA256)"}};
    for (const auto& t : texts) {
        if (std::strcmp(name, t[0]) == 0 || std::strcmp(name, t[1]) == 0)
            return t[1];
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const char* method = methodText("aes256");
    std::string user, owner;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--method") == 0)
            method = methodText(argv[i + 1]);
        else if (std::strcmp(argv[i], "--user") == 0)
            user = argv[i + 1];
        else if (std::strcmp(argv[i], "--owner") == 0)
            owner = argv[i + 1];
        else
            return usage();
        if (method == nullptr)
            return usage();
    }
    if (i + 1 != argc || std::strncmp(argv[i], "--", 2) == 0)
        return usage();
    const std::u16string path = utf8ToWide(argv[i]);
    const std::u16string ownerText = utf8ToWide(owner), userText = utf8ToWide(user);
    if (path.empty() || (ownerText.empty() && !owner.empty()) ||
        (userText.empty() && !user.empty())) {
        std::fprintf(stderr, "reencrypt_driver: the arguments must be UTF-8\n");
        return 2;
    }
    OrvalisPdfEngine facade;
    if (facade.encryptExistingFile(path, method, ownerText, userText) != 0) {
        std::fprintf(stderr, "%s\n", facade.getLastFailure().c_str());
        return 1;
    }
    std::printf("%s\n", wideToUtf8(OrvalisPdfEngine::encryptedPathOf(path)).c_str());
    return 0;
}
