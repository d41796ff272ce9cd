/*
 * Checks axial, radial and function-based shadings, and the patterns that wrap them, by comparing
 * the dictionary text they write. A shading takes its colour space from a colour and refers to a
 * function by object number, so the tests read that number from the dictionary and then look at
 * the stored function. The colour tests cover which kinds have a space, which can be turned into
 * components and which pairs may be blended. The last two tests follow the order of a shading's
 * life: settings first, then a reserved reference, then writeObject, after which setters are
 * refused and writing again changes nothing.
 */
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfColorSpaceDetails.h"
#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/PdfFunc.h"
#include "pdf/graphics/PdfShading.h"
#include "pdf/graphics/PdfShadingPattern.h"
#include "pdf/graphics/SpotColor.h"

#include "GraphicsTestKit.h"

#include <functional>

namespace {

// A shading keeps the pointer to its colour, as getColor shows below, so colours have to outlive
// the shadings made from them. At namespace scope these do.
const ColorOneRaw red(255, 0, 0), blue(0, 0, 255);
// The domain 0 to 1 that the exponential functions below are made with.
const std::vector<float> unit = {0.0f, 1.0f};

// Formats an indirect reference of generation 0 as it appears in a dictionary: 7 becomes `7 0 R`.
std::string ref(int32_t n) {
    return std::to_string(n) + " 0 R";
}

// The number of the function a shading dictionary refers to.
int32_t functionNumber(const std::string& dict) {
    // The key with its trailing space is 10 characters long, so parsing starts at the digits and
    // stoi stops at the next space: `/Function 5 0 R` gives 5. The space also keeps /FunctionType
    // from matching. The dictionary must hold such an entry.
    return std::stoi(dict.substr(dict.find("/Function ") + 10));
}

} // namespace

// The simple form builds its own function from the two colours, then refers to it from the
// dictionary.
TEST(PdfShading, SimpleAxialFromRedToBlue) {
    auto e = newEngine();
    // Called without extend arguments, this form extends on both sides.
    auto sh = PdfShading::simpleAxial(e.get(), 10.0f, 20.0f, 110.0f, 20.5f, &red, &blue);
    const std::string dict = writeText(*sh->getDictionary());
    const int32_t fn = functionNumber(dict);
    EXPECT_EQ(dict, "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[10. 20. 110. 20.5]/Function " +
                        ref(fn) + "/Extend[true true]>>");
    // An exponential function with N 1 is a straight blend, C0 + t * (C1 - C0): at t = 0.5, red to
    // blue gives 0.5 0 0.5.
    EXPECT_EQ(storedText(*e, fn),
              "<</FunctionType 2/Domain[0. 1.]/C0[1. 0. 0.]/C1[0. 0. 1.]/N 1.>>");
    EXPECT_EQ(sh->getShadingType(), 2);
    EXPECT_EQ(sh->getColor(), &red);
    // Details exist for a spot colour's space; a device space such as RGB is written by name and
    // has none.
    EXPECT_EQ(sh->getColorSpaceDetails(), nullptr);

    // The double form extends as asked.
    auto plain = PdfShading::simpleAxial(e.get(), 0.0, 0.0, 1.0, 0.0, &red, &blue, false, false);
    // False on both sides is the PDF default, so the entry is left out altogether.
    EXPECT_EQ(writeText(*plain->getDictionary()).find("/Extend"), std::string::npos);
    // One true value is enough to write the entry, and then both values are written.
    auto end = PdfShading::simpleAxial(e.get(), 0.0, 0.0, 1.0, 0.0, &red, &blue, false, true);
    EXPECT_NE(writeText(*end->getDictionary()).find("/Extend[false true]>>"), std::string::npos);
}

