/*
 * Keys each adjustment by the index of the chunk last at the time of the call, so the order of
 * calls decides where it lands; before the first chunk the key is -1.
 */
#include "pdf/graphics/TextChunkList.h"

#include "pdf/objects/PdfNumber.h"

#include <utility>

TextChunkList::TextChunkList(std::u16string first) {
    chunks.push_back(std::move(first));
}

void TextChunkList::addChunk(const std::u16string& chunk) {
    if (!chunk.empty())
        chunks.push_back(chunk);
}

void TextChunkList::appendToLastChunk(const std::u16string& text) {
    if (chunks.empty())
        chunks.emplace_back();
    // Text appended after an adjustment still precedes it, as the index is unchanged.
    chunks.back() += text;
}

void TextChunkList::addAdjustment(double value) {
    if (value == 0.0)
        return;
    // Repeated calls add up: 10 then 5 leaves 15.
    adjustments[lastIndex()] += static_cast<double>(static_cast<float>(value));
}

void TextChunkList::addAdjustment(const PdfNumber& value) {
    adjustments[lastIndex()] += static_cast<double>(static_cast<float>(value.doubleValue()));
}

void TextChunkList::setAdjustment(double value) {
    // Replaces the sum, without the rounding to float.
    adjustments[lastIndex()] = value;
}

void TextChunkList::getChunksAndAdjustments(std::vector<std::u16string>& chunksOut,
                                            std::map<int32_t, double>& adjustmentsOut) const {
    chunksOut = chunks;
    adjustmentsOut = adjustments;
}
