// Splits the bytes of a PDF file into PDF tokens, and finds the header and the
// cross-reference pointer. Knows nothing of the document: the reader builds values from its
// tokens. The bytes are held whole in memory, or taken from an open file through a window
// that follows the position, so that a large file is never held whole (the reader skips
// stream data, and the writer takes it piece by piece). Every read is bounded by the data;
// positions are 32-bit, so the data may be at most 2^31 - 1 bytes long.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class RegularFileReader;

class PdfCharContentAnalyzer {
public:
    // Token kinds (getTokenType).
    static constexpr int32_t tokenNumber = 1;
    static constexpr int32_t tokenString = 2; // literal or hexadecimal, decoded
    static constexpr int32_t tokenName = 3;   // without "/", #xx decoded
    static constexpr int32_t tokenComment = 4;
    static constexpr int32_t tokenStartArray = 5;
    static constexpr int32_t tokenEndArray = 6;
    static constexpr int32_t tokenStartDict = 7;
    static constexpr int32_t tokenEndDict = 8;
    static constexpr int32_t tokenRef = 9;    // "n g R" folded by nextValidToken
    static constexpr int32_t tokenOther = 10; // keywords: obj, stream, R, true, null, ...

    // Throws when the data is too long for 32-bit positions.
    explicit PdfCharContentAnalyzer(std::string data);
    // The bytes of the open file, read as they are needed; a read that fails (the file
    // shrank, a device error) throws a message text.
    explicit PdfCharContentAnalyzer(std::unique_ptr<RegularFileReader> file);
    ~PdfCharContentAnalyzer();
    PdfCharContentAnalyzer(const PdfCharContentAnalyzer&) = delete;
    PdfCharContentAnalyzer& operator=(const PdfCharContentAnalyzer&) = delete;

    // The number of bytes of the data.
    int32_t size() const { return dataSize; }

    // The next byte as 0 to 255 (position advanced), or -1 at the end of the data.
    int32_t read();
    // Up to n bytes from the position; fewer at the end, none for n <= 0.
    std::string readString(int32_t n);
    // Copies as many bytes from the position as buffer holds into it; at the end of the
    // data buffer is cut to the bytes copied. The position does not move.
    void rest(std::string& buffer) const;
    // Up to n bytes from offset on (fewer at the end, none from outside the data or for
    // n <= 0). The position does not move, wherever it stands (the end included).
    std::string readStringAt(int32_t offset, int32_t n) const;
    // Moves to p and returns it; -1 (position unchanged) when p is outside the data.
    int32_t seek(int32_t p);
    // One byte back; never before the start.
    void backOnePosition();
    int32_t getFilePointer() const { return position; }

    // The byte after "%PDF-1." of the first header within the first 1024 bytes, with the
    // position at the header; -1 when there is none or the byte lies beyond the data.
    int32_t checkPdfHeader();
    // Offset of the last "startxref" within the last 1024 bytes, or -1.
    int32_t getStartxref();

    // Reads one token; false at the end of the data. Throws a message text on bad syntax.
    bool nextToken();
    // The next token other than a comment, with "n g R" folded into one reference token.
    // Throws at the end of the data.
    void nextValidToken();
    // Reads one line (after white space) into buffer, whose length is the room: at most
    // that many bytes, the rest of a longer line skipped. When two bytes of room are left,
    // " X" follows the line's bytes. False when only white space was left.
    bool readLineSegment(std::string& buffer);

    int32_t getTokenType() const { return tokenKind; }
    std::string getStringValue() const { return tokenText; }
    // The token text as a decimal integer (C library semantics, clamped to 32 bits).
    int32_t intValue() const;
    bool isHexString() const { return hexString; }
    int32_t getRefNumber() const { return refNumber; }
    int32_t getRefGeneration() const { return refGeneration; }

    static bool isWhitespace(int32_t c);

private:
    // The bytes [offset, offset + count) of the data, which must lie inside it.
    std::string bytesAt(int32_t offset, int32_t count) const;
    // Makes the window hold the byte at p.
    void fill(int32_t p);
    // Steps back over a byte that read() returned; an end-of-data read moved nothing.
    void unread(int32_t c);
    // After a CR inside a literal string: takes an LF that follows; the end throws.
    void skipLineFeedInString();
    void readLiteralString();
    void readHexString();
    void readName();

    // The delimiter and digit sets as text; the tables in the source do the work.
    const std::string delimiterChars = "()[]<>/%";
    const std::string digitChars = "0123456789";
    const std::string emptyText;
    // The whole data when it is held in memory; empty for a file.
    std::string data;
    std::unique_ptr<RegularFileReader> file;
    int32_t dataSize = 0;
    // The bytes [windowStart, windowStart + window.size()) of a file.
    std::string window;
    int32_t windowStart = 0;
    int32_t position = 0;
    std::string tokenText;
    int32_t tokenKind = 0;
    bool hexString = false;
    int32_t refNumber = 0;
    int32_t refGeneration = 0;
};
