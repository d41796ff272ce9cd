// Converts image files into one PDF through the document engine alone, without Lua: the main
// road of a conversion (page builders, image XObjects, streamed writer, encryption) in a
// process small enough to profile with callgrind, heaptrack or perf.
//   convert_driver [--aes256 | --rc4 | --aes128] [--repeat n] [--workers n] out.pdf image...
// --workers: threads for large encrypted streams (0: none; default: the engine's choice).
#include "pdf/document/PdfEngine.h"
#include "util/StringUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    int32_t revision = 0;
    long repeat = 1;
    long workers = -1;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--aes256") == 0)
            revision = 5;
        else if (std::strcmp(argv[i], "--aes128") == 0)
            revision = 4;
        else if (std::strcmp(argv[i], "--rc4") == 0)
            revision = 3;
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            workers = std::strtol(argv[++i], nullptr, 10);
        else
            break;
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: convert_driver [--aes256|--aes128|--rc4] [--repeat n] "
                             "[--workers n] out.pdf image...\n");
        return 2;
    }
    std::vector<std::u16string> sources;
    for (int k = i + 1; k < argc; ++k)
        sources.push_back(utf8ToWide(argv[k]));

    PdfEngine engine;
    if (workers >= 0)
        engine.setEncryptionWorkers(static_cast<int32_t>(workers));
    engine.newDocument();
    if (!engine.beginDocument(utf8ToWide(argv[i]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[i]);
        return 1;
    }
    if (revision != 0) {
        const std::string user = "user", owner = "owner";
        std::vector<unsigned char> u, o;
        if (revision != 5) {
            u.assign(user.begin(), user.end());
            o.assign(owner.begin(), owner.end());
        }
        engine.setEncryption(revision, u, o, user, owner);
    }
    int failed = 0;
    for (long r = 0; r < repeat; ++r) {
        for (const std::u16string& s : sources) {
            try {
                if (engine.addImagePage(s, 0, 0) != 1)
                    ++failed;
            } catch (const char* text) {
                std::fprintf(stderr, "%s: %s\n", wideToUtf8(s).c_str(), text);
                ++failed;
            }
        }
    }
    const bool ended = engine.endDocument();
    engine.releaseObjects();
    return ended && failed == 0 ? 0 : 1;
}
