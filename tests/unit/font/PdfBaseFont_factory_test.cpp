// The factory's choices of kind, encoding and embedding, its cache, and the static helpers
// around it. The kinds are stand-ins that record what they were asked for; the cache is
// process-wide, so every test asks for names of its own.
#include "pdf/font/PdfBaseFont.h"

#include "StandInFont.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace std::string_literals;

namespace {

struct Choice {
    const char* name;
    const char* encoding;
    bool embedded;
    // What the factory should make: "" for no font.
    const char* kind;
    const char* passedEncoding;
    bool passedEmbedded;
    bool fastWinAnsi;
};

const Choice choices[] = {
    // A standard font is never embedded; "winansi" and "" are "1252", and "1252" sums
    // widths straight from the table.
    {"Helvetica", "winansi", true, "T1F", "1252", false, true},
    {"Times-Roman", "", false, "T1F", "1252", false, true},
    {"ZapfDingbats", "Identity-H", true, "T1F", "Identity-H", false, false},
    {"Courier", "macroman", false, "T1F", "MacRoman", false, false},
    // The suffix makes it no standard name and no file name.
    {"Helvetica,Bold", "1252", false, "", "", false, false},
    // Case-sensitive names and encodings.
    {"helvetica", "1252", false, "", "", false, false},
    {"Courier", "WinAnsi", false, "T1F", "WinAnsi", false, false},
    // AFM metrics: the embedding is the caller's.
    {"/f/Metrics.afm", "1252", true, "T1F", "1252", true, true},
    {"/f/Metrics.afm", "PDF", false, "T1F", "PDF", false, false},
    // TrueType: Identity-H and Identity-V give a Unicode font, always embedded.
    {"/f/Sans.ttf", "Identity-H", false, "TTFUni", "Identity-H", true, false},
    {"/f/Sans.ttf", "Identity-V", false, "TTFUni", "Identity-V", true, false},
    {"/f/Sans.ttf", "1252", false, "TTF", "1252", false, true},
    {"/f/Sans.ttf", "1250", true, "TTF", "1250", true, false},
    {"/f/Serif.otf,Bold", "", false, "TTF", "1252", false, true},
    {"/f/Serif.otf,bolditalic", "Identity-H", false, "TTFUni", "Identity-H", true, false},
    // A collection face: ".ttc," after at least one character.
    {"/f/Micro.ttc,1", "Identity-H", false, "TTFUni", "Identity-H", true, false},
    {"/f/Micro.ttc,0,Italic", "1252", false, "TTF", "1252", false, true},
    {".ttc,1", "1252", false, "", "", false, false},
    {"/f/Micro.ttc", "1252", false, "", "", false, false},
    // Endings the factory does not know.
    {"/f/Sans.TTF", "1252", false, "", "", false, false},
    {"/f/readme.txt", "1252", false, "", "", false, false},
    {"/f/Sans.ttf.gz", "Identity-H", false, "", "", false, false},
};

} // namespace

TEST(PdfBaseFontFactory, ChoosesKindEncodingAndEmbedding) {
    for (const Choice& c : choices) {
        StandInKinds kinds;
        SCOPED_TRACE(std::string(c.name) + " / " + c.encoding);
        std::shared_ptr<PdfBaseFont> font =
            PdfBaseFont::createFont(c.name, c.encoding, c.embedded, false, nullptr, nullptr);
        const auto& made = StandInKinds::requests();
        if (*c.kind == '\0') {
            EXPECT_EQ(font, nullptr);
            EXPECT_TRUE(made.empty());
            continue;
        }
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].kind, c.kind);
        // The name goes to the kind as it was given, suffix and face index included.
        EXPECT_EQ(made[0].name, c.name);
        EXPECT_EQ(made[0].encoding, c.passedEncoding);
        EXPECT_EQ(made[0].embedded, c.passedEmbedded);
        EXPECT_EQ(font->isFastWinAnsi(), c.fastWinAnsi);
    }
}

TEST(PdfBaseFontFactory, NamesAndEncodingsOutOfBoundsGiveNoFont) {
    StandInKinds kinds;
    const std::string longPath = "/" + std::string(PdfBaseFont::maxNameLength, 'a') + ".ttf";
    const std::string longEncoding =
        "#simple 32 " + std::string(PdfBaseFont::maxEncodingLength, '4');
    const std::pair<std::string, std::string> refused[] = {
        {"", "1252"},
        {longPath, "1252"},
        // A line feed would let two requests share a cache key.
        {"/f/a\nb.ttf", "1252"},
        // A NUL would shorten the path the kind opens.
        {"/f/a\0.ttf"s, "1252"},
        {"/f/Sans.ttf", "12\0"
                        "52"s},
        {"/f/Sans.ttf", longEncoding},
    };
    for (const auto& [name, enc] : refused) {
        EXPECT_EQ(PdfBaseFont::createFont(name, enc, false, true, nullptr, nullptr), nullptr);
        EXPECT_EQ(PdfBaseFont::createFont(name, enc, false), nullptr);
    }
    EXPECT_TRUE(StandInKinds::requests().empty());
    // The bounds themselves are accepted.
    const std::string atBound = "/" + std::string(PdfBaseFont::maxNameLength - 5, 'b') + ".ttf";
    EXPECT_NE(PdfBaseFont::createFont(atBound, "1252", false, false, nullptr, nullptr), nullptr);
}

