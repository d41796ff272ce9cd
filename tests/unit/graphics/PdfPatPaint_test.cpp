// Tiling patterns: the cell's steps, colouring and default colour, the builder's pattern forms
// in single precision with their P names, the refusal of every colour operation in an
// uncoloured cell (through any type), the pattern stream's dictionary in its order, and the
// stream stored once under the cell's reference.
#include "pdf/document/PageResources.h"
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/PdfPatPaint.h"
#include "pdf/graphics/PdfPattern.h"
#include "pdf/graphics/PdfShading.h"
#include "pdf/graphics/PdfShadingPattern.h"
#include "pdf/graphics/SpotColor.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfResources.h"

#include "GraphicsTestKit.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Writes just the dictionary of the stream, without its data, and masks the length: the expected
// texts hold `/Length n`, so they do not depend on how well the content compresses.
std::string dictOf(const PdfStream& stream) {
    std::string out;
    stream.writeDict(&out, nullptr);
    return withoutLength(out);
}

// The resource dictionary of a cell that uses no named resource: each category present but empty,
// in a fixed order. The expected pattern dictionaries embed this text between /BBox and
// /TilingType, so a change of its order or entries shows up in each of them.
const std::string noResources =
    "/Resources<</ProcSet [/PDF /Text /ImageB /ImageC /ImageI]/Font<<>>/XObject<<>>"
    "/ColorSpace<<>>/Pattern<<>>/Shading<<>>/ExtGState<<>>/Properties<<>>>>";

} // namespace

// Follows createPattern through its forms: size only, size with steps, and both again with a
// default colour, where passing the colour argument is what makes a cell uncoloured, even when it
// is null. After that come the refusals, each compared by its full text.
TEST(PdfPatPaint, MadeByTheBuilder) {
    OnDocument d;
    // With only a size given, the steps are taken from it: 10 by 20 yields the box 0 0 10 20 and
    // steps 10 and 20, so neighbouring cells touch.
    auto painted = d.seq->createPattern(10, 20);
    EXPECT_EQ(painted->getKind(), 3);
    EXPECT_FALSE(painted->isUncolored());
    EXPECT_EQ(painted->getXStep(), 10);
    EXPECT_EQ(painted->getYStep(), 20);
    EXPECT_EQ(painted->getBoundingBox().getLeft(), 0);
    EXPECT_EQ(painted->getBoundingBox().getBottom(), 0);
    EXPECT_EQ(painted->getBoundingBox().getRight(), 10);
    EXPECT_EQ(painted->getBoundingBox().getTop(), 20);
    // Named at once; the next pattern takes the next name of the counter.
    auto stepped = d.seq->createPattern(0.1, 5, 12, 24);
    EXPECT_EQ(d.engine->getPatternName(*painted).getText(), "/P0");
    EXPECT_EQ(d.engine->getPatternName(*stepped).getText(), "/P1");
    // The four values in single precision.
    EXPECT_EQ(stepped->getBoundingBox().getRight(), 0.10000000149011612);
    // Steps are independent of the box: this cell is about 0.1 by 5 but repeats every 12 and 24
    // units.
    EXPECT_EQ(stepped->getXStep(), 12);
    EXPECT_EQ(stepped->getYStep(), 24);

    // Uncoloured: the default colour given, else opaque mid gray.
    const ColorOneRaw orange(255, 128, 0);
    const GrayColor quarter(0.25f);
    // A null colour still picks the uncoloured form; it only means that no default was given.
    auto gray = d.seq->createPattern(4, 4, nullptr);
    auto orangeCell = d.seq->createPattern(4, 4, 8, 8, &orange);
    auto grayCell = d.seq->createPattern(4, 4, &quarter);
    EXPECT_TRUE(gray->isUncolored());
    // The value is packed as alpha, red, green, blue. Mid gray is 128 in each channel, so FF 80 80
    // 80; the orange of 255, 128, 0 becomes FF FF 80 00.
    EXPECT_EQ(gray->getDefaultColor().getValue(), 0xFF808080u);
    EXPECT_EQ(gray->getXStep(), 4);
    EXPECT_EQ(orangeCell->getDefaultColor().getValue(), 0xFFFF8000u);
    EXPECT_EQ(orangeCell->getXStep(), 8);
    // A gray colour by its RGB preview.
    EXPECT_EQ(grayCell->getDefaultColor().getValue(), quarter.getValue());
    // A coloured cell has no default colour to paint in, but gives one safely.
    EXPECT_EQ(painted->getDefaultColor().getValue(), 0xFF000000u);

    // Steps that repeat nothing, in single precision too; nothing is made or named.
    const int32_t next = d.engine->getNextNumber();
    // 1e-50 is not zero as a double, but it lies below the smallest single precision value (about
    // 1.4e-45) and turns into 0 when narrowed. The check therefore has to look at the narrowed
    // value. NaN and infinity are not zero either, yet they are refused with the same text.
    const double tiny = 1e-50, nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (auto [x, y] : {std::pair{0.0, 5.0}, {5.0, 0.0}, {tiny, 5.0}, {5.0, nan}, {inf, 5.0}}) {
        EXPECT_EQ(thrownText([&] { d.seq->createPattern(10, 20, x, y); }),
                  "PdfCharSeq::createPattern ::: xstep or ystep should be non zero")
            << x << " " << y;
        EXPECT_EQ(thrownText([&] { d.seq->createPattern(10, 20, x, y, &orange); }),
                  "PdfCharSeq::createPattern ::: xstep or ystep should be non zero");
    }
    // The width doubles as the x step in this form, so a zero width is refused as a zero step.
    EXPECT_EQ(thrownText([&] { d.seq->createPattern(0, 20); }),
              "PdfCharSeq::createPattern ::: xstep or ystep should be non zero");
    // Asking for the next number does not use it up, so an equal value here means that none of the
    // refused calls reserved an object.
    EXPECT_EQ(d.engine->getNextNumber(), next);
    // A builder without an engine fails on the engine check, although the size itself is valid.
    PdfCharSeq none(nullptr);
    EXPECT_EQ(thrownText([&] { none.createPattern(10, 20); }),
              "PdfCharSeq::isValidEngine ::: The pdf engine in PdfCharSeq is null");
}

