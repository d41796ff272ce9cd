// Real fonts from Debian's packages cut short at many offsets, and the fuzz target's seeds: in the
// header, in the table directory, at and around every table's start and end, and spread over the
// file. Each cut either parses (it keeps every table) or fails with the parser's one message text,
// and the subsetter on what parses either gives a font that parses again or throws a message text.
// The sanitizer build runs the same cuts.
#include "pdf/font/CffCharset.h"
#include "pdf/font/TTF.h"
#include "pdf/font/TTFSubSet.h"

#include "SfntBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The offsets to cut at: every byte of the header and directory, each table's start and end
// with the bytes on either side, evenly spread ones and the whole. Not 0: no bytes would mean "read
// the file".
std::set<size_t> cutsOf(const TTF& font, size_t size, size_t spread) {
    std::set<size_t> cuts;
    const size_t header = font.getFaceOffset() + 12 + 16 * font.getTables().size();
    for (size_t at = 1; at <= header + 4 && at < size; ++at)
        cuts.insert(at);
    for (const auto& [tag, entry] : font.getTables())
        for (size_t at : {size_t{entry.offset}, size_t{entry.offset} + entry.length})
            for (size_t near = at - std::min<size_t>(at, 1); near <= at + 1; ++near)
                if (near > 0 && near <= size)
                    cuts.insert(near);
    for (size_t k = 1; k < spread; ++k)
        cuts.insert(size * k / spread);
    cuts.insert(size);
    return cuts;
}

void checkCuts(const std::string& name, const std::string& path, size_t spread) {
    SCOPED_TRACE(name);
    const std::string whole = readAll(path);
    ASSERT_FALSE(whole.empty()) << path << " is missing (scripts/setup-deps.sh installs it)";
    const TTF reference(name, "", false, sfnt::toVector(whole));
    // Where the last table ends: every shorter cut loses some of a table.
    size_t end = 0;
    for (const auto& [tag, entry] : reference.getTables())
        end = std::max<size_t>(end, size_t{entry.offset} + entry.length);

    PdfGlyphMap glyphs;
    for (int32_t code : {0x41, 0x67, 0x4E2D, 0x6587, 0xE9})
        if (const PdfGlyphMetrics m = reference.charToGlyph(code); !m.empty())
            glyphs[m.glyph];
    size_t parsed = 0;
    for (size_t cut : cutsOf(reference, whole.size(), spread)) {
        // Past the face's last table a cut only drops bytes the face does not use.
        if (cut > end && cut < whole.size())
            continue;
        std::vector<unsigned char> bytes(whole.begin(), whole.begin() + cut);
        try {
            TTF font(name, "", false, bytes);
            ++parsed;
            EXPECT_GE(cut, end) << "cut at " << cut << " parsed";
            if (font.isCff())
                continue;
            const std::string subset =
                TTFSubSet(name, font.fontBytes(), 0, glyphs, font.getFaceOffset(), true, false)
                    .subset();
            TTF again("subset.ttf", "", false, sfnt::toVector(subset));
            EXPECT_EQ(again.getGlyphBoxCount(), font.getGlyphBoxCount());
        } catch (const char* text) {
            EXPECT_STREQ(text, "TTF::ParseFontInToTables ::: parsing error in TTF")
                << "cut at " << cut;
            EXPECT_LT(cut, end) << "cut at " << cut << " failed";
        }
    }
    EXPECT_GT(parsed, 0u) << "no cut kept every table";
}

} // namespace

TEST(TTFCuts, DejaVuSansLongLocaAndKerning) {
    checkCuts("DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 64);
}

TEST(TTFCuts, NotoMonoShortLoca) {
    checkCuts("NotoMono-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoMono-Regular.ttf", 64);
}

TEST(TTFCuts, DroidSansFallbackCjk) {
    checkCuts("DroidSansFallbackFull.ttf",
              "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 16);
}

TEST(TTFCuts, NimbusSansOpenTypeCff) {
    checkCuts("NimbusSans-Regular.otf",
              "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 64);
}

// Its second face: the cuts meet the collection header and both faces' directories.
TEST(TTFCuts, WenQuanYiCollectionSecondFace) {
    checkCuts("wqy-microhei.ttc,1", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 8);
}

// The fuzz target's seeds (five option bytes, then a font; see fuzz/TTF_fuzzer.cpp): each
// parses or fails with the parser's text, and what parses subsets to a font that parses; a
// bare CFF program's charset names its glyphs.
TEST(TTFCuts, FuzzSeedCorpusReplays) {
    const char* source = std::getenv("QEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) /
                                                                 "fuzz" / "corpus" / "ttf")) {
        SCOPED_TRACE(entry.path().string());
        const std::string input = readAll(entry.path().string());
        ASSERT_GT(input.size(), 5u);
        const unsigned options = static_cast<unsigned char>(input[0]);
        if ((options & 32) != 0) {
            const std::vector<std::string_view> names = CffCharset::glyphNames(input.substr(5));
            ASSERT_GT(names.size(), 3u);
            EXPECT_EQ(names[0], ".notdef");
            EXPECT_NE(names[1], "");
            ++files;
            continue;
        }
        const std::string name =
            (options & 4) != 0 ? "seed.ttc," + std::to_string(options & 3) : "seed.ttf";
        const TTF font(name, "", true, sfnt::toVector(input.substr(5)));
        ++files;
        if (font.isCff())
            continue;
        PdfGlyphMap glyphs;
        glyphs[static_cast<unsigned char>(input[1]) << 8 | static_cast<unsigned char>(input[2])];
        glyphs[font.charToGlyph(0x41).glyph];
        const std::string subset =
            TTFSubSet(name, font.fontBytes(), 0, glyphs, font.getFaceOffset(), (options & 8) != 0,
                      (options & 16) != 0)
                .subset();
        if ((options & 24) != 0) {
            const TTF again("subset.ttf", "", true, sfnt::toVector(subset));
            EXPECT_EQ(again.getNumGlyphs(), font.getNumGlyphs());
        }
    }
    EXPECT_GE(files, 5u);
}
