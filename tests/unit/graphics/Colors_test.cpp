/*
 * Pins down how each colour class turns its components into a stored value, a kind number and an
 * RGB preview. Most checks run as tables: a row holds a built colour, the component values its
 * getters should return and the preview expected, and a loop passes each row to one shared preview
 * check. Fractions are clamped before use and previews are truncated, not rounded, so the expected
 * bytes are exact. Colours built from integers keep their components but preview as black.
 * Equality and hash codes are checked beside the values, since they look at components and not at
 * the preview.
 */
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/SpotColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct Rgb {
    int r, g, b;
};

// Non-fatal checks, so one failing row still reports all its wrong channels, each tagged with the
// row's text. Every preview must be opaque.
void expectPreview(const ColorOneRaw& c, Rgb want, const std::string& what) {
    EXPECT_EQ(c.getAlpha(), 255) << what;
    EXPECT_EQ(c.getRed(), want.r) << what;
    EXPECT_EQ(c.getGreen(), want.g) << what;
    EXPECT_EQ(c.getBlue(), want.b) << what;
}

// NaN compares false with every number, so a clamp made of comparisons alone can let it through;
// the colours below must turn it into 0.
const float undefinedValue = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(ArgbColor, WordAndBytes) {
    EXPECT_EQ(ArgbColor().getValue(), 0xFF000000u);
    ArgbColor c(0x12, 0x34, 0x56);
    EXPECT_EQ(c.getValue(), 0xFF123456u);
    // The single-word form keeps the alpha it is given, here 0x80, while the three-byte form above
    // fills in 0xFF.
    ArgbColor w(0x80FF7F01u);
    EXPECT_EQ(w.getAlpha(), 0x80);
    EXPECT_EQ(w.getRed(), 0xFF);
    EXPECT_EQ(w.getGreen(), 0x7F);
    EXPECT_EQ(w.getBlue(), 0x01);
}

TEST(Colors, KindFollowsTheClass) {
    PdfColorSpot spot("Gold", 1.0f, &GrayColor::level0);
    const ColorOneRaw rgb(1, 2, 3);
    const ColorOneRaw wrapped(ArgbColor(0xFF102030u));
    const GrayColor gray(0.5f);
    const CMYKColor cmyk(0.0f, 0.0f, 0.0f, 0.0f);
    const SpotColor tint(&spot, 0.5f);
    const ExtendedColorOneRaw tiling(colorKindTilingPattern);
    const ExtendedColorOneRaw shading(colorKindShadingPattern);
    EXPECT_EQ(colorKindOf(rgb), 0);
    EXPECT_EQ(colorKindOf(wrapped), 0);
    EXPECT_EQ(wrapped.getRed(), 0x10);
    EXPECT_EQ(colorKindOf(gray), 1);
    EXPECT_EQ(colorKindOf(cmyk), 2);
    EXPECT_EQ(colorKindOf(tint), 3);
    EXPECT_EQ(colorKindOf(tiling), 4);
    EXPECT_EQ(colorKindOf(shading), 5);
    EXPECT_EQ(gray.getKind(), 1);
    EXPECT_EQ(tiling.getKind(), 4);

    // Kinds 1 to 3 exist only with their fields.
    for (int32_t kind : {1, 2, 3}) {
        // Braces matter here: with parentheses the statement would declare a variable named kind
        // instead of building a colour from it.
        EXPECT_THROW(ExtendedColorOneRaw{kind}, const char*) << kind;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_THROW((ExtendedColorOneRaw{kind, 1.0f, 1.0f, 1.0f}), const char*) << kind;
    }
    ExtendedColorOneRaw fractions(4, 0.5f, 2.0f, -1.0f);
    expectPreview(fractions, {127, 255, 0}, "pattern kind with fractions");
}

TEST(Colors, Gray) {
    struct Case {
        GrayColor color;
        float gray;
        Rgb preview;
        const char* what;
    };
    const Case cases[] = {
        {GrayColor(0.5f), 0.5f, {127, 127, 127}, "float 0.5: 127.5 truncated"},
        {GrayColor(1.7f), 1.0f, {255, 255, 255}, "float above 1 clamped"},
        {GrayColor(-3.0f), 0.0f, {0, 0, 0}, "float below 0 clamped"},
        {GrayColor(undefinedValue), 0.0f, {0, 0, 0}, "undefined float is 0"},
        {GrayColor(0.25), 0.25f, {63, 63, 63}, "double goes through float"},
        {GrayColor(int32_t(128)),
         static_cast<float>(128 / 255.0),
         {0, 0, 0},
         "integer: level / 255, preview black"},
        {GrayColor(int32_t(300)), 1.0f, {0, 0, 0}, "integer above 255 clamped"},
        {GrayColor(int32_t(-5)), 0.0f, {0, 0, 0}, "negative integer clamped"},
    };
    for (const Case& c : cases) {
        // Exact comparison works because the integer row's expected value is also divided in
        // double and then narrowed to float.
        EXPECT_EQ(c.color.getGray(), c.gray) << c.what;
        expectPreview(c.color, c.preview, c.what);
    }

    EXPECT_EQ(GrayColor::level0.getGray(), 0.0f);
    // The level counts in steps of 255, so level1 is nearly black, not white.
    EXPECT_EQ(GrayColor::level1.getGray(), static_cast<float>(1 / 255.0));
    expectPreview(GrayColor::level1, {0, 0, 0}, "level1");

    GrayColor half(0.5f), same(0.5f), other(0.6f);
    EXPECT_TRUE(half.equals(&same));
    EXPECT_FALSE(half.equals(&other));
    EXPECT_FALSE(half.equals(nullptr));
    // The hashes fit the gray value cut to an integer, so unequal grays such as 0.5 and 0.6 may
    // share one.
    EXPECT_EQ(half.hashCode(), 0);
    EXPECT_EQ(GrayColor(1.0f).hashCode(), 1);
}

