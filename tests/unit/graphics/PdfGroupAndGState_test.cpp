/*
 * Sets entries on a transparency group and an extended graphics state and compares the written
 * dictionaries as exact text, so the order of entries counts too. The two treat false differently:
 * a group drops the flag, while a graphics state writes the entry with the value false. A clone is
 * checked for its dynamic type because it comes back as a plain PdfElem.
 */
#include "pdf/graphics/PdfExtGState.h"
#include "pdf/graphics/PdfTranspGroup.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"

#include "GraphicsTestKit.h"

#include <functional>

TEST(PdfTranspGroup, Flags) {
    PdfTranspGroup group;
    EXPECT_EQ(writeText(group), "<</S/Transparency>>");
    group.setIsolated(true);
    group.setKnockout(true);
    EXPECT_EQ(writeText(group), "<</S/Transparency/I true/K true>>");
    group.setIsolated(true);
    EXPECT_EQ(writeText(group), "<</S/Transparency/I true/K true>>");
    // Only /I goes; /K stays as it was. A missing flag means false in PDF, so removal is enough.
    group.setIsolated(false);
    EXPECT_EQ(writeText(group), "<</S/Transparency/K true>>");
    group.setKnockout(false);
    EXPECT_EQ(writeText(group), "<</S/Transparency>>");
    group.setKnockout(false); // nothing to remove
    EXPECT_EQ(writeText(group), "<</S/Transparency>>");

    group.setKnockout(true);
    std::unique_ptr<PdfElem> copy = group.clone();
    EXPECT_NE(dynamic_cast<PdfTranspGroup*>(copy.get()), nullptr);
    EXPECT_EQ(writeText(*copy), "<</S/Transparency/K true>>");
}

TEST(PdfExtGState, EachSetterPutsItsEntry) {
    struct Case {
        std::function<void(PdfExtGState&)> set;
        const char* text;
    };
    // Overprint mode comes out as 0 or 1: both 5 and -1 are written as 1. The opacities are exact
    // in binary and print short, while the smoothness is a double and shows the digits of the
    // nearest value to 0.02.
    const Case cases[] = {
        {[](PdfExtGState& g) { g.setOverPrintStroking(true); }, "<</OP true>>"},
        {[](PdfExtGState& g) { g.setOverPrintNonStroking(false); }, "<</op false>>"},
        {[](PdfExtGState& g) { g.setOverPrintMode(5); }, "<</OPM 1>>"},
        {[](PdfExtGState& g) { g.setOverPrintMode(-1); }, "<</OPM 1>>"},
        {[](PdfExtGState& g) { g.setOverPrintMode(0); }, "<</OPM 0>>"},
        {[](PdfExtGState& g) { g.setStrokeOpacity(0.5f); }, "<</CA 0.5>>"},
        {[](PdfExtGState& g) { g.setFillOpacity(0.25f); }, "<</ca 0.25>>"},
        {[](PdfExtGState& g) { g.setAlphaIsShape(true); }, "<</AIS true>>"},
        {[](PdfExtGState& g) { g.setTextKnockout(false); }, "<</TK false>>"},
        {[](PdfExtGState& g) {
             g.setBlendMode(std::make_unique<PdfIdentifier>(PdfNames::Multiply));
         },
         "<</BM/Multiply>>"},
        {[](PdfExtGState& g) {
             // An array lists blend modes in order of preference, so Screen has to stay ahead of
             // Normal.
             auto modes =
                 std::make_unique<PdfArr>(std::make_unique<PdfIdentifier>(PdfNames::Screen));
             modes->add(std::make_unique<PdfIdentifier>(PdfNames::Normal));
             g.setBlendMode(std::move(modes));
         },
         "<</BM[/Screen/Normal]>>"},
        {[](PdfExtGState& g) { g.setSmoothness(0.02); }, "<</SM 0.02000000000000000042>>"},
        {[](PdfExtGState& g) { g.setStrokeAdjustment(true); }, "<</SA true>>"},
    };
    for (const Case& c : cases) {
        // A fresh state per case, so the expected text holds the one entry under test.
        PdfExtGState g;
        EXPECT_EQ(writeText(g), "<<>>");
        c.set(g);
        EXPECT_EQ(writeText(g), c.text);
    }
    PdfExtGState g;
    EXPECT_EQ(thrownText([&] { g.setBlendMode(nullptr); }),
              "PdfExtGState::setBlendMode ::: no blend mode");
}

TEST(PdfExtGState, SettingAgainKeepsOneEntryInItsPlace) {
    PdfExtGState g;
    g.setFillOpacity(0.5f);
    g.setStrokeOpacity(0.5f);
    g.setBlendMode(std::make_unique<PdfIdentifier>(PdfNames::Multiply));
    g.setFillOpacity(1.0f);
    g.setBlendMode(std::make_unique<PdfIdentifier>(PdfNames::Darken));
    // /ca stays first although it was set again after /CA: a new value replaces the old one where
    // it stands, and only new keys go to the end.
    EXPECT_EQ(writeText(g), "<</ca 1./CA 0.5/BM/Darken>>");
    std::unique_ptr<PdfElem> copy = g.clone();
    EXPECT_NE(dynamic_cast<PdfExtGState*>(copy.get()), nullptr);
}
