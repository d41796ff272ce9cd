// Answers questions about the encodings and the glyph list for the end-to-end tests, one
// line of standard input (fields separated by tabs) to one line of standard output:
//   name <glyph name>               its Unicode value in decimal
//   value <decimal>                 its glyph name
//   decode <encoding> <hex bytes>   PdfEnc::byteToStr, as UTF-16 units in hex (4 digits each)
//   encode <encoding> <hex units>   PdfEnc::strToBytes, as bytes in hex
// The glyph list is the one the library read from ./glyphlist.txt when the program started.
#include "pdf/font/GlyphList.h"
#include "pdf/font/PdfEnc.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

template <typename T> std::vector<T> fromHex(const std::string& hex, size_t digits) {
    std::vector<T> out;
    for (size_t i = 0; i + digits <= hex.size(); i += digits) {
        unsigned v = 0;
        std::from_chars(hex.data() + i, hex.data() + i + digits, v, 16);
        out.push_back(static_cast<T>(v));
    }
    return out;
}

template <typename Seq> std::string toHex(const Seq& seq, int digits) {
    std::string out;
    char buf[8];
    for (auto v : seq) {
        std::snprintf(buf, sizeof buf, "%0*x", digits, static_cast<unsigned>(v));
        out += buf;
    }
    return out;
}

} // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> f = fields(line);
        std::string answer;
        if (f[0] == "name" && f.size() == 2) {
            answer = std::to_string(GlyphList::nameToUnicode(f[1]));
        } else if (f[0] == "value" && f.size() == 2) {
            answer = GlyphList::unicodeToName(std::stoi(f[1]));
        } else if (f[0] == "decode" && f.size() == 3) {
            std::vector<char> bytes = fromHex<char>(f[2], 2);
            answer =
                toHex(PdfEnc::byteToStr(bytes.data(), static_cast<int32_t>(bytes.size()), f[1]), 4);
        } else if (f[0] == "encode" && f.size() == 3) {
            std::vector<char16_t> units = fromHex<char16_t>(f[2], 4);
            std::vector<unsigned char> out;
            PdfEnc::strToBytes(std::u16string(units.begin(), units.end()), f[1], out);
            answer = toHex(out, 2);
        } else {
            std::cerr << "bad request: " << line << "\n";
            return 2;
        }
        std::cout << answer << "\n";
    }
    return 0;
}
