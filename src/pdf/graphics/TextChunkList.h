// The content of one "TJ" array: text chunks (UTF-16) and, after any of them, an adjustment in
// thousandths of a text space unit, positive to the left. Kerned text is a list of the runs
// between kerned pairs with the pairs' kerning as the adjustments.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PdfNumber;

class TextChunkList {
public:
    TextChunkList() = default;
    // A list of one chunk.
    explicit TextChunkList(std::u16string first);

    // Appends a chunk unless it is empty.
    void addChunk(const std::u16string& chunk);
    // Appends the text to the last chunk (a first chunk when there is none).
    void appendToLastChunk(const std::u16string& text);
    // Adds the value, rounded to single precision, to the last chunk's adjustment (none counts
    // as 0); 0 changes nothing.
    void addAdjustment(double value);
    // The same for the number's value, 0 included.
    void addAdjustment(const PdfNumber& value);
    // Sets the last chunk's adjustment.
    void setAdjustment(double value);

    void getChunksAndAdjustments(std::vector<std::u16string>& chunksOut,
                                 std::map<int32_t, double>& adjustmentsOut) const;
    const std::vector<std::u16string>& getChunks() const { return chunks; }
    const std::map<int32_t, double>& getAdjustments() const { return adjustments; }

private:
    // The index of the last chunk: -1 in an empty list.
    int32_t lastIndex() const { return static_cast<int32_t>(chunks.size()) - 1; }

    std::vector<std::u16string> chunks;
    std::map<int32_t, double> adjustments;
};
