// Whole-file reading at the file-system boundary. Paths are UTF-8. Only regular files
// are read (a directory, FIFO or device is refused, so nothing can block or run forever),
// and a read error or a short read is a failure, never a partial result.
#pragma once

#include "platform/ByteBlock.h"

#include <cstdint>
#include <memory>
#include <string>

struct RegularFile {
    // What went wrong, for the caller's report.
    enum Stage { None, Open, Read };

    // Reads the whole file into out. Returns true on success; otherwise out is left
    // unchanged, stage says where it failed and error holds the errno value.
    static bool readAll(const std::string& utf8Path, std::string& out, Stage& stage, int& error);
    // The same into a block of bytes (a large file costs fewer page faults there).
    static bool readAll(const std::string& utf8Path, ByteBlock& out, Stage& stage, int& error);
    // Reads the first maxBytes bytes (fewer when the file is shorter) into out, with the
    // same checks and results as readAll.
    static bool readHead(const std::string& utf8Path, size_t maxBytes, std::string& out,
                         Stage& stage, int& error);
    // Whether both paths name one existing file (the same file through another spelling, a
    // link or a hard link included).
    static bool sameFile(const std::string& utf8PathA, const std::string& utf8PathB);
};

// A regular file kept open for reads at any offset: data too large to hold whole (a PDF that
// the reader rewrites) is taken from the file as it is needed. The size is the one found when
// the file was opened; a file that shrinks afterwards makes the reads beyond its end fail.
class RegularFileReader {
public:
    // The open file, or null with stage and error set as RegularFile::readAll sets them.
    static std::unique_ptr<RegularFileReader> open(const std::string& utf8Path,
                                                   RegularFile::Stage& stage, int& error);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    uint64_t size() const { return fileSize; }
    // Exactly count bytes from offset into out; false on a read error or when the file ends
    // before them.
    bool readAt(uint64_t offset, char* out, size_t count) const;

private:
    RegularFileReader(int fd, uint64_t size) : fd(fd), fileSize(size) {}

    int fd;
    uint64_t fileSize;
};
