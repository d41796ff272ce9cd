/*
 * Works as a pull scanner: nextValidToken calls nextToken, which picks a branch by the first byte
 * that is not white space and leaves the longer forms to readLiteralString, readHexString and
 * readName. These take bytes through read and hand back the one that ended the token through
 * unread, so a single position carries all progress. Kind, text and the hexadecimal flag live in
 * members that the next token overwrites, so a caller takes them before reading on. Memory and
 * file differ only in read, fill and bytesAt.
 */
#include "pdf/reader/PdfCharContentAnalyzer.h"

#include "pdf/objects/PdfIdentifier.h"
#include "platform/NumberParse.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// Lies outside 0 to 255, so a data byte of 255 is never taken for the end; read converts through
// unsigned char for the same reason.
constexpr int32_t kEnd = -1;
// Header and cross-reference pointer are looked for within this many bytes.
constexpr int32_t kProbeLength = 1024;
// The window over a file: its length, and how far it reaches back before the byte asked for.
constexpr int32_t kWindowLength = 64 * 1024;
// Must stay below kWindowLength, or the window would end before the byte it was filled for.
constexpr int32_t kWindowBack = 4 * 1024;

constexpr bool whiteByte(int32_t c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Bytes that end a name or a keyword, indexed from -1 (the end of the data) to 255.
// Braces are not among them.
constexpr std::array<bool, 257> kDelimiters = [] {
    std::array<bool, 257> t{};
    // Index 0 stands for -1, so loops that run up to a delimiter also stop at the end of the data
    // without a test of their own.
    t[0] = true;
    for (int32_t c = 0; c < 256; ++c)
        t[c + 1] = whiteByte(c);
    for (unsigned char c : std::string_view("%()/<>[]"))
        t[c + 1] = true;
    return t;
}();

// Takes only what read returns, -1 to 255; any other value would index outside the table.
bool isDelimiter(int32_t c) {
    return kDelimiters[static_cast<size_t>(c + 1)];
}

bool isOctal(int32_t c) {
    return c >= '0' && c <= '7';
}

} // namespace

