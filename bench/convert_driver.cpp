// Converts image files into one PDF the way ToPDF does, without Lua: the main road of a
// conversion (page builders, image XObjects, streamed writer, encryption) in a process small
// enough to profile with callgrind, heaptrack or perf.
//   convert_driver [--aes256 | --rc4 | --aes128] [--repeat n] [--workers n] [--page-workers n]
//                  out.pdf image...
// The passwords are "user" and "owner". --repeat: the images n times over. --workers: threads
// for large encrypted streams (0: none; default: the engine's choice). --page-workers: threads
// that make the pages' images (0: none; default: one less than the processors).
#include "plugin/ImageConversion.h"
#include "util/StringUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    ImageConversion conversion;
    long repeat = 1;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--aes256") == 0)
            conversion.options.method = "AESV3 (AES256 SHA256)";
        else if (std::strcmp(argv[i], "--aes128") == 0)
            conversion.options.method = "AESV2 (AES128 RC4 MD5)";
        else if (std::strcmp(argv[i], "--rc4") == 0)
            conversion.options.method = "V2 (RC4 MD5)";
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc)
            conversion.encryptionWorkers =
                static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--page-workers") == 0 && i + 1 < argc)
            conversion.pageWorkers = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
        else
            break;
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: convert_driver [--aes256|--aes128|--rc4] [--repeat n] "
                             "[--workers n] [--page-workers n] out.pdf image...\n");
        return 2;
    }
    conversion.options.userPassword = "user";
    conversion.options.ownerPassword = "owner";
    conversion.destination = utf8ToWide(argv[i]);
    for (long r = 0; r < repeat; ++r)
        for (int k = i + 1; k < argc; ++k)
            conversion.sources.push_back(utf8ToWide(argv[k]));
    if (!convertImages(conversion, [](int32_t) { return true; })) {
        std::fprintf(stderr, "%s: the conversion failed (a page or the file)\n", argv[i]);
        return 1;
    }
    return 0;
}