TEST(PdfBaseFontFactory, CachedFontsAreSharedUnderOneKey) {
    StandInKinds kinds;
    // One key: name, normalized encoding, embedding as settled.
    auto a = PdfBaseFont::createFont("Courier-Bold", "winansi", true);
    auto b = PdfBaseFont::createFont("Courier-Bold", "", false);
    auto c = PdfBaseFont::createFont("Courier-Bold", "1252", false, true, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    auto u1 = PdfBaseFont::createFont("/cache/Sans.ttf", "Identity-H", false);
    auto u2 = PdfBaseFont::createFont("/cache/Sans.ttf", "Identity-H", true);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(StandInKinds::requests().size(), 2u);

    // Other keys: the embedding of a file font, the encoding, the suffix.
    auto plain = PdfBaseFont::createFont("/cache/Sans.ttf", "1252", false);
    auto embedded = PdfBaseFont::createFont("/cache/Sans.ttf", "1252", true);
    auto bold = PdfBaseFont::createFont("/cache/Sans.ttf,Bold", "1252", false);
    EXPECT_NE(plain, embedded);
    EXPECT_NE(plain, bold);
    EXPECT_NE(plain, u1);

    // Uncached requests always make a font of their own and leave the cache alone.
    auto own = PdfBaseFont::createFont("/cache/Sans.ttf", "1252", false, false, nullptr, nullptr);
    EXPECT_NE(own, plain);
    EXPECT_EQ(PdfBaseFont::createFont("/cache/Sans.ttf", "1252", false), plain);
}

TEST(PdfBaseFontFactory, DefaultFontIsHelveticaInWinAnsi) {
    StandInKinds kinds;
    auto font = PdfBaseFont::createFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(StandInKinds::requests().at(0).name, "Helvetica");
    EXPECT_EQ(font, PdfBaseFont::createFont("Helvetica", "1252", false));
    EXPECT_FALSE(font->isEmbedded());
    EXPECT_TRUE(font->isFastWinAnsi());
}

TEST(PdfBaseFontFactory, FailedConstructionLeavesAnEntryThatTriesAgain) {
    StandInKinds kinds;
    StandInKinds::failing().insert("/retry/Sans.ttf");
    EXPECT_EQ(PdfBaseFont::createFont("/retry/Sans.ttf", "1252", false), nullptr);
    EXPECT_EQ(PdfBaseFont::createFont("/retry/Sans.ttf", "1252", false), nullptr);
    EXPECT_EQ(StandInKinds::requests().size(), 2u);
    StandInKinds::failing().clear();
    auto font = PdfBaseFont::createFont("/retry/Sans.ttf", "1252", false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(PdfBaseFont::createFont("/retry/Sans.ttf", "1252", false), font);
    EXPECT_EQ(StandInKinds::requests().size(), 3u);
}

TEST(PdfBaseFontFactory, FontBytesReachTheKind) {
    StandInKinds kinds;
    const std::vector<unsigned char> file{1, 2, 3};
    const std::vector<unsigned char> program{4};
    PdfBaseFont::createFont("/bytes/Sans.ttf", "1252", false, false, &file, nullptr);
    PdfBaseFont::createFont("/bytes/M.afm", "1252", true, false, &file, &program);
    const auto& made = StandInKinds::requests();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].fontBytes, &file);
    EXPECT_EQ(made[1].fontBytes, &file);
    EXPECT_EQ(made[1].secondBytes, &program);
}

TEST(PdfBaseFontFactory, WithoutTheKindsThereIsNoFont) {
    // The library has no font kind of its own yet: every request is answered with no font,
    // and the names of a file are empty.
    PdfFontKinds::reset();
    EXPECT_EQ(PdfBaseFont::createFont("/none/Sans.ttf", "Identity-H", false), nullptr);
    EXPECT_EQ(PdfBaseFont::createFont("Symbol", "1252", false, false, nullptr, nullptr), nullptr);
    std::vector<std::string> names{"stale"};
    PdfBaseFont::getAllFontNames("/none/Sans.ttf", "1252", nullptr, names);
    EXPECT_TRUE(names.empty());
}

