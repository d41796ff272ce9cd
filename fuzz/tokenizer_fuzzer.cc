// libFuzzer target for the PDF tokenizer. The input is tokenized to its end with both token
// readers, then the header, the cross-reference pointer and line reads are asked for. The
// documented refusals are the tokenizer's own message texts; a crash, a hang, a sanitizer
// report, another exception, a step that does not move forward or leaves the data, or a token
// that breaks the tokenizer's promises is a finding.
#include "pdf/reader/PdfCharContentAnalyzer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using T = PdfCharContentAnalyzer;

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool documented(const char* text, bool valid) {
    return std::strcmp(text, "PdfCharContentAnalyzer::nextToken ::: parsing error") == 0 ||
           std::strcmp(text, "PdfCharContentAnalyzer::nextToken :: parsing error") == 0 ||
           std::strcmp(text, "PdfCharContentAnalyzer::nextToken ::: unexpected char '>'") == 0 ||
           (valid &&
            std::strcmp(text, "PdfCharContentAnalyzer::nextValidToken ::: unexpected eof") == 0);
}

void checkToken(const T& t) {
    const std::string text = t.getStringValue();
    switch (t.getTokenType()) {
    case T::tokenNumber:
        check(!text.empty());
        for (size_t i = 0; i < text.size(); ++i)
            check((text[i] >= '0' && text[i] <= '9') || text[i] == '.' ||
                  (i == 0 && (text[i] == '-' || text[i] == '+')));
        break;
    case T::tokenString:
        break;
    case T::tokenName: // #xx escapes may give any byte
        break;
    case T::tokenOther:
        // Delimiters end a keyword; only its first byte may be the stray ")".
        check(!text.empty());
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            check((i == 0 && c == ')') ||
                  (!T::isWhitespace(c) && std::strchr("%()/<>[]", c) == nullptr));
        }
        break;
    case T::tokenComment:
    case T::tokenStartArray:
    case T::tokenEndArray:
    case T::tokenStartDict:
    case T::tokenEndDict:
    case T::tokenRef:
        check(text.empty());
        break;
    default:
        check(false);
    }
    check(!t.isHexString() || t.getTokenType() == T::tokenString);
}

void tokenize(const std::string& data, bool valid) {
    T t(data);
    int32_t last = 0;
    for (;;) {
        try {
            if (valid)
                t.nextValidToken();
            else if (!t.nextToken())
                break;
        } catch (const char* text) {
            check(documented(text, valid));
            break;
        }
        checkToken(t);
        check(t.getFilePointer() > last);
        check(static_cast<size_t>(t.getFilePointer()) <= data.size());
        last = t.getFilePointer();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    tokenize(data, false);
    tokenize(data, true);

    T t(data);
    const int32_t digit = t.checkPdfHeader();
    check(digit >= -1 && digit <= 255);
    const int32_t start = t.getStartxref();
    check(start == -1 || data.compare(static_cast<size_t>(start), 9, "startxref") == 0);

    // Line reads from wherever the pointer says, into a room drawn from the data.
    t.seek(start);
    std::string line(size == 0 ? 0 : bytes[0] % 40, '\0');
    for (size_t lines = 0; t.readLineSegment(line); ++lines)
        check(lines <= size);
    return 0;
}
