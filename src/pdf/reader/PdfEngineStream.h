// The stream of an existing PDF file opened by the reader. Its data stays where it lies
// in the source file (or in memory) and is fetched from the source document when the
// stream is written again.
#pragma once

#include "pdf/objects/PdfStream.h"

class PdfStreamSource;

class PdfEngineStream : public PdfStream {
public:
    // The reader's form: the data starts at offset in the source file; the length comes
    // later through setLength.
    PdfEngineStream(PdfStreamSource* source, int32_t offset);
    // Data held in memory (offset -1).
    PdfEngineStream(PdfStreamSource* source, std::string bytes);
    // A copy of other's data and origin, with the entries of dict (other's own
    // dictionary when dict is null).
    PdfEngineStream(const PdfEngineStream& other, const PdfFrame* dict);

    void write(std::string* out, PdfWriteContext* engine) const override;

    // The number of data bytes (a negative count is taken as none); /Length follows.
    void setLength(int32_t n);
    void setObjectId(int32_t number, int32_t generation);
    int32_t getObjectNumber() const { return objectNumber; }
    int32_t getGeneration() const { return generation; }
    int32_t getOffset() const { return offset; }
    int32_t getLength() const { return dataLength; }
    PdfStreamSource* getSourceEngine() const { return source; }
    std::string getData() const { return text; }

protected:
    std::unique_ptr<PdfElem> doClone() const override;

private:
    PdfStreamSource* source;
    int32_t offset;
    int32_t dataLength = 0;
    int32_t objectNumber = 0;
    int32_t generation = 0;
};
