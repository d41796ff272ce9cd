// The written PDF form of a value, without an engine.
#pragma once

#include "pdf/objects/PdfElem.h"

#include <string>

inline std::string writeText(const PdfElem& e) {
    std::string out;
    e.write(&out, nullptr);
    return out;
}

// The same for a value that may be missing: "" then.
inline std::string writeText(const PdfElem* e) {
    return e != nullptr ? writeText(*e) : std::string();
}
