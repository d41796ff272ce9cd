// Whole-file reading at the file-system boundary. Paths are UTF-8. Only regular files
// are read (a directory, FIFO or device is refused, so nothing can block or run forever),
// and a read error or a short read is a failure, never a partial result.
#pragma once

#include <string>

struct RegularFile {
    // What went wrong, for the caller's report.
    enum Stage { None, Open, Read };

    // Reads the whole file into out. Returns true on success; otherwise out is left
    // unchanged, stage says where it failed and error holds the errno value.
    static bool readAll(const std::string& utf8Path, std::string& out, Stage& stage, int& error);
    // Reads the first maxBytes bytes (fewer when the file is shorter) into out, with the
    // same checks and results as readAll.
    static bool readHead(const std::string& utf8Path, size_t maxBytes, std::string& out,
                         Stage& stage, int& error);
    // Whether both paths name one existing file (the same file through another spelling, a
    // link or a hard link included).
    static bool sameFile(const std::string& utf8PathA, const std::string& utf8PathB);
};