TEST(PdfShading, RadialKeepsItsTypeFirst) {
    auto e = newEngine();
    const GrayColor black(0.0f), white(1.0f);
    // The numbers are the centre and radius of the first circle, then of the second: 1, 2 with
    // radius 0 and 4, 5 with radius 6. A radius of 0 is allowed.
    auto sh = PdfShading::simpleRadial(e.get(), 1.0, 2.0, 0.0, 4.0, 5.0, 6.0, &black, &white, true,
                                       false);
    const std::string dict = writeText(*sh->getDictionary());
    const int32_t fn = functionNumber(dict);
    EXPECT_EQ(dict, "<</ShadingType 3/ColorSpace/DeviceGray/Coords[1. 2. 0. 4. 5. 6.]/Function " +
                        ref(fn) + "/Extend[true false]>>");
    // Gray has one component, so C0 and C1 hold one number each, where RGB holds three.
    EXPECT_EQ(storedText(*e, fn), "<</FunctionType 2/Domain[0. 1.]/C0[0.]/C1[1.]/N 1.>>");
    EXPECT_EQ(sh->getShadingType(), 3);

    auto both =
        PdfShading::simpleRadial(e.get(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 9.0f, &black, &white);
    EXPECT_NE(writeText(*both->getDictionary()).find("/Extend[true true]>>"), std::string::npos);
}

// Takes one colour of each kind through setColorSpace and getColorComponents, which do not accept
// the same set: a kind without meaning gets a space but no components, and the two pattern kinds
// get neither.
TEST(PdfShading, ColorSpaceByKind) {
    auto e = newEngine();
    const ColorOneRaw rgb(1, 2, 3);
    const GrayColor gray(0.5f);
    const CMYKColor cmyk(0.1f, 0.2f, 0.3f, 0.4f);
    const ExtendedColorOneRaw odd(9);
    PdfColorSpot gold("Gold", 1.0f, &cmyk);
    const SpotColor spot(&gold, 0.5f);
    struct Case {
        const ColorOneRaw* color;
        std::string space;
        std::vector<float> components;
    };
    // The colours listed before the spot must reserve no object, or the spot's space would get a
    // later number than the one read here.
    const int32_t spotNumber = e->getNextNumber(); // the spot space's number comes first
    // Device spaces are names that begin with a slash and can follow the key directly. The spot's
    // space is a reference, so its expected text begins with a space.
    const Case cases[] = {
        {&rgb, "/DeviceRGB", {1 / 255.0f, 2 / 255.0f, 3 / 255.0f}},
        {&gray, "/DeviceGray", {0.5f}},
        {&cmyk, "/DeviceCMYK", {0.1f, 0.2f, 0.3f, 0.4f}},
        {&spot, " " + ref(spotNumber), {0.5f}},
        {&odd, "/DeviceRGB", {}}, // no meaning: RGB, but no components
    };
    for (const Case& c : cases) {
        // A shading made by the bare constructor has no type, coordinates or function yet, so its
        // dictionary shows the colour space alone.
        PdfShading sh(e.get());
        sh.setColorSpace(c.color);
        EXPECT_EQ(writeText(*sh.getDictionary()), "<</ColorSpace" + c.space + ">>");
        EXPECT_EQ(sh.getColorSpaceDetails() != nullptr, c.color == &spot);
        // The vector starts with a 7 to prove that components are appended after existing values
        // and do not replace them.
        std::vector<float> out = {7.0f};
        if (c.components.empty()) {
            // The exception is a plain C string, not a std::exception, so a handler for the latter
            // would not catch it.
            EXPECT_THROW(PdfShading::getColorComponents(c.color, out), const char*);
            continue;
        }
        PdfShading::getColorComponents(c.color, out);
        std::vector<float> want = {7.0f}; // appended
        want.insert(want.end(), c.components.begin(), c.components.end());
        EXPECT_EQ(out, want);
    }

    // Unlike the kind without meaning above, these are refused by setColorSpace already, and by
    // the other two functions with the same text.
    const ExtendedColorOneRaw tiling(colorKindTilingPattern), shading(colorKindShadingPattern);
    const std::string patternText = "PdfShading::throwColorSpaceError ::: tiling or shading "
                                    "pattern is not used as a color space in a shading pattern";
    for (const ColorOneRaw* c :
         {static_cast<const ColorOneRaw*>(&tiling), static_cast<const ColorOneRaw*>(&shading)}) {
        PdfShading sh(e.get());
        EXPECT_EQ(thrownText([&] { sh.setColorSpace(c); }), patternText);
        std::vector<float> out;
        EXPECT_EQ(thrownText([&] { PdfShading::getColorComponents(c, out); }), patternText);
        // The same colour on both sides is compatible by type, so the refusal here is about the
        // kind and not about a mismatch.
        EXPECT_EQ(thrownText([&] { PdfShading::checkCompatibleColors(c, c); }), patternText);
    }
}

// A spot colour's space belongs to the spot and not to a tint, so two tints of one spot can be
// blended while two different spots cannot.
TEST(PdfShading, SpotTintsShareTheirSpace) {
    auto e = newEngine();
    const CMYKColor cmyk(0.0f, 0.2f, 0.6f, 0.1f);
    const ColorOneRaw orange(255, 128, 0);
    PdfColorSpot gold("Gold", 1.0f, &cmyk), brand("Brand", 1.0f, &orange);
    const SpotColor light(&gold, 0.2f), full(&gold, 1.0f), other(&brand, 0.5f);
    const GrayColor gray(0.5f);

    // Both ends are tints of `gold`, 0.2 and 1, so one space serves the whole shading and the
    // function has a single output, the tint.
    auto sh = PdfShading::simpleAxial(e.get(), 0.0, 0.0, 1.0, 1.0, &light, &full, false, false);
    PdfColorSpaceDetails* details = sh->getColorSpaceDetails();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->getSpot(), &gold);
    // The engine returns the very same details object for the spot, so asking again creates no
    // second space.
    EXPECT_EQ(details, e->getColorSpace(&gold));
    const std::string dict = writeText(*sh->getDictionary());
    EXPECT_NE(dict.find("/ColorSpace " + ref(details->getReference().getObjectNumber())),
              std::string::npos);
    // Only the beginning is compared: 0.2 has no exact single precision value and may be written
    // with more digits. 1 is exact, so the next check can include the closing bracket.
    EXPECT_NE(storedText(*e, functionNumber(dict)).find("/C0[0.2"), std::string::npos);
    EXPECT_NE(storedText(*e, functionNumber(dict)).find("/C1[1.]"), std::string::npos);

    // Gray and RGB differ in their number of components, so there is nothing to blend between.
    EXPECT_EQ(thrownText([&] {
                  PdfShading::simpleAxial(e.get(), 0.0, 0.0, 1.0, 1.0, &gray, &red, true, true);
              }),
              "PdfShading::checkCompatibleColors ::: both colors should be of the same type");
    // Both colours are spots here, so the type check passes and the comparison of the spots
    // themselves refuses them.
    EXPECT_EQ(thrownText([&] {
                  PdfShading::simpleAxial(e.get(), 0.0, 0.0, 1.0, 1.0, &light, &other, true, true);
              }),
              "PdfShading::checkCompatibleColors ::: spot color should be the same, but the tint "
              "can vary");
}