PdfCharContentAnalyzer::PdfCharContentAnalyzer(std::string data) : data(std::move(data)) {
    // The parameter hides the member of the same name and has already been moved from, so the size
    // must be taken through this->data.
    if (this->data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw "PdfCharContentAnalyzer::PdfCharContentAnalyzer ::: data too large";
    dataSize = static_cast<int32_t>(this->data.size());
}

PdfCharContentAnalyzer::PdfCharContentAnalyzer(std::unique_ptr<RegularFileReader> f)
    : file(std::move(f)) {
    // A null file leaves the size at 0, and the object then behaves like empty data in memory.
    if (file == nullptr)
        return;
    if (file->size() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        throw "PdfCharContentAnalyzer::PdfCharContentAnalyzer ::: data too large";
    dataSize = static_cast<int32_t>(file->size());
}

PdfCharContentAnalyzer::~PdfCharContentAnalyzer() = default;

// Needs 0 <= p < dataSize. For p = 100000 in a large file the window starts at 95904 and ends
// before 161440.
void PdfCharContentAnalyzer::fill(int32_t p) {
    // Some bytes before p come along: the readers step back a little (over a byte, to the
    // end of a number) far more often than they jump.
    const int32_t start = std::max(0, p - kWindowBack);
    const int32_t count = std::min(kWindowLength, dataSize - start);
    window.resize(static_cast<size_t>(count));
    if (!file->readAt(static_cast<uint64_t>(start), window.data(), window.size())) {
        // After a failed read the contents cannot be relied on; the empty window makes the next
        // read fill it again instead of returning them.
        window.clear();
        throw "PdfCharContentAnalyzer::read ::: the file cannot be read";
    }
    windowStart = start;
}

int32_t PdfCharContentAnalyzer::read() {
    if (position >= dataSize)
        return kEnd;
    if (file == nullptr)
        return static_cast<unsigned char>(data[static_cast<size_t>(position++)]);
    // The window starts out empty, so the first read of a file comes through here too.
    if (position < windowStart || position - windowStart >= static_cast<int32_t>(window.size()))
        fill(position);
    return static_cast<unsigned char>(window[static_cast<size_t>(position++ - windowStart)]);
}

// Stepping back after an end-of-data read would deliver the last byte a second time.
void PdfCharContentAnalyzer::unread(int32_t c) {
    if (c != kEnd)
        backOnePosition();
}

std::string PdfCharContentAnalyzer::bytesAt(int32_t offset, int32_t count) const {
    if (file == nullptr)
        return data.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
    // A range wholly inside the window is copied from it; any other is read from the file
    // directly, leaving the window where the tokens are being read. The sums are 64-bit because
    // offset + count may pass the 32-bit range.
    if (offset >= windowStart &&
        static_cast<int64_t>(offset) + count <=
            static_cast<int64_t>(windowStart) + static_cast<int64_t>(window.size()))
        return window.substr(static_cast<size_t>(offset - windowStart), static_cast<size_t>(count));
    std::string out(static_cast<size_t>(count), '\0');
    if (!file->readAt(static_cast<uint64_t>(offset), out.data(), out.size()))
        throw "PdfCharContentAnalyzer::read ::: the file cannot be read";
    return out;
}

std::string PdfCharContentAnalyzer::readString(int32_t n) {
    if (n <= 0)
        return {};
    // The position never passes dataSize, so the count cannot be negative; at the end it is 0.
    const int32_t count = std::min(n, dataSize - position);
    std::string out = bytesAt(position, count);
    position += count;
    return out;
}

std::string PdfCharContentAnalyzer::readStringAt(int32_t offset, int32_t n) const {
    if (offset < 0 || n <= 0 || offset >= dataSize)
        return {};
    return bytesAt(offset, std::min(n, dataSize - offset));
}

void PdfCharContentAnalyzer::rest(std::string& buffer) const {
    // Limits the size before it is narrowed, since a larger one could turn negative as a 32-bit
    // count.
    const int32_t room = static_cast<int32_t>(
        std::min(buffer.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max())));
    buffer = bytesAt(position, std::min(room, dataSize - position));
}

int32_t PdfCharContentAnalyzer::seek(int32_t p) {
    // An offset equal to the size is refused as well, so with empty data every seek fails.
    if (p < 0 || p >= dataSize)
        return -1;
    position = p;
    return p;
}

void PdfCharContentAnalyzer::backOnePosition() {
    if (position > 0)
        --position;
}

int32_t PdfCharContentAnalyzer::checkPdfHeader() {
    position = 0;
    const std::string head = readString(kProbeLength);
    const size_t h = head.find("%PDF-");
    if (h == std::string::npos)
        return -1;
    position = static_cast<int32_t>(h);
    // For "%PDF-1.7" at offset 0 the byte wanted is at 7, and the result is the character code of
    // '7', 55, not the number 7. This test also ensures that the one-byte string below is not
    // empty.
    if (h + 7 >= static_cast<size_t>(dataSize))
        return -1;
    return static_cast<unsigned char>(readStringAt(static_cast<int32_t>(h + 7), 1)[0]);
}

int32_t PdfCharContentAnalyzer::getStartxref() {
    // With 5000 bytes the search starts at 3976, and a match at index 1000 of the probe gives
    // 4976. The position is left at the end of the data, so a caller has to seek to the result.
    const int32_t k = std::min(dataSize, kProbeLength);
    const int32_t offset = dataSize - k;
    position = offset;
    // The last one: a small incremental update leaves the older pointer in reach too.
    const size_t i = readString(k).rfind("startxref");
    if (i == std::string::npos)
        return -1;
    return offset + static_cast<int32_t>(i);
}

bool PdfCharContentAnalyzer::isWhitespace(int32_t c) {
    return whiteByte(c);
}

int32_t PdfCharContentAnalyzer::intValue() const {
    return parseInt(tokenText.c_str());
}

void PdfCharContentAnalyzer::skipLineFeedInString() {
    const int32_t next = read();
    if (next == kEnd)
        throw "PdfCharContentAnalyzer::nextToken ::: parsing error";
    if (next != '\n')
        unread(next);
}

// The opening parenthesis is already taken, so depth counts only nested pairs: "(a(b)c)" gives
// "a(b)c", and the parenthesis that brings depth to -1 ends the string without being stored.
void PdfCharContentAnalyzer::readLiteralString() {
    int32_t depth = 0;
    for (;;) {
        int32_t c = read();
        switch (c) {
        case kEnd:
            throw "PdfCharContentAnalyzer::nextToken ::: parsing error";
        case '(':
            ++depth;
            break;
        case ')':
            if (--depth == -1)
                return;
            break;
        case '\r':
            // CR and CR LF are one line end, stored as LF.
            skipLineFeedInString();
            c = '\n';
            break;
        case '\\':
            // The escaped byte is handled in the inner switch, so an escaped parenthesis is stored
            // without changing depth.
            c = read();
            switch (c) {
            case kEnd:
                throw "PdfCharContentAnalyzer::nextToken ::: parsing error";
            case 'b':
                c = 8;
                break;
            case 'f':
                c = 12;
                break;
            case 'n':
                c = 10;
                break;
            case 'r':
                c = 13;
                break;
            case 't':
                c = 9;
                break;
            case '\n':
                // Goes on with the outer loop and so passes over the push_back below: backslash
                // and line end leave nothing in the text.
                continue; // line continuation
            case '\r':
                skipLineFeedInString();
                continue;
            default:
                // One to three octal digits make a byte: "\53" gives 43, and "\0053" gives 5
                // followed by the character '3'. The byte that ends a shorter escape is put back,
                // so a ")" there still closes the string. Values above 255 keep their low eight
                // bits: "\777" is 511 and becomes 255.
                if (isOctal(c)) {
                    int32_t value = c - '0';
                    for (int32_t i = 1; i < 3; ++i) {
                        const int32_t d = read();
                        if (!isOctal(d)) {
                            unread(d);
                            break;
                        }
                        value = value * 8 + (d - '0');
                    }
                    c = value & 0xff;
                }
                break; // any other escaped byte stands for itself
            }
            break;
        default:
            break;
        }
        tokenText.push_back(static_cast<char>(c));
    }
}

void PdfCharContentAnalyzer::readHexString() {
    // Returns the next digit's value, or -1 once the closing ">" has been taken.
    const auto nextDigit = [this]() {
        int32_t c;
        do
            c = read();
        while (whiteByte(c));
        if (c == '>')
            return -1;
        const int32_t v = hexDigitValue(c);
        if (v < 0) // the end of the data too
            throw "PdfCharContentAnalyzer::nextToken :: parsing error";
        return v;
    };
    for (;;) {
        const int32_t high = nextDigit();
        if (high < 0)
            return;
        const int32_t low = nextDigit();
        // A missing last digit counts as 0: "<4A5>" gives the bytes 0x4A and 0x50.
        tokenText.push_back(static_cast<char>(high * 16 + std::max(low, 0)));
        if (low < 0)
            return;
    }
}

void PdfCharContentAnalyzer::readName() {
    for (;;) {
        const int32_t c = read();
        if (isDelimiter(c)) {
            unread(c);
            return;
        }
        if (c == '#') {
            // Only two hexadecimal digits make an escape; otherwise "#" stands for itself
            // and the bytes after it are read as usual.
            const int32_t first = read();
            const int32_t high = hexDigitValue(first);
            if (high >= 0) {
                const int32_t second = read();
                const int32_t low = hexDigitValue(second);
                if (low >= 0) {
                    // The decoded byte is not tested as a delimiter, so "#20" puts a space inside
                    // the name.
                    tokenText.push_back(static_cast<char>((high * 16 + low) & 0xff));
                    continue;
                }
                // In "#4G" both bytes looked at go back, "#" is stored, and the loop then reads
                // "4" and "G" as plain characters.
                unread(second);
            }
            unread(first);
        }
        tokenText.push_back(static_cast<char>(c));
    }
}

bool PdfCharContentAnalyzer::nextToken() {
    tokenText = emptyText;
    hexString = false;
    int32_t c;
    do
        c = read();
    while (whiteByte(c));
    // The kind still holds the previous token's value here, so the result must be tested before
    // the kind is used.
    if (c == kEnd)
        return false;

    switch (c) {
    case '%':
        tokenKind = tokenComment;
        for (;;) {
            c = read();
            if (c == '\r' || c == '\n') {
                // The comment's text is dropped, and its line end is left for the next call to
                // skip as white space.
                unread(c);
                break;
            }
            if (c == kEnd)
                break;
        }
        break;
    case '(':
        tokenKind = tokenString;
        readLiteralString();
        break;
    case '/':
        tokenKind = tokenName;
        readName();
        break;
    case '<':
        c = read();
        if (c == '<') {
            tokenKind = tokenStartDict;
        } else {
            // The byte looked at belongs to the hexadecimal string: it is its first digit, white
            // space, or the ">" of an empty "<>".
            unread(c);
            tokenKind = tokenString;
            hexString = true;
            readHexString();
        }
        break;
    case '>':
        if (read() != '>')
            throw "PdfCharContentAnalyzer::nextToken ::: unexpected char '>'";
        tokenKind = tokenEndDict;
        break;
    case '[':
        tokenKind = tokenStartArray;
        break;
    case ']':
        tokenKind = tokenEndArray;
        break;
    case '-':
    case '+':
    case '.':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        // A sign counts only in front: "1-2" is two numbers.
        tokenKind = tokenNumber;
        tokenText.push_back(static_cast<char>(c));
        for (;;) {
            c = read();
            // No delimiter is needed after a number: "12abc" gives the number 12 and then the
            // keyword "abc".
            if ((c < '0' || c > '9') && c != '.') {
                unread(c);
                break;
            }
            tokenText.push_back(static_cast<char>(c));
        }
        break;
    default:
        tokenKind = tokenOther;
        // The first byte is stored untested, so even a stray ")" makes a token and the scan always
        // advances.
        tokenText.push_back(static_cast<char>(c));
        for (;;) {
            c = read();
            if (isDelimiter(c)) {
                unread(c);
                break;
            }
            tokenText.push_back(static_cast<char>(c));
        }
        break;
    }
    return true;
}

void PdfCharContentAnalyzer::nextValidToken() {
    // Counts the numbers held while looking for a reference: none, one or two.
    int32_t level = 0;
    std::string first;
    std::string second;
    int32_t afterFirst = 0;
    while (nextToken()) {
        if (tokenKind == tokenComment)
            continue;
        if (level == 0) {
            if (tokenKind != tokenNumber)
                return;
            first = tokenText;
            afterFirst = position;
            level = 1;
            continue;
        }
        if (level == 1 && tokenKind == tokenNumber) {
            second = tokenText;
            level = 2;
            continue;
        }
        if (level == 2 && tokenKind == tokenOther && tokenText == "R") {
            tokenKind = tokenRef;
            refNumber = parseInt(first.c_str());
            refGeneration = parseInt(second.c_str());
            tokenText = emptyText;
            return;
        }
        // "1 2 3 R" stops here at the 3: this call gives 1, and the next one reads "2 3 R" as a
        // reference. In the same way "12 0 obj" comes out as three tokens over three calls.
        break;
    }
    if (level == 0)
        throw "PdfCharContentAnalyzer::nextValidToken ::: unexpected eof";
    // Not a reference (or the data ended): the first number is the token, and reading
    // goes on right after it.
    position = afterFirst;
    // The look-ahead has overwritten the token members, so all three are restored along with the
    // position.
    tokenKind = tokenNumber;
    tokenText = first;
    hexString = false;
}

bool PdfCharContentAnalyzer::readLineSegment(std::string& buffer) {
    int32_t c;
    do
        c = read();
    while (whiteByte(c));
    if (c == kEnd)
        return false;
    size_t n = 0;
    // Only the first n bytes of buffer are replaced and its length stays, so what lies behind them
    // and the mark is old content.
    for (; c != kEnd && c != '\n'; c = read()) {
        if (c == '\r') {
            const int32_t next = read();
            if (next != '\n')
                unread(next);
            break;
        }
        if (n < buffer.size()) // the rest of a longer line is skipped
            buffer[n++] = static_cast<char>(c);
    }
    // n never exceeds the buffer's size, so the unsigned difference cannot wrap. In a buffer of
    // 16, "5 0 obj" fills 0 to 6 and the mark goes to 7 and 8; a line of 15 bytes or more gets
    // none.
    if (buffer.size() - n >= 2) {
        buffer[n] = ' ';
        buffer[n + 1] = 'X';
    }
    return true;
}
