// The document's registries of named resources: the names (P, CS, Sh and GS with their
// counters), one object per resource, the pattern colour spaces, and that a record made for an
// object that has gone is never taken for a new object at the same address.
#include "pdf/document/PdfEngine.h"
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/PdfExtGState.h"
#include "pdf/graphics/PdfFunc.h"
#include "pdf/graphics/PdfPatPaint.h"
#include "pdf/graphics/PdfShading.h"
#include "pdf/graphics/PdfShadingPattern.h"
#include "pdf/graphics/PdfTemplate.h"
#include "pdf/graphics/SpotColor.h"
#include "pdf/objects/PdfNumber.h"
#include "util/StringUtil.h"

#include "TempDir.h"
#include "ThrownText.h"
#include "ToolVerdicts.h"
#include "WriteText.h"
#include "WriterFixtures.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// The engine comes back with a document started but no file begun, so objects made in it stay in
// memory and stored() can read them. A test that flushes has to call beginDocument itself first.
std::unique_ptr<PdfEngine> newEngine() {
    auto e = std::make_unique<PdfEngine>();
    e->newDocument();
    return e;
}

std::string stored(const PdfEngine& e, int32_t n) {
    const PdfElem* obj = e.getObject(n);
    return obj != nullptr ? writeText(*obj) : "<none>";
}

std::string nameOf(const PdfColorSpaceDetails* d) {
    return d->getName().getText();
}

// Any object with a resource key.
struct Keyed : PdfResourceKey {};

// Every call makes a new dictionary and hands over its ownership. When two calls with the same
// value end up under one name, the match was therefore made on the entries and not on the address.
std::unique_ptr<PdfExtGState> opacity(float value) {
    auto g = std::make_unique<PdfExtGState>();
    g->setFillOpacity(value);
    return g;
}

} // namespace

TEST(PdfEngineRegistries, PatternNamesShareOneCounter) {
    auto e = newEngine();
    Keyed a, b, c;
    EXPECT_EQ(e->getPatternName(a).getText(), "/P0");
    EXPECT_EQ(e->getPatternName(b).getText(), "/P1");
    EXPECT_EQ(e->getPatternName(c).getText(), "/P2");
    // Asking again for a known key returns the name it already has and uses up no number: the next
    // pattern below is /P3, not /P4.
    EXPECT_EQ(e->getPatternName(a).getText(), "/P0");
    // A shading pattern registered after them.
    const ColorOneRaw red(255, 0, 0), blue(0, 0, 255);
    // The shading is made for the same engine that registers it, which registerShadingPattern
    // requires. It is not registered by hand here: registering the pattern does that too, which is
    // why it has the name /Sh1 afterwards.
    auto shading = PdfShading::simpleAxial(e.get(), 0.0f, 0.0f, 1.0f, 0.0f, &red, &blue);
    PdfShadingPattern pattern(shading.get());
    e->registerShadingPattern(pattern);
    EXPECT_EQ(pattern.getName()->getText(), "/P3");
    EXPECT_EQ(shading->getName()->getText(), "/Sh1");
    EXPECT_TRUE(pattern.isStored());
    EXPECT_TRUE(shading->isStored());
    // Taken after the first registration, so that the second one can be shown to add no object as
    // well as to keep the name.
    const int32_t next = e->getNextNumber();
    e->registerShadingPattern(pattern);
    EXPECT_EQ(pattern.getName()->getText(), "/P3");
    EXPECT_EQ(e->getNextNumber(), next);
    // A copy is another pattern.
    PdfShadingPattern copy(pattern);
    // The copy refers to the same shading. Only the pattern takes a new name, /P4, while the
    // shading keeps /Sh1 and is not registered a second time.
    e->registerShadingPattern(copy);
    EXPECT_EQ(copy.getName()->getText(), "/P4");
    EXPECT_EQ(shading->getName()->getText(), "/Sh1");
    Keyed d;
    // Plain keys and shading patterns draw on one counter: 0 to 2 went to a, b and c, 3 and 4 to
    // the two shading patterns, so the next key gets 5.
    EXPECT_EQ(e->getPatternName(d).getText(), "/P5");
}