// Runs one list of colour operations against two cells. The uncoloured one must refuse each with
// the same text, and the coloured one must accept each.
TEST(PdfPatPaint, UncolouredCellsRefuseColours) {
    auto e = newEngine();
    const ColorOneRaw red(255, 0, 0);
    const GrayColor gray(0.5f);
    PdfColorSpot gold("Gold", 1.0f, &red);
    const SpotColor spot(&gold, 0.5f);
    // The colour argument decides the type of cell: `stencil` gets one (null) and is uncoloured,
    // while `painted` and `dots` get none and are coloured.
    PdfPatPaint stencil(e.get(), nullptr), painted(e.get()), dots(e.get());
    painted.setXStep(5);
    painted.setYStep(5);
    auto shading = PdfShading::simpleAxial(e.get(), 0.0f, 0.0f, 1.0f, 0.0f, &red, &red);
    PdfShadingPattern shadingPattern(shading.get());
    using Use = std::function<void(PdfCharSeq&)>;
    // Each entry has to be a valid call on a coloured cell, because the loop also runs it on
    // `painted` and expects no exception. That is what shows that a refusal comes from the cell
    // and not from a bad argument. A new colour operation of the builder belongs in this list, in
    // its set and reset forms and for both fill and stroke.
    const std::vector<Use> uses = {
        [](PdfCharSeq& s) { s.setGrayFill(0.5); },
        [](PdfCharSeq& s) { s.resetGrayFill(); },
        [](PdfCharSeq& s) { s.setGrayStroke(0.5); },
        [](PdfCharSeq& s) { s.resetGrayStroke(); },
        [](PdfCharSeq& s) { s.setRGBColorFillF(1, 0, 0); },
        [](PdfCharSeq& s) { s.resetRGBColorFill(); },
        [](PdfCharSeq& s) { s.setRGBColorStrokeF(1, 0, 0); },
        [](PdfCharSeq& s) { s.resetRGBColorStroke(); },
        [](PdfCharSeq& s) { s.setCMYKColorFillF(0, 0, 0, 1); },
        [](PdfCharSeq& s) { s.resetCMYKColorFill(); },
        [](PdfCharSeq& s) { s.setCMYKColorStrokeF(0, 0, 0, 1); },
        [](PdfCharSeq& s) { s.resetCMYKColorStroke(); },
        [](PdfCharSeq& s) { s.setCMYKColorStroke(0, 0, 0, 255); },
        [](PdfCharSeq& s) { s.setCMYKColorFill(0, 0, 0, 255); },
        [](PdfCharSeq& s) { s.setRGBColorFill(255, 0, 0); },
        [](PdfCharSeq& s) { s.setRGBColorStroke(255, 0, 0); },
        [&](PdfCharSeq& s) { s.setColorStroke(&gold, 1); },
        [&](PdfCharSeq& s) { s.setColorStroke(&gray); },
        [&](PdfCharSeq& s) { s.setColorFill(&gold, 1); },
        [&](PdfCharSeq& s) { s.setColorFill(&red); },
        [&](PdfCharSeq& s) { s.setPatternFill(&stencil, &red, 0); },
        [&](PdfCharSeq& s) { s.setPatternFill(&stencil, &spot); },
        [&](PdfCharSeq& s) { s.setPatternFill(&dots); },
        [&](PdfCharSeq& s) { s.setPatternStroke(&dots); },
        [&](PdfCharSeq& s) { s.setPatternStroke(&stencil, &red); },
        [&](PdfCharSeq& s) { s.setPatternStroke(&stencil, &red, 0); },
        [&](PdfCharSeq& s) { s.setShadingFill(&shadingPattern); },
        [&](PdfCharSeq& s) { s.setShadingStroke(&shadingPattern); },
    };
    // The red is only the default colour used when the cell is painted with; it does not allow the
    // cell's own content to set red.
    PdfPatPaint cell(e.get(), &red);
    // Through the builder's type too: the cell decides.
    PdfCharSeq& asBuilder = cell;
    // The index is printed with a failure, since the entries of the list have no names.
    for (size_t i = 0; i < uses.size(); ++i) {
        EXPECT_EQ(thrownText([&] { uses[i](asBuilder); }),
                  "PdfPatPaint::checkNoColor ::: colors are prohibited in uncolored tile patterns")
            << i;
        // A coloured cell sets colours as any builder does.
        EXPECT_EQ(thrownText([&] { uses[i](painted); }), "") << i;
    }
    // Still empty after the whole list, so each operation is refused before it writes an operator,
    // not after.
    EXPECT_EQ(cell.getContent(), "");
    EXPECT_EQ(thrownText([&] { cell.checkNoColor(); }),
              "PdfPatPaint::checkNoColor ::: colors are prohibited in uncolored tile patterns");
    // Called without a guard: on a coloured cell the check passes silently, and an exception here
    // would fail the test.
    painted.checkNoColor();
    // Paths are what a stencil is made of.
    cell.rectangle(0, 0, 2, 2);
    // Filling is allowed since `f` names no colour; the cell takes whatever colour is set where it
    // is painted.
    cell.fill();
    EXPECT_EQ(cell.getContent(), "0. 0. 2. 2. re\r\nf\r\n");
}