// The create forms take a finished function and raw arrays, and write them as given; an empty
// array means that its entry is left out.
TEST(PdfShading, CreateBuildersWriteWhatTheyAreGiven) {
    auto e = newEngine();
    auto fn = PdfFunc::createExponential(e.get(), unit, {}, {1, 0, 0}, {0, 0, 1}, 1.0f);
    const std::string f = ref(fn->getReference().getObjectNumber());
    struct Case {
        std::vector<bool> extend;
        std::string tail;
    };
    // No values and two false values give the same dictionary, since /Extend is written only if at
    // least one side is true.
    const Case cases[] = {
        {{}, "/Function " + f + ">>"},
        {{false, false}, "/Function " + f + ">>"},
        {{false, true}, "/Function " + f + "/Extend[false true]>>"},
        {{true, false}, "/Function " + f + "/Extend[true false]>>"},
    };
    for (const Case& c : cases) {
        // The domain 0 to 2 is written although the function was made for 0 to 1: the two are not
        // required to agree.
        auto sh = PdfShading::createAxial(e.get(), &red, {0, 0, 1, 1}, {0, 2}, fn.get(), c.extend);
        EXPECT_EQ(writeText(*sh->getDictionary()),
                  "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0. 0. 1. 1.]/Domain[0. 2.]" +
                      c.tail);
    }
    auto radial = PdfShading::createRadial(e.get(), &red, {0, 0, 1, 2, 2, 3}, {}, fn.get(), {});
    EXPECT_EQ(writeText(*radial->getDictionary()),
              "<</ShadingType 3/ColorSpace/DeviceRGB/Coords[0. 0. 1. 2. 2. 3.]/Function " + f +
                  ">>");

    // Domain and range hold a pair of limits per value, so four numbers mean two inputs and six
    // mean three outputs. That is what a function-based shading in RGB needs: a position in, a
    // colour out.
    auto xy = PdfFunc::createPostScript(e.get(), {0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}, "{0}");
    auto fs = PdfShading::createFunctionShading(e.get(), &red, {0, 1, 0, 1}, {1, 0, 0, 1, 5, 5},
                                                xy.get());
    EXPECT_EQ(writeText(*fs->getDictionary()),
              "<</ShadingType 1/ColorSpace/DeviceRGB/Domain[0. 1. 0. 1.]/Matrix[1. 0. 0. 1. 5. "
              "5.]/Function " +
                  ref(xy->getReference().getObjectNumber()) + ">>");
    // With both arrays empty, /Domain and /Matrix disappear and the function follows the colour
    // space directly.
    auto bare = PdfShading::createFunctionShading(e.get(), &red, {}, {}, xy.get());
    EXPECT_EQ(writeText(*bare->getDictionary()), "<</ShadingType 1/ColorSpace/DeviceRGB/Function " +
                                                     ref(xy->getReference().getObjectNumber()) +
                                                     ">>");
}