TEST(PdfBaseFontFactory, NamesOfAFontFile) {
    StandInKinds kinds;
    StandInKinds::onMake() = [](StandInFont& f) {
        f.postScriptName = "DejaVuSans";
        f.familyNames = {{"3", "1", "1033", "DejaVu Sans"}};
        f.fullNames = {{"1", "0", "0", "DejaVu Sans"}, {"3", "1", "1033", "DejaVu Sans Book"}};
        f.allNames = {{"3", "1", "1033", "Copyright"}};
    };
    std::vector<std::string> names;
    PdfBaseFont::getAllFontNames("/names/Sans.ttf", "Identity-H", nullptr, names);
    const std::vector<std::string> expected{
        "DejaVuSans",  "3", "1", "1033", "DejaVu Sans",     "1", "0", "0",
        "DejaVu Sans", "3", "1", "1033", "DejaVu Sans Book"};
    EXPECT_EQ(names, expected);
    // A TrueType name is read as a simple font in "1252", not embedded, whatever the
    // encoding asked for.
    ASSERT_EQ(StandInKinds::requests().size(), 1u);
    EXPECT_EQ(StandInKinds::requests()[0].kind, "TTF");
    EXPECT_EQ(StandInKinds::requests()[0].encoding, "1252");
    EXPECT_FALSE(StandInKinds::requests()[0].embedded);

    std::vector<PdfBaseFont::NameRow> rows;
    PdfBaseFont::getAllNameEntries("/names/Micro.ttc,1", "1252", nullptr, rows);
    EXPECT_EQ(rows.size(), 1u);
    rows.clear();
    // The full names accept a collection without a face index; the other readers do not.
    PdfBaseFont::getFullFontNames("/names/Micro.ttc", "1252", nullptr, rows);
    EXPECT_EQ(rows.size(), 2u);
    rows.clear();
    PdfBaseFont::getAllNameEntries("/names/Micro.ttc", "1252", nullptr, rows);
    EXPECT_TRUE(rows.empty());
    // Any other name goes through the factory, uncached.
    PdfBaseFont::getAllFontNames("Symbol", "1252", nullptr, names);
    EXPECT_EQ(names.front(), "DejaVuSans");
    EXPECT_EQ(StandInKinds::requests().back().kind, "T1F");
}

TEST(PdfBaseFont, BaseNameDropsOneStyleSuffix) {
    const std::pair<const char*, const char*> cases[] = {
        {"/f/Sans.ttf,Bold", "/f/Sans.ttf"},
        {"/f/Sans.ttf,bold", "/f/Sans.ttf"},
        {"/f/Sans.ttf,Italic", "/f/Sans.ttf"},
        {"/f/Sans.ttf,italic", "/f/Sans.ttf"},
        {"/f/Sans.ttf,BoldItalic", "/f/Sans.ttf"},
        {"/f/Sans.ttf,bolditalic", "/f/Sans.ttf"},
        {"/f/Micro.ttc,1,Bold", "/f/Micro.ttc,1"},
        {"/f/Sans.ttf,BOLD", "/f/Sans.ttf,BOLD"},
        {"/f/Sans.ttf,Bold,Bold", "/f/Sans.ttf,Bold"},
        {",Bold", ""},
        {"Bold", "Bold"},
        {"", ""},
    };
    for (const auto& [name, base] : cases)
        EXPECT_EQ(PdfBaseFont::getBaseName(name), base) << name;
}

TEST(PdfBaseFont, NormalizeEncoding) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "1252"},
        {"winansi", "1252"},
        {"macroman", "MacRoman"},
        {"WinAnsi", "WinAnsi"},
        {"MacRoman", "MacRoman"},
        {"1250", "1250"},
        {"Identity-H", "Identity-H"},
        {"#simple 32 41", "#simple 32 41"},
    };
    for (const auto& [enc, normal] : cases)
        EXPECT_EQ(PdfBaseFont::normalizeEncoding(enc), normal) << enc;
}

TEST(PdfBaseFont, SubsetTagsHaveTheirFormAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string tag = PdfBaseFont::createSubsetPrefix();
        // Six capital letters and "+", the form readers take for a subset.
        ASSERT_EQ(tag.size(), 7u) << tag;
        EXPECT_EQ(tag.substr(0, 2), "LU");
        for (size_t k = 2; k < 6; ++k)
            EXPECT_TRUE(tag[k] >= 'A' && tag[k] <= 'Z') << tag;
        EXPECT_EQ(tag[6], '+');
        // Drawn within one clock tick, one after the other: never the same twice.
        EXPECT_TRUE(seen.insert(tag).second) << tag;
    }
}

TEST(PdfBaseFont, KerningKeysStayUnsigned) {
    EXPECT_EQ(PdfBaseFont::kerningKey(1, 2), 0x10002u);
    EXPECT_EQ(PdfBaseFont::kerningKey(0xFFFF, 0xFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(PdfBaseFont::kerningKey(0x8000, 0), 0x80000000u);
}
