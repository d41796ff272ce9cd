// For the fuzz targets that reach libtiff: its process-wide error and warning handlers abort, so
// a message that would have been printed (instead of reaching a handle's own handlers) is a
// finding, like a crash or a sanitizer report. Include it once per target.
#pragma once

#include <tiffio.h>

#include <cstdarg>
#include <cstdlib>

namespace {

void tiffPrinted(const char*, const char*, va_list) {
    std::abort();
}

const bool tiffPrintsAbort = [] {
    TIFFSetErrorHandler(tiffPrinted);
    TIFFSetWarningHandler(tiffPrinted);
    return true;
}();

} // namespace