// Each case spoils one argument and keeps the others valid, so the expected text does not depend
// on the order of the checks. When adding a case, keep to this or the test may pass for another
// reason.
TEST(PdfShading, WrongArgumentsThrow) {
    auto e = newEngine();
    PdfEngine* d = e.get();
    PdfEngine other;
    other.newDocument();
    // These four differ in one respect each: `rgb` fits an axial shading of red, `gray` has one
    // output instead of three, `foreign` has the right shape but another document, and `xy` takes
    // two inputs.
    auto rgb = PdfFunc::createExponential(d, unit, {}, {1, 0, 0}, {0, 0, 1}, 1.0f);
    auto gray = PdfFunc::createExponential(d, unit, {}, {0}, {1}, 1.0f);
    auto foreign = PdfFunc::createExponential(&other, unit, {}, {1, 0, 0}, {0, 0, 1}, 1.0f);
    auto xy = PdfFunc::createPostScript(d, {0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}, "{0}");
    // One text covers four causes: no function, too few outputs, too many inputs and a function of
    // another document.
    const char* axialFunction = "PdfShading::createAxial ::: the function should be of the same "
                                "document, with one input and an output per color component";
    // Shared by the cases with five numbers, with a negative first radius and with a negative
    // second radius.
    const char* radialCoords = "PdfShading::createRadial ::: Coords should hold the numbers x0 y0 "
                               "r0 x1 y1 r1, the radii not negative";
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {[&] {
             PdfShading::createAxial(d, &red, {0, 0, 1}, {}, rgb.get(), {});
         },
         "PdfShading::createAxial ::: Coords should hold the numbers x0 y0 x1 y1"},
        {[&] {
             PdfShading::createAxial(d, &red, {0, 0, 1, 1}, {0}, rgb.get(), {});
         },
         "PdfShading::createAxial ::: Domain should hold two numbers or none"},
        {[&] {
             PdfShading::createAxial(d, &red, {0, 0, 1, 1}, {}, rgb.get(), {true});
         },
         "PdfShading::createAxial ::: Extend should hold two values or none"},
        {[&] {
             PdfShading::createAxial(d, &red, {0, 0, 1, 1}, {}, nullptr, {});
         },
         axialFunction},
        {[&] {
             PdfShading::createAxial(d, &red, {0, 0, 1, 1}, {}, gray.get(), {});
         },
         axialFunction},
        {[&] {
             PdfShading::createAxial(d, &red, {0, 0, 1, 1}, {}, xy.get(), {});
         },
         axialFunction},
        {[&] {
             PdfShading::createAxial(d, &red, {0, 0, 1, 1}, {}, foreign.get(), {});
         },
         axialFunction},
        {[&] {
             // The missing colour is noticed when the colour space is set, so the text names
             // setColorSpace and not the create function.
             PdfShading::createAxial(d, nullptr, {0, 0, 1, 1}, {}, rgb.get(), {});
         },
         "PdfShading::setColorSpace ::: no color"},
        {[&] {
             PdfShading::createRadial(d, &red, {0, 0, 1, 1, 1}, {}, rgb.get(), {});
         },
         radialCoords},
        {[&] {
             PdfShading::createRadial(d, &red, {0, 0, -1, 1, 1, 1}, {}, rgb.get(), {});
         },
         radialCoords},
        {[&] {
             PdfShading::createRadial(d, &red, {0, 0, 1, 1, 1, -2}, {}, rgb.get(), {});
         },
         radialCoords},
        {[&] {
             PdfShading::createRadial(d, &red, {0, 0, 1, 1, 1, 1}, {}, rgb.get(),
                                      {true, true, true});
         },
         "PdfShading::createRadial ::: Extend should hold two values or none"},
        {[&] {
             PdfShading::createFunctionShading(d, &red, {0, 1}, {}, xy.get());
         },
         "PdfShading::createFunctionShading ::: Domain should hold four numbers or none"},
        {[&] {
             PdfShading::createFunctionShading(d, &red, {}, {1, 0, 0, 1, 0}, xy.get());
         },
         "PdfShading::createFunctionShading ::: Matrix should hold six numbers or none"},
        {[&] { PdfShading::createFunctionShading(d, &red, {}, {}, rgb.get()); },
         "PdfShading::createFunctionShading ::: the function should be of the same document, "
         "with two inputs and an output per color component"},
        {[&] { PdfShading::checkCompatibleColors(&red, nullptr); },
         "PdfShading::checkCompatibleColors ::: no color"},
        {[&] { PdfShading sh(nullptr); }, "PdfShading::PdfShading ::: no document"},
    };
    // The cases capture the local functions by reference and are run here, while those are still
    // alive.
    for (const Case& c : cases)
        EXPECT_EQ(thrownText(c.call), c.text);
}