// Paints a page with both types of cell and checks the operators written, then that the names they
// use lead to the cells' own objects.
TEST(PdfPatPaint, PaintedWithByPages) {
    OnDocument d;
    auto stencil = d.seq->createPattern(4, 4, nullptr);
    auto painted = d.seq->createPattern(4, 4);
    const ColorOneRaw green(0, 255, 0);
    // No colour is passed, so the stencil is painted in its default mid gray: 128 / 255 = 0.50196,
    // written three times before the name.
    d.seq->setPatternFill(stencil.get());
    d.seq->setPatternStroke(stencil.get(), &green);
    d.seq->setPatternFill(painted.get());
    // An uncoloured cell needs a colour space that says how to read the components, here /CS0,
    // which the gray fill and the green stroke share because both are RGB. A coloured cell brings
    // its own colours, so it uses plain /Pattern and no components. Lower case operators set the
    // fill, upper case ones the stroke.
    EXPECT_EQ(d.seq->getContent(),
              "/CS0 cs\r\n0.50196078431372548323 0.50196078431372548323 0.50196078431372548323 "
              "/P0 scn\r\n/CS0 CS\r\n0. 1. 0. /P0 SCN\r\n/Pattern cs /P1 scn\r\n");
    // The resources must map /P0 and /P1 to the object numbers of the two references, in the order
    // in which the cells were created.
    const std::string res = writeText(*d.resources->createResources());
    EXPECT_NE(res.find("/Pattern<</P0 " +
                       std::to_string(stencil->getReference()->getObjectNumber()) + " 0 R/P1 " +
                       std::to_string(painted->getReference()->getObjectNumber()) + " 0 R>>"),
              std::string::npos)
        << res;
    // A cell cannot be placed as a form.
    EXPECT_EQ(thrownText([&] { d.seq->addTemplate(painted.get(), 0, 0); }),
              "PdfCharSeq::checkNoPattern ::: template should be specified");
    // One without a document has no reference to paint with.
    PdfPatPaint loose;
    EXPECT_EQ(loose.getKind(), 3);
    EXPECT_EQ(loose.getReference(), nullptr);
    EXPECT_EQ(thrownText([&] { d.seq->setPatternFill(&loose); }),
              "PdfPatPaint::getPatternReference ::: the pattern has no document");
}

