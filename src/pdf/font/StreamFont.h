// The stream that carries an embedded font file: the file's bytes, Flate-compressed when the
// stream is made, with /Length1 to /LengthN (the lengths of the file's parts, as TrueType and
// Type 1 font files need them) or a /Subtype (compact font formats).
#pragma once

#include "pdf/objects/PdfStream.h"

#include <cstdint>
#include <string>
#include <vector>

class StreamFont : public PdfStream {
public:
    StreamFont(std::string bytes, const std::vector<int32_t>& lengths);
    // No /Subtype when subtype is empty.
    StreamFont(std::string bytes, const std::string& subtype);
    StreamFont(const StreamFont& other) = default;
    ~StreamFont() override;

protected:
    std::unique_ptr<PdfElem> doClone() const override;
};
