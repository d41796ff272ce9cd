// AES in CBC mode with PKCS#7 padding over a long input, passed on in bounded pieces: the
// ciphertext never exists whole. Gives the same bytes as the one-shot call.
#pragma once

#include "util/ByteSink.h"

#include <cstddef>
#include <cstdint>

// Encrypts in[0 .. length) under the algorithm id (an AES CBC identifier with padding), the key
// and the vector iv, and hands the ciphertext to the sink. An empty input gives one padding
// block. False when the cipher library refuses.
bool encryptCbcPieces(uint32_t id, const uint8_t* key, const uint8_t* iv, const uint8_t* in,
                      size_t length, const ByteSink& sink);
