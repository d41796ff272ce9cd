/*
 * Turns spot colours into PDF Separation arrays and looks up their records in the engine,
 * comparing the results as exact text. The array goes back to the caller, while its tint function
 * is stored in the document as an object of its own. Expected references are therefore built from
 * the next free object number, which has to be read before the call that uses it up. Spots and
 * alternates are passed and compared by address, so two equal colours would not stand in for each
 * other.
 */
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfColorSpaceDetails.h"
#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/SpotColor.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNumber.h"

#include "GraphicsTestKit.h"

namespace {

std::string ref(int32_t n) {
    return std::to_string(n) + " 0 R";
}

// Goes through PdfNumber so that the expected digits of a value such as 0.2f are formed just as
// they are in the written array.
std::string f(float v) {
    return writeText(PdfNumber(v));
}

} // namespace

TEST(PdfColorSpot, SeparationArrayByAlternate) {
    // The cases hold only pointers to these three colours, so they have to live until the loop
    // ends.
    const CMYKColor cmyk(0.0f, 0.2f, 0.6f, 0.1f);
    const ColorOneRaw orange(255, 128, 0);
    const GrayColor gray(0.3f);
    struct Case {
        const char* name;
        const ColorOneRaw* alternate;
        // c0 and c1 are the function's results at tint 0 and tint 1. With N = 1 the steps between
        // are linear: gray 0.3 at tint 0.5 gives 1 + 0.5 * (0.3 - 1) = 0.65.
        std::string space, c0, c1;
    };
    const Case cases[] = {
        {"Gold", &cmyk, "/DeviceCMYK", "[0. 0. 0. 0.]",
         "[0. " + f(0.2f) + " " + f(0.6f) + " " + f(0.1f) + "]"},
        {"Orange", &orange, "/DeviceRGB", "[1. 1. 1.]",
         "[1. " + f(static_cast<float>(128 / 255.0)) + " 0.]"},
        // White at tint 0, as with the other alternates.
        {"Ink", &gray, "/DeviceGray", "[1.]", "[" + f(0.3f) + "]"},
    };
    for (const Case& c : cases) {
        auto e = newEngine();
        // The tint stays with the spot and does not enter the array: C1 is the alternate at full
        // strength, not at 0.5.
        PdfColorSpot spot(c.name, 0.5f, c.alternate);
        EXPECT_EQ(spot.getTint(), 0.5f);
        EXPECT_EQ(spot.getAlternateColor(), c.alternate);
        // Reading the number does not reserve it; the tint function takes it inside getSpotObject.
        const int32_t fn = e->getNextNumber();
        std::unique_ptr<PdfArr> array = spot.getSpotObject(e.get());
        EXPECT_EQ(writeText(*array),
                  std::string("[/Separation/") + c.name + c.space + " " + ref(fn) + "]");
        EXPECT_EQ(storedText(*e, fn),
                  "<</FunctionType 2/Domain[0. 1.]/C0" + c.c0 + "/C1" + c.c1 + "/N 1.>>");
    }
}

TEST(PdfColorSpot, RefusedSpaces) {
    auto e = newEngine();
    EXPECT_EQ(thrownText([] { PdfColorSpot s("Gold", 1.0f, nullptr); }),
              "PdfColorSpot::PdfColorSpot ::: no alternate color");
    EXPECT_EQ(thrownText([] { PdfColorSpot s(std::string(128, 'n'), 1.0f, &GrayColor::level0); }),
              "PdfIdentifier::PdfIdentifier ::: pdf indefier is too long");
    // 127 characters still pass; a throw here would fail the test by itself.
    PdfColorSpot longest(std::string(127, 'n'), 1.0f, &GrayColor::level0);

    // A spot or pattern colour as alternate: refused before anything reaches the document.
    PdfColorSpot base("Base", 1.0f, &GrayColor::level0);
    const SpotColor tint(&base, 1.0f);
    const ExtendedColorOneRaw pattern(colorKindTilingPattern);
    for (const ColorOneRaw* alternate :
         {static_cast<const ColorOneRaw*>(&tint), static_cast<const ColorOneRaw*>(&pattern)}) {
        // The constructor accepts these alternates; their kind matters only once getSpotObject has
        // to choose a device space.
        PdfColorSpot spot("Spot", 1.0f, alternate);
        const int32_t next = e->getNextNumber();
        EXPECT_EQ(thrownText([&] { spot.getSpotObject(e.get()); }),
                  "PdfColorSpot::getSpotObject ::: rgb/gray/cmyk should be alternative color "
                  "spaces");
        EXPECT_EQ(e->getNextNumber(), next);
    }
    // The name is escaped as every PDF name is.
    PdfColorSpot spaced("PANTONE 871 C", 1.0f, &GrayColor::level0);
    EXPECT_EQ(spaced.getName().getText(), "/PANTONE#20871#20C");
}

TEST(PdfColorSpaceDetails, OneRecordPerSpaceStoredOnce) {
    auto e = newEngine();
    const ColorOneRaw orange(255, 128, 0);
    PdfColorSpot a("A", 1.0f, &orange), b("B", 1.0f, &GrayColor::level1);

    PdfColorSpaceDetails* da = e->getColorSpace(&a);
    EXPECT_EQ(da->getName().getText(), "/CS0");
    EXPECT_EQ(da->getSpot(), &a);
    EXPECT_TRUE(da->isStored());
    // The record's number is taken before the tint function's, hence n + 1 for the function below.
    const int32_t n = da->getReference().getObjectNumber();
    // The Separation array is in the document under the record's reference.
    EXPECT_EQ(storedText(*e, n), "[/Separation/A/DeviceRGB " + ref(n + 1) + "]");
    EXPECT_NE(storedText(*e, n + 1).find("/FunctionType 2"), std::string::npos);

    const int32_t next = e->getNextNumber();
    EXPECT_EQ(e->getColorSpace(&a), da);
    EXPECT_EQ(e->getNextNumber(), next); // nothing stored twice
    PdfColorSpaceDetails* db = e->getColorSpace(&b);
    EXPECT_EQ(db->getName().getText(), "/CS1");
    EXPECT_NE(db->getReference().getObjectNumber(), n);

    // Storing a record again does nothing; a record without a spot space stores nothing.
    const PdfElem* array = e->getObject(n);
    da->storeSpotObject(e.get());
    EXPECT_EQ(e->getObject(n), array);
    // Built by hand, since getColorSpace refuses a null spot, as the check further down shows.
    PdfColorSpaceDetails pattern(PdfIdentifier("CS9", true), PdfEngineRef(e.get(), 99, 0), nullptr);
    EXPECT_EQ(thrownText([&] { pattern.storeSpotObject(e.get()); }),
              "PdfColorSpaceDetails::getSpotObject ::: no spot color space");
    EXPECT_EQ(thrownText([&] { e->getColorSpace(nullptr); }),
              "PdfEngine::getColorSpace ::: no spot color space");

    // A new document starts its own records.
    e->newDocument();
    // This spot was /CS1 above and is now the first one asked for, so both the numbering and the
    // lookup have started over.
    EXPECT_EQ(e->getColorSpace(&b)->getName().getText(), "/CS0");
}
