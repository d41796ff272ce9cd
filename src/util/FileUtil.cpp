/*
 * Reads whole files into a malloc buffer, a string or a block, with RegularFile::readAll doing the
 * reading for all of them. What differs is how a failure shows: the readFileBytes family prints to
 * stderr and returns 1, the readFileString pair throws std::length_error, and readTextFile returns
 * an empty string. Wide paths are turned into UTF-8 first.
 */
#include "util/FileUtil.h"

#include "platform/RegularFile.h"
#include "util/StringUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

template <typename Bytes>
bool readReported(const std::string& utf8Path, const std::string& shownPath, Bytes& data) {
    RegularFile::Stage stage;
    int error;
    if (!RegularFile::readAll(utf8Path, data, stage, error)) {
        std::fprintf(stderr, "bad : %s() fails, desired file %s, errno - %d",
                     stage == RegularFile::Read ? "read" : "open", shownPath.c_str(), error);
        return false;
    }
    return true;
}

// The buffer comes from malloc and passes to the caller, who has to free it. On failure neither
// buffer nor size is touched.
int readBytes(const std::string& utf8Path, const std::string& shownPath, char** buffer,
              size_t* size) {
    std::string data;
    if (!readReported(utf8Path, shownPath, data))
        return 1;
    char* out = static_cast<char*>(std::malloc(data.size()));
    // malloc(0) may return null, so for an empty file null is no failure.
    if (out == nullptr && !data.empty()) {
        std::fprintf(stderr, "bad : malloc() fails, desired file %s, errno - %d", shownPath.c_str(),
                     ENOMEM);
        return 1;
    }
    if (!data.empty())
        std::memcpy(out, data.data(), data.size());
    // A caller may pass null to learn only the size; the copy then has no owner and is freed here.
    if (buffer != nullptr)
        *buffer = out;
    else
        std::free(out);
    if (size != nullptr)
        *size = data.size();
    return 0;
}

std::string readString(const std::string& utf8Path) {
    std::string data;
    RegularFile::Stage stage;
    int error;
    if (!RegularFile::readAll(utf8Path, data, stage, error))
        throw std::length_error(stage == RegularFile::Read ? "readFileString ::: read error"
                                                           : "readFileString ::: cannot open file");
    return data;
}

} // namespace

int readFileBytes(const char* path, char** buffer, size_t* size) {
    std::string p = path != nullptr ? path : "";
    return readBytes(p, p, buffer, size);
}

int readFileBytes(const char* path, std::string& out) {
    std::string p = path != nullptr ? path : "";
    return readReported(p, p, out) ? 0 : 1;
}

int readFileBytes(const char* path, ByteBlock& out) {
    std::string p = path != nullptr ? path : "";
    return readReported(p, p, out) ? 0 : 1;
}

int readFileBytesW(const char16_t* path, char** buffer, size_t* size) {
    std::string p = path != nullptr ? wideToUtf8(path) : std::string();
    return readBytes(p, p, buffer, size);
}

std::string readFileString(const std::string& path) {
    return readString(path);
}

std::string readFileStringW(const std::u16string& path) {
    return readString(wideToUtf8(path));
}

// Failure is silent: an unreadable file and an empty one give the same result.
std::string readTextFile(const std::string& path) {
    std::string data;
    RegularFile::Stage stage;
    int error;
    if (!RegularFile::readAll(path, data, stage, error))
        return {};
    return data;
}

// Gives the index just past the last separator: 7 for C:\dir\a.txt, 0 when there is none, and the
// full length when the path ends in one.
size_t getFileNameOffset(const char16_t* path) {
    if (path == nullptr)
        return 0;
    size_t offset = 0;
    for (size_t i = 0; path[i] != u'\0'; ++i)
        if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':')
            offset = i + 1;
    return offset;
}