// A cell is known by its reference in its own document: painting with one of another
// document would name an object of this one under its number, and a cell painting with itself
// (or with the cell its duplicate stands for) would never end drawing. Both are refused, with
// nothing written or named.
TEST(PdfPatPaint, CellsOfAnotherDocumentOrThemselvesAreRefused) {
    OnDocument d;
    auto other = newEngine();
    // A second builder on its own engine. Its cells are perfectly usable there, so the document is
    // the one thing wrong with them below.
    PdfCharSeq elsewhere(other.get());
    const ColorOneRaw green(0, 255, 0);
    auto foreignPainted = elsewhere.createPattern(4, 4);
    auto foreignStencil = elsewhere.createPattern(4, 4, nullptr);
    using Use = std::function<void(PdfCharSeq&, const PdfTilingPaint*)>;
    // The forms without a colour take both types of cell. Each is stored with its method name,
    // because the error text begins with the method that was called.
    const std::pair<Use, const char*> uses[] = {
        {[](PdfCharSeq& s, const PdfTilingPaint* p) { s.setPatternFill(p); }, "setPatternFill"},
        {[](PdfCharSeq& s, const PdfTilingPaint* p) { s.setPatternStroke(p); }, "setPatternStroke"},
    };
    // These forms pass a colour, with or without a tint, and are tried with the uncoloured cell
    // only.
    const std::pair<Use, const char*> stencilUses[] = {
        {[&](PdfCharSeq& s, const PdfTilingPaint* p) { s.setPatternFill(p, &green); },
         "setPatternFill"},
        {[&](PdfCharSeq& s, const PdfTilingPaint* p) { s.setPatternStroke(p, &green, 0); },
         "setPatternStroke"},
    };
    const int32_t next = d.engine->getNextNumber();
    for (const auto& [use, name] : uses) {
        const std::string prefix = std::string("PdfCharSeq::") + name + " ::: ";
        EXPECT_EQ(thrownText([&] { use(*d.seq, foreignPainted.get()); }),
                  prefix + "the pattern belongs to another document");
        EXPECT_EQ(thrownText([&] { use(*d.seq, foreignStencil.get()); }),
                  prefix + "the pattern belongs to another document");
    }
    for (const auto& [use, name] : stencilUses)
        EXPECT_EQ(thrownText([&] { use(*d.seq, foreignStencil.get()); }),
                  std::string("PdfCharSeq::") + name +
                      " ::: the pattern belongs to another document");
    EXPECT_EQ(d.seq->getContent(), "");
    EXPECT_EQ(d.engine->getNextNumber(), next);
    // Both categories must be empty: painting with a stencil would name a colour space as well as
    // a pattern, so the refusal has to come before either is registered.
    const std::string res = d.resourcesText();
    EXPECT_NE(res.find("/ColorSpace<<>>/Pattern<<>>"), std::string::npos) << res;

    auto cell = d.seq->createPattern(4, 4);
    cell->rectangle(0, 0, 2, 2);
    cell->fill();
    const std::string drawn = cell->getContent();
    // The duplicate is a different object with the same reference number. Comparing addresses
    // would miss it, so the pairs below cover the cell with itself, the cell with its twin and the
    // twin with the cell.
    auto twin = cell->getDuplicate();
    for (const auto& [use, name] : uses) {
        const std::string text =
            std::string("PdfCharSeq::") + name + " ::: a pattern cell cannot paint with itself";
        EXPECT_EQ(thrownText([&] { use(*cell, cell.get()); }), text);
        EXPECT_EQ(thrownText([&] { use(*cell, twin.get()); }), text);
        EXPECT_EQ(thrownText([&] { use(*twin, cell.get()); }), text);
    }
    // The earlier path is untouched, and the twin, which began empty, has gained nothing.
    EXPECT_EQ(cell->getContent(), drawn);
    EXPECT_EQ(twin->getContent(), "");
    // Another cell of the document paints in it as in any stream.
    auto dots = d.seq->createPattern(2, 2);
    // This cell gets /P1 because `cell` took /P0; the refused foreign cells used up no name.
    cell->setPatternFill(dots.get());
    EXPECT_EQ(cell->getContent(), drawn + "/Pattern cs /P1 scn\r\n");
}

