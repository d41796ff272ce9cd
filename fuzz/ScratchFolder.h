// A folder of a fuzz target's own for the files its inputs make, created from a mkdtemp
// pattern when the target starts and removed with everything in it when it ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline std::string makeScratchFolder(std::string pattern) {
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    static std::string folder;
    folder = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return folder;
}
