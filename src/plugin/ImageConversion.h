// A whole conversion of image files into one PDF document, without a script state: the page
// loop behind ToPDF, which the benchmarks and the test tools run as well. It drives a facade
// of its own from opening the file to closing it, and tells the caller its progress, which
// the caller may answer with a cancellation. The caller's thread reads the sources, writes the
// document and reports; the TIFF pages' images are made on worker threads a few pages ahead
// (PageWorkers), all of them joined before the call returns.
#pragma once

#include "plugin/ConversionOptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ImageConversion {
    std::u16string destination;
    // One page each, in order: TIFF (first page) or JPEG.
    std::vector<std::u16string> sources;
    ConversionOptions options;
    // The document information; the creator is "Orvalis".
    std::u16string author, keywords, subject;
    // In points; A4 unless both are above 0.
    int32_t pageWidth = 0, pageHeight = 0;
    // Threads for large encrypted streams: -1 the engine's choice, 0 none.
    int32_t encryptionWorkers = -1;
    // Threads that make the pages' images: -1 one less than the processors (at most one a
    // page), 0 none (every page made on the caller's thread). The file is the same either way.
    int32_t pageWorkers = -1;
};

// Called with the percentage reached after each page ((i + 1) * 80 / n + 10) and with 100
// once the document is closed; false cancels, and the file keeps what was written so far.
using ConversionProgress = std::function<bool(int32_t percent)>;

// What kept a conversion from being whole, for the caller to tell.
struct ConversionFailures {
    // Each page left out, in order: the index of its source, and why (the message text of the
    // image code, OrvalisPdfEngine::getLastFailure).
    std::vector<std::pair<size_t, std::string>> pages;
    // Whether anything besides pages failed: the file, a set-up, the end of the document.
    bool document = false;
};

// False when cancelled or when any step failed; failures, when given, says what failed. A
// destination that cannot be written ends it at once; a document without the PDF/A or the
// encryption asked for is removed; a page that cannot be added is left out and the rest of the
// document is finished, unless no page at all could be written: that document is removed.
bool convertImages(const ImageConversion& conversion, const ConversionProgress& progress,
                   ConversionFailures* failures = nullptr);