// Walks a shading from open to stored: before writeObject its settings can change, afterwards the
// object in the document is fixed.
TEST(PdfShading, StoredOnceUnderItsReference) {
    auto e = newEngine();
    auto sh = PdfShading::simpleAxial(e.get(), 0.0, 0.0, 1.0, 0.0, &red, &blue, false, false);
    EXPECT_EQ(sh->getName(), nullptr);
    // The number is the caller's choice and gets the prefix /Sh; until then the name is null.
    sh->setName(3);
    EXPECT_EQ(sh->getName()->getText(), "/Sh3");

    EXPECT_EQ(thrownText([&] {
                  sh->setBBox({0, 0, 1});
              }),
              "PdfShading::setBBox ::: BBox should have 4 elements");
    // The failed call before this one does not block a valid box.
    sh->setBBox({0, 0, 10, 10});
    EXPECT_EQ(sh->getBBox(), (std::vector<float>{0, 0, 10, 10}));
    sh->setAntiAlias(true);

    // Asking for the reference reserves a number once; asking again gives the same one.
    const int32_t n = sh->getReference().getObjectNumber();
    EXPECT_EQ(sh->getReference().getObjectNumber(), n);
    EXPECT_EQ(e->getObject(n), nullptr); // reserved only
    sh->writeObject();
    EXPECT_TRUE(sh->isStored());
    const std::string stored = storedText(*e, n);
    EXPECT_NE(stored.find("/BBox[0. 0. 10. 10.]/AntiAlias true>>"), std::string::npos) << stored;
    // Keeps the address of the stored object to show that the second writeObject neither replaces
    // nor rewrites it.
    const PdfElem* first = e->getObject(n);
    sh->writeObject();
    EXPECT_EQ(e->getObject(n), first);
    // Read before the refused setters, so that the comparison after them shows that they reserved
    // nothing.
    const int32_t next = e->getNextNumber();

    EXPECT_EQ(thrownText([&] {
                  sh->setBBox({0, 0, 1, 1});
              }),
              "PdfShading::setBBox ::: the shading is stored already");
    EXPECT_EQ(thrownText([&] { sh->setAntiAlias(false); }),
              "PdfShading::setAntiAlias ::: the shading is stored already");
    EXPECT_EQ(thrownText([&] { sh->setColorSpace(&red); }),
              "PdfShading::setColorSpace ::: the shading is stored already");
    EXPECT_EQ(e->getNextNumber(), next);

    // Stored without a box or anti-aliasing, neither is written.
    auto bare = PdfShading::simpleAxial(e.get(), 0.0, 0.0, 1.0, 0.0, &red, &blue, false, false);
    bare->writeObject();
    const std::string bareText = storedText(*e, bare->getReference().getObjectNumber());
    EXPECT_EQ(bareText.find("/BBox"), std::string::npos);
    EXPECT_EQ(bareText.find("/AntiAlias"), std::string::npos);
}

