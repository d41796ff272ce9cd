// Random bytes from the operating system (getrandom), for the random generator's key and seeds.
#pragma once

#include <cstddef>

// Fills all length bytes, retrying interrupted and partial reads; false when the system
// cannot supply them.
bool systemRandomBytes(void* out, size_t length);
