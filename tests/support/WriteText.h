// The written PDF form of a value, without an engine.
#pragma once

#include "pdf/objects/PdfElem.h"

#include <string>

inline std::string writeText(const PdfElem& e) {
    std::string out;
    e.write(&out, nullptr);
    return out;
}