TEST(Colors, Cmyk) {
    struct Case {
        CMYKColor color;
        float c, m, y, k;
        Rgb preview;
        const char* what;
    };
    // A channel is 1 less its ink less black, clamped, then times 255: with cyan and black at 0.6,
    // red is 1 - 0.6 - 0.6 = -0.2, giving 0.
    const Case cases[] = {
        {CMYKColor(0.0f, 0.0f, 0.0f, 0.0f), 0, 0, 0, 0, {255, 255, 255}, "no ink is white"},
        {CMYKColor(1.0f, 0.0f, 0.0f, 0.0f), 1, 0, 0, 0, {0, 255, 255}, "cyan"},
        // 1 - 0.6f is a shade below 0.4: 101.99... truncated.
        {CMYKColor(0.6f, 0.0f, 0.0f, 0.6f),
         0.6f,
         0,
         0,
         0.6f,
         {0, 101, 101},
         "red fraction -0.2 clamped"},
        {CMYKColor(2.0f, -1.0f, undefinedValue, 0.0f),
         1,
         0,
         0,
         0,
         {0, 255, 255},
         "components clamped, undefined is 0"},
        {CMYKColor(int32_t(255), 0, 0, 0),
         1,
         0,
         0,
         0,
         {0, 0, 0},
         "integers: value / 255, preview black"},
        {CMYKColor(int32_t(510), -3, 0, 0), 1, 0, 0, 0, {0, 0, 0}, "integers clamped"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.getCyan(), c.c) << c.what;
        EXPECT_EQ(c.color.getMagenta(), c.m) << c.what;
        EXPECT_EQ(c.color.getYellow(), c.y) << c.what;
        EXPECT_EQ(c.color.getBlack(), c.k) << c.what;
        expectPreview(c.color, c.preview, c.what);
    }
    CMYKColor a(0.1f, 0.2f, 0.3f, 0.4f), b(0.1f, 0.2f, 0.3f, 0.4f), d(0.1f, 0.2f, 0.3f, 0.5f);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&d));
    EXPECT_FALSE(a.equals(nullptr));
    // Fits an exclusive or of the truncated components: three ones leave 1, while a pair cancels
    // to 0.
    EXPECT_EQ(CMYKColor(1.0f, 0.0f, 1.0f, 1.0f).hashCode(), 1);
    EXPECT_EQ(CMYKColor(1.0f, 1.0f, 0.0f, 0.0f).hashCode(), 0);
}

TEST(Colors, SpotPreviewsThroughItsAlternate) {
    const ColorOneRaw red(255, 0, 0);
    const ColorOneRaw mixed(0, 100, 200);
    PdfColorSpot redSpot("Red", 0.25f, &red);
    PdfColorSpot mixedSpot("Mixed", 1.0f, &mixed);

    expectPreview(SpotColor(&mixedSpot, 0.0f), {255, 255, 255}, "tint 0 is white");
    expectPreview(SpotColor(&mixedSpot, 1.0f), {0, 100, 200}, "tint 1 is the alternate");
    // A channel is 255 less tint times (255 less the alternate's): for 100 that is 255 - 0.5 * 155
    // = 177.5, cut to 177.
    expectPreview(SpotColor(&mixedSpot, 0.5f), {127, 177, 227}, "tint 0.5");
    // Blue is 255 - 3 * 55 = 90, still in range; red and green fall below 0 and stop there.
    expectPreview(SpotColor(&mixedSpot, 3.0f), {0, 0, 90}, "tint kept, preview clamped");
    EXPECT_EQ(SpotColor(&mixedSpot, 3.0f).getTint(), 3.0f);
    EXPECT_EQ(SpotColor(&mixedSpot, undefinedValue).getTint(), 0.0f);

    // Made from the space alone: the space's tint.
    SpotColor fromSpace(&redSpot);
    EXPECT_EQ(fromSpace.getTint(), 0.25f);
    // The colour hands back the very pointer it was given, so the space must outlive it.
    EXPECT_EQ(fromSpace.getSpot(), &redSpot);
    expectPreview(fromSpace, {255, 191, 191}, "the space's tint");

    EXPECT_THROW(SpotColor(nullptr, 1.0f), const char*);
    EXPECT_THROW(SpotColor(nullptr), const char*);

    // Equal tints are equal, whatever the spaces.
    SpotColor a(&redSpot, 0.5f), b(&mixedSpot, 0.5f), c(&redSpot, 0.6f);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&c));
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_EQ(c.hashCode(), 0);
}
