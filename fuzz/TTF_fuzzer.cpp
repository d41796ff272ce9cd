// libFuzzer target for the TrueType parser and subsetter, and the charset reader of CFF font
// programs. Input: one byte of options (bit 2: open face (bits 0-1) of a collection; bit 3:
// keep cmap; bit 4: keep the names too; bit 5: the font is a bare CFF program, whose charset
// is read), two big-endian glyph ids that join the subset, then the font file. The
// documented refusals are the parser's one message text, the subsetter's constant texts
// ("EOF", "TTFSubSet::...") and the charset reader's ("CffCharset::..."); a crash, a hang, a
// sanitizer report, another exception, a value that breaks the parser's bounds, a subset that
// is not a well-formed font file, or glyph names outside the program is a finding.
#include "pdf/font/CffCharset.h"
#include "pdf/font/TTF.h"
#include "pdf/font/TTFSubSet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* parseError = "TTF::ParseFontInToTables ::: parsing error in TTF";

void check(bool condition) {
    if (!condition)
        std::abort();
}

uint32_t big32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<unsigned char>(s[at + 1]) << 16 |
           static_cast<unsigned char>(s[at + 2]) << 8 | static_cast<unsigned char>(s[at + 3]);
}

// What the parser promises of any font it accepted.
void checkParsed(TTF& font) {
    const int32_t glyphs = font.getNumGlyphs();
    check(glyphs >= 0 && glyphs <= 65536);
    check(font.getHead().unitsPerEm > 0);
    check(font.getGlyphBoxCount() <= static_cast<size_t>(glyphs) ||
          !font.getDttf().glyphIds.empty());
    for (const TTFCMap* map :
         {&font.getSymbolCMap(), &font.getUnicodeCMap(), &font.getUcs4CMap()}) {
        check(map->size() <= TTF::maxMappedCodes);
        int32_t previous = -1;
        for (const auto& [code, m] : *map) {
            check(code > previous && code <= 0x10FFFF && m.glyph >= 0 && m.glyph < glyphs);
            previous = code;
        }
    }
    for (const auto& [key, value] : font.getKerningMap())
        check(static_cast<int32_t>(key >> 16) < glyphs &&
              static_cast<int32_t>(key & 0xFFFF) < glyphs);
    for (int32_t code : {0, 0x20, 0x41, 0xF041, 0x4E2D, 0x1F600, -1, 0x7FFFFFFF})
        font.getCodeWidth(code);
    int32_t code = 0;
    for (int32_t glyph : {0, 1, 3, 65535, -1})
        font.getMetricsForGlyph(glyph, code);
    for (int32_t glyph : {0, 1, 65535, -7})
        font.getGlyphBox(glyph);
}

// What the charset reader promises: glyph 0 is ".notdef", and every name lies in the program
// or is a standard string.
void checkCharset(std::string_view program) {
    std::vector<std::string_view> names;
    try {
        names = CffCharset::glyphNames(program);
    } catch (const char* text) {
        check(std::strncmp(text, "CffCharset::glyphNames ::: ", 27) == 0);
        return;
    }
    check(!names.empty() && names.size() <= 65535 && names[0] == ".notdef");
    const char* begin = program.data();
    const char* end = begin + program.size();
    for (std::string_view name : names) {
        const bool inProgram = name.data() >= begin && name.data() + name.size() <= end;
        check(inProgram || name.empty() || name.size() < 64);
    }
}

// What a CFF font as a simple font names its codes by: names a PDF name carries as they stand.
void checkCodeNames(const TTF& font) {
    std::vector<std::string> names;
    font.getGlyphNames(names);
    for (size_t code = 0; code < names.size(); ++code) {
        if (!font.getCharsetNamedCodes().test(code))
            continue;
        check(!names[code].empty() && names[code].size() <= 127);
        for (char c : names[code])
            check(c > 0x20 && c < 0x7F);
    }
}

// What the subsetter promises of any font it made: a table directory whose tables lie in the
// file, and a whole-file checksum that head's adjustment completes.
void checkSubset(const std::string& subset, size_t sourceSize) {
    check(subset.size() >= 12 && subset.size() <= sourceSize + 4 * 3 * 65538 + 1024);
    const uint32_t numTables =
        static_cast<unsigned char>(subset[4]) << 8 | static_cast<unsigned char>(subset[5]);
    check(numTables <= 12 && subset.size() >= 12 + 16 * numTables);
    for (uint32_t i = 0; i < numTables; ++i) {
        const uint64_t offset = big32(subset, 12 + 16 * i + 8);
        const uint64_t length = big32(subset, 12 + 16 * i + 12);
        check(offset % 4 == 0 && offset + length <= subset.size());
    }
    check(TTFSubSet::calcChecksum(reinterpret_cast<const unsigned char*>(subset.data()),
                                  subset.size()) == 0xB1B0AFBA);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    const uint8_t options = data[0];
    const std::string name =
        (options & 4) != 0 ? "fuzz.ttc," + std::to_string(options & 3) : "fuzz.ttf";
    if ((options & 32) != 0) {
        checkCharset(std::string_view(reinterpret_cast<const char*>(data + 5), size - 5));
        return 0;
    }
    const std::vector<unsigned char> bytes(data + 5, data + size);
    if (bytes.empty())
        return 0; // no bytes: the parser would read the named file
    try {
        TTF font(name, "", true, bytes);
        checkParsed(font);
        if (font.isCff()) {
            checkCharset(font.fontBytes().substr(static_cast<size_t>(font.getCffOffset()),
                                                 static_cast<size_t>(font.getCffLength())));
            checkCodeNames(font);
            return 0;
        }
        PdfGlyphMap glyphs;
        glyphs[data[1] << 8 | data[2]];
        glyphs[data[3] << 8 | data[4]];
        for (int32_t code : {0x41, 0x61, 0x4E2D})
            glyphs[font.charToGlyph(code).glyph];
        std::string subset;
        try {
            subset = TTFSubSet(font.getFileName(), font.fontBytes(), 0, glyphs,
                               font.getFaceOffset(), (options & 8) != 0, (options & 16) != 0)
                         .subset();
        } catch (const char* text) {
            check(std::strcmp(text, "EOF") == 0 || std::strncmp(text, "TTFSubSet::", 11) == 0);
            return 0;
        }
        checkSubset(subset, bytes.size());
        // The subset is outside data for the parser again.
        try {
            TTF again("subset.ttf", "", true,
                      std::vector<unsigned char>(subset.begin(), subset.end()));
            checkParsed(again);
        } catch (const char* text) {
            check(std::strcmp(text, parseError) == 0);
        }
    } catch (const char* text) {
        check(std::strcmp(text, parseError) == 0);
    }
    return 0;
}