// A shading pattern wraps a shading and writes both objects together. The shading is kept by
// pointer, may serve several patterns and is stored only by the first.
TEST(PdfShadingPattern, StoresItselfAndItsShadingOnce) {
    auto e = newEngine();
    auto sh = PdfShading::simpleAxial(e.get(), 0.0, 0.0, 1.0, 0.0, &red, &blue, false, false);
    // The pattern refers to the shading and does not copy it, so the shading has to live as long
    // as the pattern. Declared first, it is destroyed last.
    PdfShadingPattern pattern(sh.get());
    // Before writing, the pattern shows its type alone; the shading reference and the matrix join
    // the dictionary in writeObject.
    EXPECT_EQ(writeText(pattern), "<</PatternType 2>>");
    EXPECT_EQ(pattern.getShading(), sh.get());
    EXPECT_EQ(pattern.getEngine(), e.get());
    pattern.setName(0);
    EXPECT_EQ(pattern.getName()->getText(), "/P0");
    sh->setName(1);
    // The pattern and its shading are named separately, /P0 and /Sh1, and the pattern passes on
    // its shading's name.
    EXPECT_EQ(pattern.getShadingName()->getText(), "/Sh1");
    EXPECT_EQ(pattern.getColorSpaceDetails(), nullptr);

    EXPECT_EQ(thrownText([&] {
                  pattern.setMatrix({1, 0, 0, 1, 0});
              }),
              "PdfShadingPattern::setMatrix ::: the matrix size should be 6");
    pattern.setMatrix({2, 0, 0, 2, 10, 20});
    EXPECT_EQ(pattern.getMatrix(), (std::vector<float>{2, 0, 0, 2, 10, 20}));

    // Both numbers are read before writing, so the checks below also show that writeObject stores
    // under references handed out earlier.
    const int32_t n = pattern.getReference().getObjectNumber();
    const int32_t s = pattern.getShadingReference().getObjectNumber();
    // Storing the pattern stores its shading too, without a separate call; otherwise /Shading
    // would refer to an object that does not exist.
    pattern.writeObject();
    EXPECT_TRUE(sh->isStored());
    EXPECT_EQ(storedText(*e, n),
              "<</PatternType 2/Shading " + ref(s) + "/Matrix[2. 0. 0. 2. 10. 20.]>>");
    EXPECT_NE(storedText(*e, s).find("/ShadingType 2"), std::string::npos);
    const PdfElem* stored = e->getObject(n);
    EXPECT_NE(stored, &pattern); // the document holds its own copy
    // Writing again has no effect, and the document keeps the same object.
    pattern.writeObject();
    EXPECT_EQ(e->getObject(n), stored);
    // The matrix has the right size this time, so it is refused only because the pattern is
    // already stored.
    EXPECT_EQ(thrownText([&] {
                  pattern.setMatrix({1, 0, 0, 1, 0, 0});
              }),
              "PdfShadingPattern::setMatrix ::: the pattern is stored already");

    // A second pattern of the same shading stores the shading no more; without a matrix it
    // writes none.
    PdfShadingPattern second(sh.get());
    // The reference to the shading carries the same number as in the first pattern, and no /Matrix
    // appears since none was set.
    second.writeObject();
    EXPECT_EQ(storedText(*e, second.getReference().getObjectNumber()),
              "<</PatternType 2/Shading " + ref(s) + ">>");

    // A copy is a new pattern: not reserved, not stored.
    std::unique_ptr<PdfElem> copy = pattern.clone();
    auto* copied = dynamic_cast<PdfShadingPattern*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->isStored());
    EXPECT_EQ(copied->getName(), nullptr);
    // Asking the copy for its reference reserves a number of its own, so writing the copy cannot
    // collide with the original.
    EXPECT_NE(copied->getReference().getObjectNumber(), n);

    EXPECT_EQ(thrownText([] { PdfShadingPattern p(nullptr); }),
              "PdfShadingPattern::PdfShadingPattern ::: no shading");
}