TEST(PdfEngineRegistries, ColorSpacesShareOneCounter) {
    auto e = newEngine();
    const ColorOneRaw red(255, 0, 0);
    const GrayColor gray(0.5f);
    const CMYKColor cmyk(0.1f, 0.2f, 0.3f, 0.4f);
    PdfColorSpot gold("Gold", 1.0f, &cmyk);
    const SpotColor goldTint(&gold, 0.3f);

    EXPECT_EQ(nameOf(e->getColorSpace(&gold)), "/CS0");
    // Read only after gold has been registered, so that objects made for its Separation space are
    // not counted. From here the RGB pattern space must account for exactly one object.
    const int32_t before = e->getNextNumber();
    PdfColorSpaceDetails* rgb = e->addSimplePatternColorspace(&red);
    EXPECT_EQ(nameOf(rgb), "/CS1");
    // A pattern space over a device colour space has no spot colour behind it, so its record
    // answers null here and callers have to allow for that.
    EXPECT_EQ(rgb->getSpot(), nullptr);
    EXPECT_EQ(stored(*e, rgb->getReference().getObjectNumber()), "[/Pattern/DeviceRGB]");
    EXPECT_EQ(e->getNextNumber(), before + 1);
    // The same record again, no new object; RGB of any value is the same space.
    const ColorOneRaw green(0, 255, 0);
    EXPECT_EQ(e->addSimplePatternColorspace(&green), rgb);
    EXPECT_EQ(e->getNextNumber(), before + 1);

    // A name asked for directly uses up a number although no record goes with it. /CS2 is spent
    // here, and the gray pattern space that follows becomes /CS3.
    EXPECT_EQ(e->newColorSpaceName().getText(), "/CS2");
    PdfColorSpaceDetails* grayPattern = e->addSimplePatternColorspace(&gray);
    EXPECT_EQ(nameOf(grayPattern), "/CS3");
    EXPECT_EQ(stored(*e, grayPattern->getReference().getObjectNumber()), "[/Pattern/DeviceGray]");
    PdfColorSpaceDetails* cmykPattern = e->addSimplePatternColorspace(&cmyk);
    EXPECT_EQ(stored(*e, cmykPattern->getReference().getObjectNumber()), "[/Pattern/DeviceCMYK]");
    EXPECT_EQ(e->addSimplePatternColorspace(&GrayColor::level1), grayPattern);

    // A spot colour: [/Pattern n 0 R], n its Separation array; one per spot colour space.
    PdfColorSpaceDetails* spotPattern = e->addSimplePatternColorspace(&goldTint);
    // The CMYK pattern space above took /CS4, so this one is /CS5. Gold's own Separation space is
    // not made again, since it has been registered as /CS0 from the start.
    EXPECT_EQ(nameOf(spotPattern), "/CS5");
    // Gold is known already, so this lookup returns the existing record. Its object number is the
    // n that the pattern space array must point to.
    const int32_t separation = e->getColorSpace(&gold)->getReference().getObjectNumber();
    EXPECT_EQ(stored(*e, spotPattern->getReference().getObjectNumber()),
              "[/Pattern " + std::to_string(separation) + " 0 R]");
    const SpotColor full(&gold, 1.0f);
    // The tint plays no part in the lookup: 0.3 and 1.0 of the same spot colour give one pattern
    // space, because the tint is not part of the array.
    EXPECT_EQ(e->addSimplePatternColorspace(&full), spotPattern);
    PdfColorSpot ink("Ink", 1.0f, &gray);
    const SpotColor inkTint(&ink, 1.0f);
    PdfColorSpaceDetails* inkPattern = e->addSimplePatternColorspace(&inkTint);
    // Ink had not been seen before its pattern space was asked for. The Separation space must
    // exist first, as the pattern array refers to it, so it takes /CS6 and the pattern space /CS7.
    // Were it made only by this lookup, the two names would be the other way round.
    EXPECT_EQ(nameOf(e->getColorSpace(&ink)), "/CS6");
    EXPECT_EQ(nameOf(inkPattern), "/CS7");

    // Kinds that have no pattern colour space.
    const ExtendedColorOneRaw tiling(colorKindTilingPattern), shadingKind(colorKindShadingPattern),
        odd(6), negative(-1);
    // Compared again after the refusals below: a refused colour must leave no object behind, so
    // the check has to come before anything is added.
    const int32_t next = e->getNextNumber();
    for (const ColorOneRaw* c :
         {static_cast<const ColorOneRaw*>(&tiling), static_cast<const ColorOneRaw*>(&shadingKind)})
        EXPECT_EQ(thrownText([&] { e->addSimplePatternColorspace(c); }),
                  "PdfEngine::addSimplePatternColorspace ::: wrong uncolored tile pattern with "
                  "another pattern or shading as color is prohibited");
    // Kinds outside the known range, above it or negative, get a message of their own, distinct
    // from the one for tiling and shading patterns.
    for (const ColorOneRaw* c :
         {static_cast<const ColorOneRaw*>(&odd), static_cast<const ColorOneRaw*>(&negative)})
        EXPECT_EQ(thrownText([&] { e->addSimplePatternColorspace(c); }),
                  "PdfEngine::addSimplePatternColorspace ::: wrong color type");
    EXPECT_EQ(thrownText([&] { e->addSimplePatternColorspace(nullptr); }),
              "PdfEngine::addSimplePatternColorspace ::: no color");
    EXPECT_EQ(e->getNextNumber(), next);
}

