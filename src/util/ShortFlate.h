// Flate (zlib format) for short inputs, such as a page's line of text: one block with the fixed
// Huffman codes, found by a small hash-chain matcher, or a stored block when that is smaller.
// zlib builds and sends its own codes for every stream; for a few hundred bytes that costs
// several times the compression itself and saves only a few bytes, because the code tables
// that a dynamic block carries take about as much as they save.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ShortFlate {

// The longest input it takes: beyond it a dynamic block pays for itself.
constexpr size_t maxInput = 256;

// out becomes the zlib stream of in (at most maxInput bytes); false when in is longer.
bool compress(std::string_view in, std::string& out);

} // namespace ShortFlate