// Builds pattern streams directly from cells and compares the whole dictionary text, so the order
// of the entries counts as well as their values.
TEST(PdfPatPaint, PatternStreams) {
    auto e = newEngine();
    PdfPatPaint painted(e.get());
    // Width and height set the far corner of the box, whose origin stays at 0 0, which gives
    // /BBox[0. 0. 10. 20.].
    painted.setWidth(10);
    painted.setHeight(20);
    painted.setXStep(12.5f);
    painted.setYStep(25);
    // The colour goes into the content as an operator and not into the resources, so the empty
    // resource text still matches.
    painted.setRGBColorFill(255, 0, 0);
    painted.rectangle(0, 0, 5, 5);
    painted.fill();
    auto pattern = painted.getPattern();
    // /PaintType is 1 for a coloured cell and 2 for an uncoloured one. No matrix was set, so there
    // is no /Matrix entry.
    EXPECT_EQ(dictOf(*pattern), "<</Type/Pattern/BBox[0. 0. 10. 20.]" + noResources +
                                    "/TilingType 1/PatternType 1/PaintType 1/XStep 12.5/YStep 25."
                                    "/Length n/Filter/FlateDecode>>");
    std::string data;
    pattern->appendData(data);
    EXPECT_TRUE(pattern->isZipped());
    // The raw size counts the bytes before compression, so it equals the length of the cell's
    // content although the stream is zipped.
    EXPECT_EQ(pattern->getRawSize(), painted.getContent().size());
    // A copy is a pattern stream too.
    EXPECT_NE(dynamic_cast<PdfPattern*>(pattern->clone().get()), nullptr);

    // Uncoloured, with a matrix: /Matrix first.
    PdfPatPaint stencil(e.get(), nullptr);
    stencil.setWidth(4);
    stencil.setHeight(4);
    stencil.setXStep(4);
    // The y step of 6 exceeds the height of 4, which leaves a gap of 2 units between rows; this is
    // legal and written as given.
    stencil.setYStep(6);
    stencil.setPatternMatrix(1, 0, 0, 1, 0.5f, 2);
    EXPECT_EQ(dictOf(*stencil.getPattern()),
              "<</Matrix[1. 0. 0. 1. 0.5 2.]/Type/Pattern/BBox[0. 0. 4. 4.]" + noResources +
                  "/TilingType 1/PatternType 1/PaintType 2/XStep 4./YStep 6./Length n"
                  "/Filter/FlateDecode>>");

    // Without steps it cannot be drawn.
    PdfPatPaint unstepped(e.get());
    // Only the x step is set, and the y step left unset counts as zero.
    unstepped.setXStep(5);
    EXPECT_EQ(thrownText([&] { unstepped.getPattern(); }),
              "PdfPattern::PdfPattern ::: xstep or ystep should be non zero");
    // The setter accepts NaN without complaint; the steps are checked when the stream is built. A
    // plain comparison with zero would let NaN through.
    unstepped.setYStep(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(thrownText([&] { unstepped.getPattern(); }),
              "PdfPattern::PdfPattern ::: xstep or ystep should be non zero");
    unstepped.setYStep(5);
}

// Shows the life of a cell: a duplicate shares its identity but not its content, and the stream
// reaches the document when the cell itself is destroyed, not when a duplicate is.
TEST(PdfPatPaint, DuplicatesAndTheStoredStream) {
    OnDocument d;
    const ColorOneRaw orange(255, 128, 0);
    int32_t number = 0;
    {
        // The inner block ends the cell's life on purpose, and the number is copied out so that
        // the stored object can be looked up afterwards.
        auto cell = d.seq->createPattern(6, 6, 8, 10, &orange);
        cell->setPatternMatrix(2, 0, 0, 2, 0, 0);
        cell->circle(3, 3, 2);
        cell->fill();
        number = cell->getReference()->getObjectNumber();
        auto copy = cell->getDuplicate();
        EXPECT_EQ(copy->getKind(), 3);
        EXPECT_TRUE(copy->isUncolored());
        EXPECT_EQ(copy->getDefaultColor().getValue(), orange.getValue());
        EXPECT_EQ(copy->getXStep(), 8);
        EXPECT_EQ(copy->getYStep(), 10);
        // The same number means that painting with the copy refers to the original's stream, so
        // the copy reserves no object of its own.
        EXPECT_EQ(copy->getReference()->getObjectNumber(), number);
        EXPECT_EQ(copy->getPageResources(), cell->getPageResources());
        EXPECT_EQ(writeText(*copy->getMatrix()), "[2. 0. 0. 2. 0. 0.]");
        // Settings are carried over, but drawing starts afresh: the circle stays with the
        // original.
        EXPECT_EQ(copy->getContent(), "");
        EXPECT_EQ(copy->getBoundingBox().getRight(), 6);
        EXPECT_EQ(thrownText([&] { copy->setGrayFill(0); }),
                  "PdfPatPaint::checkNoColor ::: colors are prohibited in uncolored tile patterns");
        // Destroying the copy must store nothing. Otherwise its empty content would occupy the
        // number before the original is written.
        copy.reset();
        EXPECT_EQ(d.engine->getObject(number), nullptr);
    }
    // Stored when it went: its pattern stream under its reference.
    const auto* stored = dynamic_cast<const PdfPattern*>(d.engine->getObject(number));
    // Stops the test here if the lookup or the cast failed, as the next lines dereference the
    // pointer.
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(dictOf(*stored), "<</Matrix[2. 0. 0. 2. 0. 0.]/Type/Pattern/BBox[0. 0. 6. 6.]" +
                                   noResources +
                                   "/TilingType 1/PatternType 1/PaintType 2/XStep 8./YStep 10."
                                   "/Length n/Filter/FlateDecode>>");
    // The circle around 3, 3 with radius 2 starts at its rightmost point, 3 + 2 = 5, hence `5. 3.
    // m`. The matrix of 2 stays in the dictionary and does not scale these coordinates.
    EXPECT_EQ(storedStreamData(*d.engine, number).substr(0, 10), "5. 3. m\r\n5");
    // Nothing is left waiting to be written once the cell and its copy are gone.
    EXPECT_EQ(d.engine->getPendingForms(), 0u);
}
