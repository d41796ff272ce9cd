// Subsets a TrueType font to the glyphs of a text, as a font writer embeds it: the font is
// parsed whole, each character of the UTF-8 text is looked up in its character maps, and the
// subsetter keeps those glyphs, their components and glyph 0 (and the cmap, as a simple font
// keeps it). For benchmarks against other subsetters and for profilers.
//   subset_driver [--index N] FONT TEXTFILE out.ttf
// --index picks face N of a collection (face 0 when a ".ttc" is given without it). A failure
// prints the message text and exits non-zero.
#include "pdf/font/TTF.h"
#include "pdf/font/TTFSubSet.h"
#include "util/FileUtil.h"
#include "util/StringUtil.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

// The code points of UTF-16 text, surrogate pairs joined.
std::vector<int32_t> codePoints(const std::u16string& text) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            out.push_back(0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

int fail(const char* text) {
    std::fprintf(stderr, "subset_driver: %s\n", text);
    return 1;
}

bool writeFile(const char* path, const std::string& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    std::string index;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--index") == 0) {
        index = argv[i + 1];
        i += 2;
    }
    if (argc - i != 3) {
        std::fprintf(stderr, "usage: subset_driver [--index N] FONT TEXTFILE out.ttf\n");
        return 2;
    }
    std::string name = argv[i];
    if (strEndsWith(name, ".ttc"))
        name += "," + (index.empty() ? std::string("0") : index);
    else if (!index.empty())
        return fail("--index needs a collection (.ttc)");

    std::string text;
    if (readFileBytes(argv[i + 1], text) != 0) {
        std::fprintf(stderr, "\n");
        return fail("cannot read the text file");
    }
    const std::u16string wide = utf8ToWide(text);
    if (wide.empty() && !text.empty())
        return fail("the text file is not UTF-8");

    try {
        TTF font(name, "", true, {});
        if (font.getTables().empty())
            return fail("not a TrueType or OpenType font name");
        PdfGlyphMap glyphs;
        for (int32_t c : codePoints(wide)) {
            const PdfGlyphMetrics m = font.charToGlyph(c);
            if (!m.empty())
                glyphs[m.glyph];
        }
        TTFSubSet subsetter(font.getFileName(), font.fontBytes(), 0, glyphs, font.getFaceOffset(),
                            true, false);
        if (!writeFile(argv[i + 2], subsetter.subset()))
            return fail("cannot write the output file");
    } catch (const char* message) {
        return fail(message);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}
