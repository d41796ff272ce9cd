// Whole-file readers and the path helper. Wide paths are UTF-16 and are converted to
// UTF-8 at the file-system boundary. Only regular files are read; a read error or a
// short read is a failure, never an empty or partial success.
#pragma once

#include "platform/ByteBlock.h"

#include <cstddef>
#include <string>

// Reads the whole file into a buffer from malloc that the caller frees. Returns 0 on
// success; 1 when the file cannot be read, after writing "bad : open() fails, desired
// file <path>, errno - <n>" (no line end) to standard error, the outputs untouched.
int readFileBytes(const char* path, char** buffer, size_t* size);
int readFileBytesW(const char16_t* path, char** buffer, size_t* size);
// The same into a byte string, without a second copy; out is untouched on failure.
int readFileBytes(const char* path, std::string& out);
// The same into a block of bytes: what a large file that is kept whole is read into.
int readFileBytes(const char* path, ByteBlock& out);

// The whole file as a byte string; throws std::length_error when it cannot be read.
std::string readFileString(const std::string& path);
std::string readFileStringW(const std::u16string& path);

// The whole file, or the empty string when it cannot be read; reports nothing.
std::string readTextFile(const std::string& path);

// Offset, in UTF-16 units, of the file-name part of a path (after the last backslash,
// slash or colon); 0 for a null path.
size_t getFileNameOffset(const char16_t* path);
