// The document that read a stream of a loaded file, as the stream sees it: where its data
// lies. The document implements it.
#pragma once

#include <string>

class PdfEngineStream;

class PdfStreamSource {
public:
    virtual ~PdfStreamSource() = default;

    // The data of a stream read from this document's file (as many bytes as its length,
    // fewer at the end of the file), or its own data when it holds it in memory.
    virtual std::string getStreamData(const PdfEngineStream& stream) = 0;
};
