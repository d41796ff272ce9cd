// Where a producer of many bytes (a cipher, a stream writer) hands them on, piece by piece, so
// that no one holds a second copy of the whole.
#pragma once

#include <cstddef>
#include <functional>

using ByteSink = std::function<void(const unsigned char* bytes, size_t count)>;
