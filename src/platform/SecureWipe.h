// Wiping of key material in a way the compiler may not drop.
#pragma once

#include <cstddef>

void secureWipe(void* data, size_t length);
