/*
 * Describes stream data by a source pointer with offset and length, or by bytes in memory with
 * offset -1, and asks the source for the data on write. Copies and clones share that pointer,
 * which is not owned here, so the source must outlive them.
 */
#include "pdf/reader/PdfEngineStream.h"

#include "pdf/objects/PdfNames.h"
#include "pdf/reader/PdfStreamSource.h"

#include <limits>

PdfEngineStream::PdfEngineStream(PdfStreamSource* src, int32_t off) : source(src), offset(off) {}

PdfEngineStream::PdfEngineStream(PdfStreamSource* src, std::string bytes)
    : source(src), offset(-1) {
    text = std::move(bytes);
    // Unlimited, a size above 2^31 - 1 could narrow to a negative count, which setLength takes as
    // none.
    setLength(
        static_cast<int32_t>(std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max())));
}

PdfEngineStream::PdfEngineStream(const PdfEngineStream& other, const PdfFrame* dict)
    : source(other.source), offset(other.offset), dataLength(other.dataLength),
      objectNumber(other.objectNumber), generation(other.generation) {
    // The base part is built empty, not copied, so its flags and bytes are carried over one by
    // one.
    zipped = other.zipped;
    compressed = other.compressed;
    text = other.text;
    merge(dict != nullptr ? *dict : static_cast<const PdfFrame&>(other));
}

void PdfEngineStream::setLength(int32_t n) {
    dataLength = n > 0 ? n : 0;
    set(PdfNames::Length, lengthNumber(static_cast<size_t>(dataLength)));
}

void PdfEngineStream::setObjectId(int32_t number, int32_t gen) {
    objectNumber = number;
    generation = gen;
}

void PdfEngineStream::write(std::string* out, PdfWriteContext* e) const {
    if (out == nullptr)
        return;
    if (source == nullptr)
        throw "PdfEngineStream::write ::: stream without a source document";
    // The data lies in the document that read it, whichever document writes it now.
    std::string data = source->getStreamData(*this);
    writeFramed(out, e, data, true);
}

std::unique_ptr<PdfElem> PdfEngineStream::doClone() const {
    return std::make_unique<PdfEngineStream>(*this, nullptr);
}