TEST(PdfEngineRegistries, ShadingsCountFromOne) {
    auto e = newEngine(), other = newEngine();
    const ColorOneRaw red(255, 0, 0), blue(0, 0, 255);
    auto a = PdfShading::simpleAxial(e.get(), 0.0f, 0.0f, 1.0f, 0.0f, &red, &blue);
    auto b = PdfShading::simpleRadial(e.get(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, &red, &blue);
    e->registerShading(*a);
    e->registerShading(*b);
    // The repeated registration comes last, so a registry that renamed on each call would change a
    // from /Sh1 and fail the next check.
    e->registerShading(*a);
    EXPECT_EQ(a->getName()->getText(), "/Sh1");
    EXPECT_EQ(b->getName()->getText(), "/Sh2");
    for (PdfShading* s : {a.get(), b.get()}) {
        EXPECT_TRUE(s->isStored());
        EXPECT_NE(stored(*e, s->getReference().getObjectNumber()).find("/ShadingType"),
                  std::string::npos);
    }
    // A shading of another document would name objects this one does not have.
    auto foreign = PdfShading::simpleAxial(other.get(), 0.0f, 0.0f, 1.0f, 0.0f, &red, &blue);
    EXPECT_EQ(thrownText([&] { e->registerShading(*foreign); }),
              "PdfEngine::registerShading ::: the shading belongs to another document");
    // The pattern is given nothing but the shading, so the document it belongs to can only be
    // found through that shading.
    PdfShadingPattern foreignPattern(foreign.get());
    EXPECT_EQ(thrownText([&] { e->registerShadingPattern(foreignPattern); }),
              "PdfEngine::registerShadingPattern ::: the pattern belongs to another document");
    // The refusal comes before a name is given. Neither failed call may leave the shading half
    // registered, or its own document would meet a name it never gave.
    EXPECT_EQ(foreign->getName(), nullptr);
}

TEST(PdfEngineRegistries, GraphicsStatesByTheirEntries) {
    auto e = newEngine();
    // The two distinct dictionaries must become the objects numbered next and next + 1. Three
    // requests with two different values therefore move the counter by two.
    const int32_t next = e->getNextNumber();
    PdfNamedReference half = e->getExtGState(opacity(0.5f));
    PdfNamedReference again = e->getExtGState(opacity(0.5f));
    PdfNamedReference quarter = e->getExtGState(opacity(0.25f));
    EXPECT_EQ(half.name.getText(), "/GS1");
    EXPECT_EQ(again.name.getText(), "/GS1");
    EXPECT_EQ(again.reference.getObjectNumber(), half.reference.getObjectNumber());
    EXPECT_EQ(quarter.name.getText(), "/GS2");
    EXPECT_EQ(e->getNextNumber(), next + 2);
    EXPECT_EQ(stored(*e, next), "<</ca 0.5>>");
    EXPECT_EQ(stored(*e, next + 1), "<</ca 0.25>>");
    // Any dictionary of parameters, also a plain one with the same entries.
    auto plain = std::make_unique<PdfFrame>();
    plain->set(PdfIdentifier("ca", true), std::make_unique<PdfNumber>(0.5f));
    // The class of the dictionary does not count, only its entries: a plain frame holding /ca 0.5
    // finds the record made for a PdfExtGState and gets /GS1.
    EXPECT_EQ(e->getExtGState(std::move(plain)).name.getText(), "/GS1");
    EXPECT_EQ(thrownText([&] { e->getExtGState(nullptr); }),
              "PdfEngine::getExtGState ::: no graphics state parameters");
}

TEST(PdfEngineRegistries, GraphicsStatesOutliveTheFlush) {
    TempDir dir;
    const std::string path = (dir.path() / "gs.pdf").string();
    auto e = newEngine();
    ASSERT_TRUE(e->beginDocument(utf8ToWide(path)));
    PdfNamedReference half = e->getExtGState(opacity(0.5f));
    ASSERT_TRUE(e->flushObjects());
    EXPECT_EQ(e->getObject(half.reference.getObjectNumber()), nullptr); // written and freed
    // Its reference still names it: a later page shares it, no second object.
    const int32_t next = e->getNextNumber();
    // The object itself is no longer in the table, so this match has to come from what the
    // registry keeps apart from it. If the record went with the flush, a second object and the
    // name /GS2 would appear here.
    PdfNamedReference later = e->getExtGState(opacity(0.5f));
    EXPECT_EQ(later.name.getText(), "/GS1");
    EXPECT_EQ(later.reference.getObjectNumber(), half.reference.getObjectNumber());
    EXPECT_EQ(e->getNextNumber(), next);
    // A new one never takes a name given before the flush.
    EXPECT_EQ(e->getExtGState(opacity(0.75f)).name.getText(), "/GS2");
    ASSERT_TRUE(e->endDocument());
    e->releaseObjects();
    const std::string file = readFile(path);
    EXPECT_NE(file.find("<</ca 0.5>>"), std::string::npos);
    // The first and the last occurrence are at the same place, so the dictionary was written once
    // although it was asked for both before and after the flush.
    EXPECT_EQ(file.find("<</ca 0.5>>"), file.rfind("<</ca 0.5>>"));
}

TEST(PdfEngineRegistries, NoRecordForANewObjectAtAnOldAddress) {
    auto e = newEngine();
    // Objects made one after the other in the same memory.
    alignas(PdfColorSpot) unsigned char spotMemory[sizeof(PdfColorSpot)];
    // Placement new fixes the address, which two ordinary allocations could not guarantee. The
    // buffer has the size and alignment of the type, and each object needs its destructor called
    // by hand before the next one is built there.
    auto* first = new (spotMemory) PdfColorSpot("First", 1.0f, &GrayColor::level0);
    PdfColorSpaceDetails* firstRecord = e->getColorSpace(first);
    EXPECT_EQ(nameOf(firstRecord), "/CS0");
    first->~PdfColorSpot();
    const ColorOneRaw orange(255, 128, 0);
    auto* second = new (spotMemory) PdfColorSpot("Second", 1.0f, &orange);
    // The test means something only if both objects share the address, so it stops here otherwise.
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    PdfColorSpaceDetails* secondRecord = e->getColorSpace(second);
    EXPECT_NE(secondRecord, firstRecord);
    EXPECT_EQ(nameOf(secondRecord), "/CS1");
    EXPECT_NE(stored(*e, secondRecord->getReference().getObjectNumber()).find("/Second"),
              std::string::npos);
    second->~PdfColorSpot();

    const ColorOneRaw red(255, 0, 0), blue(0, 0, 255);
    alignas(PdfShading) unsigned char shadingMemory[sizeof(PdfShading)];
    auto* s1 = new (shadingMemory) PdfShading(e.get());
    s1->setColorSpace(&red);
    e->registerShading(*s1);
    s1->~PdfShading();
    auto* s2 = new (shadingMemory) PdfShading(e.get());
    s2->setColorSpace(&blue);
    // The first shading is gone, but its name /Sh1 stays spent. A registry that went by address
    // would take s2 for already registered and leave it without a name; instead it gets /Sh2 and
    // is stored itself.
    e->registerShading(*s2);
    EXPECT_NE(s2->getName(), nullptr);
    EXPECT_EQ(s2->getName()->getText(), "/Sh2");
    EXPECT_TRUE(s2->isStored());
    s2->~PdfShading();

    Keyed* k1 = new Keyed;
    EXPECT_EQ(e->getPatternName(*k1).getText(), "/P0");
    delete k1;
    Keyed k2, k3;
    // Names are found by the resource key, and each object has its own. k2 therefore does not
    // inherit the /P0 of the deleted k1 and takes /P1.
    EXPECT_NE(k2.getResourceKey(), k3.getResourceKey());
    EXPECT_EQ(e->getPatternName(k2).getText(), "/P1");
}

TEST(PdfEngineRegistries, ANewDocumentStartsTheNamesAgain) {
    auto e = newEngine();
    PdfColorSpot gold("Gold", 1.0f, &GrayColor::level0);
    const ColorOneRaw red(255, 0, 0);
    Keyed pattern;
    e->getColorSpace(&gold);
    e->addSimplePatternColorspace(&red);
    e->getPatternName(pattern);
    e->getExtGState(opacity(0.5f));
    e->newDocument();
    // The order is turned round on purpose. Before the reset gold was /CS0 and the RGB pattern
    // space /CS1; asked for in the opposite order they must swap, so a record left over from the
    // first document would show.
    EXPECT_EQ(nameOf(e->addSimplePatternColorspace(&red)), "/CS0");
    EXPECT_EQ(nameOf(e->getColorSpace(&gold)), "/CS1");
    EXPECT_EQ(e->getPatternName(pattern).getText(), "/P0");
    PdfNamedReference gs = e->getExtGState(opacity(0.5f));
    EXPECT_EQ(gs.name.getText(), "/GS1");
    // The name alone would not prove enough, since /GS1 was also the earlier one. The dictionary
    // has to be stored again as an object of the new document.
    EXPECT_EQ(stored(*e, gs.reference.getObjectNumber()), "<</ca 0.5>>");
}

// Shadings, functions, forms and pattern cells name objects of the document they were made for
// by number; in the next document of the same engine those numbers stand for other objects, or
// none, and the spot colour records of a shading are gone. They are refused there, and what is
// made for the new document is drawn as before.
TEST(PdfEngineRegistries, ObjectsOfAnEarlierDocumentAreRefused) {
    auto e = newEngine();
    PdfColorSpot gold("Gold", 1.0f, &GrayColor::level0);
    const SpotColor none(&gold, 0.0f), full(&gold, 1.0f);
    const GrayColor black(0.0f), white(1.0f);
    std::unique_ptr<PdfShading> spotShading =
        PdfShading::simpleAxial(e.get(), 0.0, 0.0, 100.0, 0.0, &none, &full, true, true);
    std::unique_ptr<PdfShading> grayShading =
        PdfShading::simpleAxial(e.get(), 0.0, 0.0, 100.0, 0.0, &black, &white, true, true);
    // One shading is registered before the reset and the other is not, as both states must be
    // refused later: neither an earlier registration nor the lack of one may let it through.
    e->registerShading(*grayShading);
    PdfShadingPattern pattern(spotShading.get());
    std::unique_ptr<PdfFunc> function =
        PdfFunc::createExponential(e.get(), {0.0f, 1.0f}, {}, {0.0f}, {1.0f}, 1.0f);
    // Asked for now so that the function has an object number from the first document, which the
    // second must not use.
    function->getReference();
    std::unique_ptr<PdfTemplate> form = PdfTemplate::createTemplate(e.get(), 10.0, 10.0, 0);
    // The duplicate has to carry on the document of the form it was made from, or it would slip
    // past the check in addTemplate.
    std::unique_ptr<PdfTemplate> copy = form->getDuplicate();
    PdfCharSeq maker(e.get());
    std::unique_ptr<PdfPatPaint> cell = maker.createPattern(5.0, 5.0);

    e->newDocument();
    TempDir dir;
    const std::string path = (dir.path() / "second.pdf").string();
    ASSERT_TRUE(e->beginDocument(utf8ToWide(path)));
    e->newPage(200, 200);
    // Made after newDocument, so it belongs to the second document, and each refusal below is due
    // to the object passed in.
    PdfCharSeq seq(e.get());
    const std::string shadingText =
        "PdfEngine::registerShading ::: the shading belongs to another document";
    EXPECT_EQ(thrownText([&] { seq.paintShading(spotShading.get()); }), shadingText);
    EXPECT_EQ(thrownText([&] { seq.paintShading(grayShading.get()); }), shadingText);
    EXPECT_EQ(thrownText([&] { seq.setShadingFill(&pattern); }),
              "PdfEngine::registerShadingPattern ::: the pattern belongs to another document");
    // Only that it throws is checked here, not the wording: thrownText gives an empty text when
    // nothing was thrown.
    EXPECT_NE(thrownText([&] {
                  PdfShading::createAxial(e.get(), &black, {0.0f, 0.0f, 1.0f, 0.0f}, {},
                                          function.get(), {});
              }),
              "");
    for (const PdfTemplate* placed : {form.get(), copy.get()})
        EXPECT_EQ(thrownText([&] { seq.addTemplate(placed, 0.0, 0.0); }),
                  "PdfCharSeq::addTemplate ::: the template belongs to another document");
    EXPECT_EQ(thrownText([&] { seq.setPatternFill(cell.get()); }),
              "PdfCharSeq::setPatternFill ::: the pattern belongs to another document");
    // Each call must check before it writes. An operator already in the content would name a
    // resource that the page does not have.
    EXPECT_EQ(seq.getContent(), "");

    // The spot colour object itself may be used again, since its records are made anew for each
    // document. The name below is /Sh1 because the counter restarted and the refused shadings used
    // no number.
    std::unique_ptr<PdfShading> fresh =
        PdfShading::simpleAxial(e.get(), 0.0, 0.0, 100.0, 0.0, &none, &full, true, true);
    seq.paintShading(fresh.get());
    EXPECT_EQ(fresh->getName()->getText(), "/Sh1");
    EXPECT_NE(stored(*e, fresh->getReference().getObjectNumber()).find("/ShadingType 2"),
              std::string::npos);
    std::unique_ptr<PdfTemplate> newForm = seq.createTemplate(10.0, 10.0);
    seq.addTemplate(newForm.get(), 0.0, 0.0);
    std::unique_ptr<PdfPatPaint> newCell = seq.createPattern(5.0, 5.0);
    newCell->rectangle(0.0, 0.0, 2.0, 2.0);
    newCell->fill();
    seq.setPatternFill(newCell.get());
    seq.rectangle(0.0, 0.0, 50.0, 50.0);
    seq.fill();
    e->addContents(seq);
    // The form and the cell are destroyed before the document ends, so the end has to work from
    // what the engine holds and not from these objects.
    newForm.reset();
    newCell.reset();
    ASSERT_TRUE(e->endDocument());
    e->releaseObjects();

    // The new document names only objects of its own: the readers draw it without a word.
    expectToolsAccept(path, 1);
    for (const std::string command :
         {"mutool draw -N -o /dev/null ", "pdftoppm -r 18 -png -singlefile "}) {
        // pdftoppm needs a name for its output after the input file, while the mutool command
        // already names /dev/null. The first letter of the command tells them apart.
        const std::string target = command[0] == 'p' ? " " + shellQuote(path + ".out") : "";
        ToolResult r = runTool(command + shellQuote(path) + target);
        EXPECT_EQ(r.status, 0) << r.output;
        // The first letter is left out so that both "Error" and "error" are found, and likewise
        // for warnings; a reader may complain and still exit with 0.
        EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("arning"), std::string::npos) << r.output;
    }
}
