// Forms and bordered boxes: the box's border settings, the operator text of a bordered box
// (one width and colour, and variable borders with mitred corners), the template's box,
// matrix, reference, resources and duplicates, its name and placement, and its form object:
// stored once under its reference when the template goes or when the document ends, whichever
// comes first, and never by a duplicate or into another document.
#include "pdf/document/PageResources.h"
#include "pdf/font/PdfBaseFont.h"
#include "pdf/graphics/BorderRect.h"
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/PdfExtGState.h"
#include "pdf/graphics/PdfPatPaint.h"
#include "pdf/graphics/PdfTemplate.h"
#include "pdf/graphics/SpotColor.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfResources.h"
#include "util/StringUtil.h"

#include "GraphicsTestKit.h"
#include "RunTool.h"
#include "TempDir.h"

#include <functional>

namespace {

using Build = std::function<void(BorderRect&)>;

std::string bordered(const BorderRect& box) {
    PdfCharSeq seq(nullptr);
    seq.rectangle(box);
    return seq.getContent();
}

const std::string procSet = "/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]";
const std::string emptyDicts =
    "/Font<<>>/XObject<<>>/ColorSpace<<>>/Pattern<<>>/Shading<<>>/ExtGState<<>>/Properties<<>>";

std::string ref(const PdfTemplate& t) {
    return std::to_string(t.getReference()->getObjectNumber()) + " 0 R";
}

// The page of the builder's text and resources, written to the file at once.
void addPage(PdfEngine& e, const PdfCharSeq& seq, PageResources& resources) {
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::MediaBox, std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, 200, 200}));
    page->set(PdfNames::Contents, e.addObject(std::make_unique<PdfStream>(seq.getContent())));
    page->set(PdfNames::Resources, e.addObject(resources.createResources()));
    e.appendPage(std::move(page));
    ASSERT_TRUE(e.flushObjects());
}

} // namespace

TEST(BorderRect, SettingsAndTheirFallbacks) {
    const ColorOneRaw red(255, 0, 0), blue(0, 0, 255);
    BorderRect box(200, 100);
    EXPECT_EQ(box.getLeft(), 0);
    EXPECT_EQ(box.getBottom(), 0);
    EXPECT_EQ(box.getWidth(), 200);
    EXPECT_EQ(box.getHeight(), 100);
    EXPECT_EQ(box.getBorder(), -1);
    EXPECT_EQ(box.getBorderWidth(), -1);
    EXPECT_EQ(box.getBorderColor(), nullptr);
    EXPECT_EQ(box.getBackgroundColor(), nullptr);
    EXPECT_FALSE(box.isUseVariableBorders());
    EXPECT_FALSE(box.hasBorders());
    box.setLeft(20);
    box.setBottom(-10);
    EXPECT_EQ(box.getWidth(), 180);
    EXPECT_EQ(box.getHeight(), 110);

    // An undefined mask has every side for the widths, but no border.
    box.setBorderWidth(2);
    EXPECT_FALSE(box.hasBorder(BorderRect::TOP));
    EXPECT_FALSE(box.hasBorders());
    for (double w : {box.getBorderWidthTop(), box.getBorderWidthBottom(), box.getBorderWidthLeft(),
                     box.getBorderWidthRight()})
        EXPECT_EQ(w, 2);
    // A side outside the mask is 0 wide; a side of its own width keeps it.
    box.setBorder(BorderRect::RIGHT | BorderRect::LEFT);
    box.setBorderWidthRight(5);
    EXPECT_TRUE(box.hasBorder(BorderRect::LEFT));
    EXPECT_TRUE(box.hasBorder(BorderRect::LEFT | BorderRect::RIGHT));
    EXPECT_FALSE(box.hasBorder(BorderRect::LEFT | BorderRect::TOP));
    EXPECT_EQ(box.getBorderWidthTop(), 0);
    EXPECT_EQ(box.getBorderWidthLeft(), 2);
    EXPECT_EQ(box.getBorderWidthRight(), 5);
    // Side colours fall back to the common colour.
    box.setBorderColor(&red);
    box.setBorderColorTop(&blue);
    EXPECT_EQ(box.getBorderColorTop(), &blue);
    EXPECT_EQ(box.getBorderColorBottom(), &red);
    EXPECT_EQ(box.getBorderColorLeft(), &red);
    // Copies share the colours.
    const BorderRect copy = box;
    EXPECT_EQ(copy.getBorderColorTop(), &blue);
    EXPECT_EQ(copy.getBorderWidthRight(), 5);
}

TEST(BorderRect, WhenThereAreBorders) {
    struct Case {
        const char* what;
        Build build;
        bool borders;
    };
    const Case cases[] = {
        {"nothing set", [](BorderRect&) {}, false},
        {"width, mask undefined", [](BorderRect& b) { b.setBorderWidth(2); }, false},
        {"mask 0 with widths",
         [](BorderRect& b) {
             b.setBorder(0);
             b.setBorderWidth(2);
             b.setBorderWidthTop(3);
         },
         false},
        {"mask, no width", [](BorderRect& b) { b.setBorder(BorderRect::BOX); }, false},
        {"mask, width 0",
         [](BorderRect& b) {
             b.setBorder(BorderRect::TOP);
             b.setBorderWidth(0);
         },
         false},
        {"mask and width",
         [](BorderRect& b) {
             b.setBorder(BorderRect::TOP);
             b.setBorderWidth(0.5);
         },
         true},
        // Any side width counts, even of a side outside the mask.
        {"mask and a side width",
         [](BorderRect& b) {
             b.setBorder(BorderRect::TOP);
             b.setBorderWidthBottom(1);
         },
         true},
    };
    for (const Case& c : cases) {
        BorderRect box(10, 10);
        c.build(box);
        EXPECT_EQ(box.hasBorders(), c.borders) << c.what;
    }
}

TEST(PdfCharSeq, BorderedBoxes) {
    const ColorOneRaw yellow(255, 255, 0), blue(0, 0, 255);
    const GrayColor gray(0.5f);
    struct Case {
        const char* what;
        Build build;
        std::string text;
    };
    const Case cases[] = {
        {"no borders, no background", [](BorderRect&) {}, ""},
        {"mask 0", [](BorderRect& b) { b.setBorder(0); }, ""},
        // Right first, then left; no colour operators.
        {"left and right, width 2",
         [](BorderRect& b) {
             b.setBorder(BorderRect::RIGHT | BorderRect::LEFT);
             b.setBorderWidth(2);
         },
         "2. w\n8. 0. m\n8. 4. l\n0. 0. m\n0. 4. l\nS\n"},
        {"bottom and top, drawn with the width there is",
         [](BorderRect& b) {
             b.setBorder(BorderRect::TOP | BorderRect::BOTTOM);
             b.setBorderWidthTop(3);
         },
         "0. 0. m\n8. 0. l\n0. 4. m\n8. 4. l\nS\n"},
        {"a box in a colour on a background",
         [&](BorderRect& b) {
             b.setLeft(2);
             b.setBottom(1);
             b.setBorder(BorderRect::BOX);
             b.setBorderWidth(1.5);
             b.setBorderColor(&blue);
             b.setBackgroundColor(&yellow);
         },
         "1. 1. 0. rg\n2. 1. 6. 3. re\nf\n0 g\n1.5 w\n0. 0. 1. RG\n2. 1. 6. 3. re\nS\n0 G\n"},
        {"background alone", [&](BorderRect& b) { b.setBackgroundColor(&gray); },
         "0.5 g\n0. 0. 8. 4. re\nf\n0 g\n"},
        // Only the top: one segment half its width below the top.
        {"variable, the top alone",
         [](BorderRect& b) {
             b.setBorder(BorderRect::BOX);
             b.setUseVariableBorders(true);
             b.setBorderWidthTop(2);
         },
         "q\n0 J\n0 j\n2. w\n0 G\n0. 3. m\n8. 3. l\nS\nQ\n"},
        // Every side in black (no colour): black once, the width again only when it
        // changes, no corner to mitre.
        {"variable, all black",
         [](BorderRect& b) {
             b.setBorder(BorderRect::BOX);
             b.setUseVariableBorders(true);
             b.setBorderWidth(1);
             b.setBorderWidthLeft(2);
         },
         "q\n0 J\n0 j\n1. w\n0 G\n0. 3.5 m\n8. 3.5 l\nS\n8. 0.5 m\n0. 0.5 l\nS\n"
         "7.5 4. m\n7.5 0. l\nS\n2. w\n1. 4. m\n1. 0. l\nS\nQ\n"},
    };
    for (const Case& c : cases) {
        BorderRect box(8, 4);
        c.build(box);
        EXPECT_EQ(bordered(box), c.text) << c.what;
    }
}

TEST(PdfCharSeq, VariableBordersMitreCornersOfDifferentColours) {
    // Top and right red (two colour objects of one value), bottom blue, left green.
    const ColorOneRaw red(255, 0, 0), sameRed(255, 0, 0), blue(0, 0, 255), green(0, 255, 0);
    BorderRect box(100, 60);
    box.setBorder(BorderRect::BOX);
    box.setUseVariableBorders(true);
    box.setBorderWidthTop(10);
    box.setBorderWidthBottom(6);
    box.setBorderWidthRight(10);
    box.setBorderWidthLeft(20);
    box.setBorderColorTop(&red);
    box.setBorderColorRight(&sameRed);
    box.setBorderColorBottom(&blue);
    box.setBorderColorLeft(&green);
    EXPECT_EQ(bordered(box),
              "q\n0 J\n0 j\n"
              // Top, the whole width.
              "10. w\n1. 0. 0. RG\n0. 55. m\n100. 55. l\nS\n"
              // Bottom.
              "6. w\n0. 0. 1. RG\n100. 3. m\n0. 3. l\nS\n"
              // Right: up into the top's corner of its colour, down to the bottom's side, and
              // the lower corner mitred in red.
              "10. w\n1. 0. 0. RG\n95. 60. m\n95. 6. l\nS\n"
              "1. 0. 0. rg\n100. 0. m\n100. 6. l\n90. 6. l\nf\n"
              // Left: between the two, both corners mitred in green.
              "20. w\n0. 1. 0. RG\n10. 50. m\n10. 6. l\nS\n"
              "0. 1. 0. rg\n0. 60. m\n0. 50. l\n20. 50. l\nf\n0. 0. m\n0. 6. l\n20. 6. l\nf\n"
              "Q\n");
}

TEST(PdfCharSeq, NoMitreWhereASideHasNoWidth) {
    // The top and the left alone, the left in a colour of its own: the bottom has no width, so
    // the left runs down to the bottom edge with no triangle there (one of no height would be
    // drawn as a line); the top's corner is mitred.
    const ColorOneRaw orange(255, 128, 0), green(0, 255, 0);
    BorderRect box(100, 60);
    box.setBorder(BorderRect::TOP | BorderRect::LEFT);
    box.setUseVariableBorders(true);
    box.setBorderWidth(10);
    box.setBorderColor(&orange);
    box.setBorderColorLeft(&green);
    EXPECT_EQ(bordered(box), "q\n0 J\n0 j\n"
                             "10. w\n1. 0.50196078431372548323 0. RG\n0. 55. m\n100. 55. l\nS\n"
                             "0. 1. 0. RG\n5. 50. m\n5. 0. l\nS\n"
                             "0. 1. 0. rg\n0. 60. m\n0. 50. l\n10. 50. l\nf\nQ\n");
    // Right and bottom alone, each of its own colour: only the bottom corner is mitred.
    box.setBorder(BorderRect::RIGHT | BorderRect::BOTTOM);
    box.setBorderColorLeft(nullptr);
    box.setBorderColorRight(&green);
    EXPECT_EQ(bordered(box), "q\n0 J\n0 j\n"
                             "10. w\n1. 0.50196078431372548323 0. RG\n100. 5. m\n0. 5. l\nS\n"
                             "0. 1. 0. RG\n95. 60. m\n95. 10. l\nS\n"
                             "0. 1. 0. rg\n100. 0. m\n100. 10. l\n90. 10. l\nf\nQ\n");
}

// A colour that fails inside the variable borders leaves no state saved and the text balanced;
// an uncoloured pattern cell, where every side's colour fails, is refused before anything is
// written.
TEST(PdfCharSeq, VariableBordersThatFailLeaveNoStateOpen) {
    const ColorOneRaw red(255, 0, 0);
    PdfColorSpot gold("Gold", 1.0f, &red);
    const SpotColor spot(&gold, 0.5f);
    BorderRect box(100, 60);
    box.setBorder(BorderRect::BOX);
    box.setUseVariableBorders(true);
    box.setBorderWidth(2);
    box.setBorderColorRight(&spot);
    // A spot colour needs a document.
    PdfCharSeq alone(nullptr);
    EXPECT_EQ(thrownText([&] { alone.rectangle(box); }),
              "PdfCharSeq::isValidEngine ::: The pdf engine in PdfCharSeq is null");
    EXPECT_EQ(alone.getSavedStates(), 0u);
    EXPECT_EQ(alone.getContent(), "q\n0 J\n0 j\n2. w\n0 G\n0. 59. m\n100. 59. l\nS\n"
                                  "100. 1. m\n0. 1. l\nS\nQ\n");

    auto e = newEngine();
    PdfPatPaint stencil(e.get(), nullptr);
    box.setBorderColorRight(nullptr);
    EXPECT_EQ(thrownText([&] { stencil.rectangle(box); }),
              "PdfPatPaint::checkNoColor ::: colors are prohibited in uncolored tile patterns");
    EXPECT_EQ(stencil.getSavedStates(), 0u);
    EXPECT_EQ(stencil.getContent(), "");
    // Borders without colour are what a stencil may draw.
    box.setUseVariableBorders(false);
    stencil.rectangle(box);
    EXPECT_EQ(stencil.getContent(), "2. w\r\n0. 0. 100. 60. re\r\nS\r\n");
}

TEST(PdfCharSeq, SameBorderColours) {
    const ColorOneRaw red(255, 0, 0), red2(255, 0, 0), green(0, 255, 0);
    const GrayColor half(0.5f), half2(0.5f), dark(0.25f);
    const ColorOneRaw halfPreview(half.getRed(), half.getGreen(), half.getBlue());
    const CMYKColor cyan(1.0f, 0.0f, 0.0f, 0.0f), cyan2(1.0f, 0.0f, 0.0f, 0.0f),
        magenta(0.0f, 1.0f, 0.0f, 0.0f);
    const PdfColorSpot gold("Gold", 1.0f, &cyan), silver("Silver", 1.0f, &cyan);
    const SpotColor goldHalf(&gold, 0.5f), goldHalf2(&gold, 0.5f), goldFull(&gold, 1.0f),
        silverHalf(&silver, 0.5f);
    const ExtendedColorOneRaw tiling(colorKindTilingPattern), tiling2(colorKindTilingPattern);
    struct Case {
        const ColorOneRaw* a;
        const ColorOneRaw* b;
        bool same;
    };
    const Case cases[] = {
        {nullptr, nullptr, true},
        {nullptr, &red, false},
        {&red, nullptr, false},
        {&red, &red2, true},
        {&red, &green, false},
        {&half, &half2, true},
        {&half, &dark, false},
        // The same RGB preview is not the same colour.
        {&half, &halfPreview, false},
        {&cyan, &cyan2, true},
        {&cyan, &magenta, false},
        {&goldHalf, &goldHalf2, true},
        {&goldHalf, &goldFull, false},
        {&goldHalf, &silverHalf, false},
        {&tiling, &tiling, true},
        {&tiling, &tiling2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PdfCharSeq::compareColors(c.a, c.b), c.same) << &c - cases;
        EXPECT_EQ(PdfCharSeq::compareColors(c.b, c.a), c.same) << &c - cases;
    }
}

TEST(PdfTemplate, MadeOnADocument) {
    auto e = newEngine();
    const int32_t next = e->getNextNumber();
    auto form = PdfTemplate::createTemplate(e.get(), 200, 100);
    EXPECT_EQ(form->getKind(), 1);
    ASSERT_NE(form->getReference(), nullptr);
    EXPECT_EQ(form->getReference()->getObjectNumber(), next);
    const BorderRect& box = form->getBoundingBox();
    EXPECT_EQ(box.getLeft(), 0);
    EXPECT_EQ(box.getBottom(), 0);
    EXPECT_EQ(box.getRight(), 200);
    EXPECT_EQ(box.getTop(), 100);
    EXPECT_EQ(form->getMatrix(), nullptr);
    EXPECT_EQ(form->getSeparator(), "\r\n");
    // Named by the document's counter; a duplicate shares the name.
    auto second = PdfTemplate::createTemplate(e.get(), 1, 1, 7);
    EXPECT_EQ(e->getTemplateName(*form).getText(), "/Fm0");
    EXPECT_EQ(e->getTemplateName(*second).getText(), "/Fm1");
    EXPECT_EQ(e->getTemplateName(*form->getDuplicate()).getText(), "/Fm0");
    EXPECT_EQ(e->registerTemplate(*form, 0), 0);

    // Width and height put the box at the origin.
    auto moved = std::make_unique<BorderRect>(50, 40);
    moved->setLeft(10);
    moved->setBottom(20);
    form->setBoundingBox(std::move(moved));
    EXPECT_EQ(form->getWidth(), 40);
    EXPECT_EQ(form->getHeight(), 20);
    form->setWidth(30);
    form->setHeight(15);
    EXPECT_EQ(form->getBoundingBox().getLeft(), 0);
    EXPECT_EQ(form->getBoundingBox().getBottom(), 0);
    EXPECT_EQ(form->getWidth(), 30);
    EXPECT_EQ(form->getHeight(), 15);

    // Variable text markers, no separator.
    form->beginVariableText();
    form->endVariableText();
    EXPECT_EQ(form->getContent(), "/Tx BMC EMC ");

    // A template of another document is not named here.
    auto other = newEngine();
    PdfTemplate foreign(other.get());
    EXPECT_EQ(thrownText([&] { e->registerTemplate(foreign, 0); }),
              "PdfEngine::registerTemplate ::: the template belongs to another document");
    EXPECT_EQ(thrownText([&] { PdfTemplate::createTemplate(nullptr, 1, 1); }),
              "PdfTemplate::createTemplate ::: no document");
}

TEST(PdfTemplate, WithoutADocument) {
    PdfTemplate form(nullptr);
    EXPECT_EQ(form.getKind(), 1);
    EXPECT_EQ(form.getReference(), nullptr);
    EXPECT_EQ(form.getWidth(), 0);
    EXPECT_EQ(form.getHeight(), 0);
    EXPECT_EQ(thrownText([&] { form.getResources(); }),
              "PdfTemplate::getResources ::: the template has no resources");
    form.setLineWidth(2);
    form.writeObject();
    EXPECT_FALSE(form.isStored());
    EXPECT_EQ(form.getContent(), "2. w\n");
    EXPECT_EQ(thrownText([&] { form.createTemplate(1, 1); }),
              "PdfCharSeq::isValidEngine ::: The pdf engine in PdfCharSeq is null");
}

TEST(PdfTemplate, MatrixResourcesAndDuplicates) {
    auto e = newEngine();
    PdfTemplate form(e.get());
    form.setWidth(20);
    form.setHeight(10);
    form.setMatrix(2, 0, 0, 2, 5, -5);
    ASSERT_NE(form.getMatrix(), nullptr);
    EXPECT_EQ(writeText(*form.getMatrix()), "[2. 0. 0. 2. 5. -5.]");
    EXPECT_EQ(thrownText([&] { form.setMatrix(1, 0, 0, 1, std::nan(""), 0); }),
              "PdfTemplate::setMatrix ::: the matrix should hold numbers");
    EXPECT_EQ(writeText(*form.getMatrix()), "[2. 0. 0. 2. 5. -5.]");

    form.setLineWidth(3);
    auto copy = form.getDuplicate();
    EXPECT_EQ(copy->getKind(), 1);
    EXPECT_EQ(copy->getContent(), "");
    EXPECT_EQ(copy->getSeparator(), "\r\n");
    EXPECT_EQ(copy->getEngine(), e.get());
    EXPECT_EQ(copy->getReference()->getObjectNumber(), form.getReference()->getObjectNumber());
    EXPECT_NE(copy->getReference(), form.getReference());
    ASSERT_NE(copy->getMatrix(), nullptr);
    EXPECT_NE(copy->getMatrix(), form.getMatrix());
    EXPECT_EQ(writeText(*copy->getMatrix()), "[2. 0. 0. 2. 5. -5.]");
    EXPECT_EQ(copy->getWidth(), 20);
    EXPECT_EQ(copy->getPageResources(), form.getPageResources());
    // Its names go to the form's resources.
    auto g = std::make_unique<PdfExtGState>();
    g->setFillOpacity(0.5f);
    copy->setGState(std::move(g));
    EXPECT_EQ(copy->getContent(), "/GS1 gs\r\n");

    // The resources are handed over once.
    const std::string all = writeText(*form.getResources());
    EXPECT_NE(all.find("/ExtGState<</GS1 "), std::string::npos) << all;
    EXPECT_EQ(writeText(*form.getResources()), "<<" + procSet + ">>");
    // A template's page resources are its own, not the page's.
    auto page = std::make_shared<PageResources>();
    e->setCurrentPageResources(page);
    PdfTemplate another(e.get());
    EXPECT_NE(another.getPageResources(), page.get());
}

TEST(PdfTemplate, PlacedByName) {
    OnDocument d;
    auto form = d.seq->createTemplate(50, 40);
    auto inner = d.seq->createTemplate(10, 10);
    d.seq->addTemplate(form.get(), 10, 20);
    d.seq->addTemplate(form.get(), 0.5, 0, 0, 0.5, 100, 120.25);
    form->addTemplate(inner.get(), 1, 2);
    // A duplicate is placed as its form.
    d.seq->addTemplate(inner->getDuplicate().get(), 0, 0);
    EXPECT_EQ(d.seq->getContent(), "q 1. 0. 0. 1. 10. 20. cm /Fm0 Do Q\r\n"
                                   "q 0.5 0. 0. 0.5 100. 120.25 cm /Fm0 Do Q\r\n"
                                   "q 1. 0. 0. 1. 0. 0. cm /Fm1 Do Q\r\n");
    EXPECT_EQ(form->getContent(), "q 1. 0. 0. 1. 1. 2. cm /Fm1 Do Q\r\n");
    const std::string page = d.resourcesText();
    EXPECT_NE(page.find("/XObject<</Fm0 " + ref(*form) + "/Fm1 " + ref(*inner) + ">>"),
              std::string::npos)
        << page;
    EXPECT_NE(writeText(*form->getResources()).find("/XObject<</Fm1 " + ref(*inner) + ">>"),
              std::string::npos);

    // What cannot be placed, with nothing written.
    const std::string before = d.seq->getContent();
    PdfPatPaint cell(d.engine.get());
    PdfTemplate loose(nullptr);
    auto other = newEngine();
    PdfTemplate foreign(other.get());
    EXPECT_EQ(thrownText([&] { d.seq->addTemplate(&cell, 0, 0); }),
              "PdfCharSeq::checkNoPattern ::: template should be specified");
    EXPECT_EQ(thrownText([&] { d.seq->addTemplate(nullptr, 0, 0); }),
              "PdfCharSeq::addTemplate ::: no template");
    EXPECT_EQ(thrownText([&] { d.seq->addTemplate(&loose, 0, 0); }),
              "PdfCharSeq::addTemplate ::: the template has no document");
    EXPECT_EQ(thrownText([&] { d.seq->addTemplate(&foreign, 0, 0); }),
              "PdfCharSeq::addTemplate ::: the template belongs to another document");
    EXPECT_EQ(thrownText([&] { form->addTemplate(form.get(), 0, 0); }),
              "PdfCharSeq::addTemplate ::: a template cannot be placed in itself");
    // Nor through a duplicate, which stands for the same object: the form would draw itself
    // without end (mupdf's stack overflows, Ghostscript stops on the circular reference).
    const std::string formBefore = form->getContent();
    auto twin = form->getDuplicate();
    EXPECT_EQ(thrownText([&] { form->addTemplate(twin.get(), 0, 0); }),
              "PdfCharSeq::addTemplate ::: a template cannot be placed in itself");
    EXPECT_EQ(thrownText([&] { twin->addTemplate(form.get(), 0, 0); }),
              "PdfCharSeq::addTemplate ::: a template cannot be placed in itself");
    EXPECT_EQ(form->getContent(), formBefore);
    EXPECT_EQ(twin->getContent(), "");
    PdfCharSeq none(nullptr);
    EXPECT_EQ(thrownText([&] { none.addTemplate(form.get(), 0, 0); }),
              "PdfCharSeq::isValidEngine ::: The pdf engine in PdfCharSeq is null");
    EXPECT_EQ(d.seq->getContent(), before);
    EXPECT_EQ(none.getContent(), "");
}

TEST(PdfTemplate, StoredOnceWhenItGoes) {
    auto e = newEngine();
    const ColorOneRaw blue(0, 0, 255);
    PdfColorSpot gold("Gold", 1.0f, &blue);
    int32_t number = 0;
    {
        auto form = PdfTemplate::createTemplate(e.get(), 200, 100);
        number = form->getReference()->getObjectNumber();
        form->setMatrix(1, 0, 0, 1, 5, 5);
        form->setColorFill(&gold, 1);
        form->rectangle(0, 0, 200, 100);
        form->fill();
        auto copy = form->getDuplicate();
        copy->setLineWidth(9);
        copy.reset();
        // A duplicate stores nothing.
        EXPECT_EQ(e->getObject(number), nullptr);
        EXPECT_EQ(e->getPendingForms(), 1u);
    }
    EXPECT_EQ(e->getPendingForms(), 0u);
    const int32_t spot = e->getColorSpace(&gold)->getReference().getObjectNumber();
    EXPECT_EQ(withoutLength(storedText(*e, number)),
              "<</Type/XObject/Subtype/Form/BBox[0. 0. 200. 100.]/Matrix[1. 0. 0. 1. 5. 5.]"
              "/Resources<<" +
                  procSet + "/Font<<>>/XObject<<>>/ColorSpace<</CS0 " + std::to_string(spot) +
                  " 0 R>>/Pattern<<>>/Shading<<>>/ExtGState<<>>/Properties<<>>>>"
                  "/Length n/Filter/FlateDecode>>");
    EXPECT_EQ(storedStreamData(*e, number), "/CS0 cs 1. scn\r\n0. 0. 200. 100. re\r\nf\r\n");

    // Stored now: what is drawn afterwards is in no object, and nothing is stored again.
    auto now = PdfTemplate::createTemplate(e.get(), 10, 10);
    now->setGrayFill(0.5);
    now->writeObject();
    EXPECT_TRUE(now->isStored());
    now->setGrayFill(1);
    now->writeObject();
    const int32_t nowNumber = now->getReference()->getObjectNumber();
    const PdfElem* first = e->getObject(nowNumber);
    now.reset();
    EXPECT_EQ(e->getObject(nowNumber), first);
    EXPECT_EQ(storedStreamData(*e, nowNumber), "0.5 g\r\n");
    EXPECT_EQ(withoutLength(storedText(*e, nowNumber)),
              "<</Type/XObject/Subtype/Form/BBox[0. 0. 10. 10.]/Resources<<" + procSet +
                  emptyDicts + ">>/Length n/Filter/FlateDecode>>");
}

TEST(PdfTemplate, StoredWhenTheDocumentEnds) {
    TempDir dir;
    const std::string path = (dir.path() / "forms.pdf").string();
    auto e = newEngine();
    ASSERT_TRUE(e->beginDocument(utf8ToWide(path)));
    auto resources = std::make_shared<PageResources>();
    e->setCurrentPageResources(resources);
    PdfCharSeq page(e.get());
    // A form in a form, both placed on the page, all still being built when the page is
    // written, and drawn into afterwards.
    auto inner = page.createTemplate(20, 20);
    auto outer = page.createTemplate(60, 60);
    inner->setRGBColorFill(255, 0, 0);
    outer->addTemplate(inner.get(), 5, 5);
    page.addTemplate(outer.get(), 10, 10);
    page.addTemplate(outer.get(), 0.5, 0, 0, 0.5, 100, 100);
    page.addTemplate(inner.get(), 150, 20);
    addPage(*e, page, *resources);
    inner->rectangle(0, 0, 20, 20);
    inner->fill();
    outer->rectangle(0, 0, 60, 60);
    outer->stroke();
    const int32_t innerNumber = inner->getReference()->getObjectNumber();
    const int32_t outerNumber = outer->getReference()->getObjectNumber();
    ASSERT_TRUE(e->endDocument());
    EXPECT_EQ(e->getPendingForms(), 0u);
    EXPECT_TRUE(inner->isStored());
    EXPECT_EQ(storedStreamData(*e, innerNumber), "1. 0. 0. rg\r\n0. 0. 20. 20. re\r\nf\r\n");
    EXPECT_EQ(storedStreamData(*e, outerNumber),
              "q 1. 0. 0. 1. 5. 5. cm /Fm0 Do Q\r\n0. 0. 60. 60. re\r\nS\r\n");
    // Gone after the end: nothing more is stored, and the objects stay as they were.
    const PdfElem* stored = e->getObject(innerNumber);
    inner->setGrayFill(0);
    inner.reset();
    EXPECT_EQ(e->getObject(innerNumber), stored);

    const ToolResult check = runTool("qpdf --check " + shellQuote(path));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
        << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const ToolResult shown =
        runTool("qpdf --show-object=" + std::to_string(outerNumber) + " " + shellQuote(path));
    EXPECT_NE(shown.output.find("/Subtype /Form"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("/XObject << /Fm0 " + std::to_string(innerNumber) + " 0 R >>"),
              std::string::npos)
        << shown.output;
    e->releaseObjects();
}

TEST(PdfTemplate, OutlivesItsDocument) {
    // The document goes first: the form no longer reaches for it.
    auto e = newEngine();
    auto form = PdfTemplate::createTemplate(e.get(), 10, 10);
    auto cell = std::make_unique<PdfPatPaint>(e.get());
    form->setGrayFill(0.5);
    e.reset();
    EXPECT_FALSE(form->isStored());
    form.reset();
    cell.reset();

    // Another document starts: the form of the one before is stored into neither.
    auto reused = newEngine();
    auto old = PdfTemplate::createTemplate(reused.get(), 10, 10);
    const int32_t number = old->getReference()->getObjectNumber();
    reused->newDocument();
    EXPECT_EQ(reused->getPendingForms(), 0u);
    while (reused->getNextNumber() <= number)
        reused->newReference();
    old.reset();
    EXPECT_EQ(reused->getObject(number), nullptr);
    // The new document names its forms afresh.
    auto fresh = PdfTemplate::createTemplate(reused.get(), 10, 10);
    EXPECT_EQ(reused->getTemplateName(*fresh).getText(), "/Fm0");

    // Its objects released: the form is let go of too.
    auto released = newEngine();
    auto late = PdfTemplate::createTemplate(released.get(), 10, 10);
    released->releaseObjects();
    EXPECT_EQ(released->getPendingForms(), 0u);
    late.reset();
}

TEST(PdfTemplate, AFormThatCannotBeStoredFailsTheDocument) {
    // A pattern cell without steps cannot be stored: its pages would refer to nothing.
    for (bool goneBefore : {true, false}) {
        TempDir dir;
        const std::string path = (dir.path() / "unstored.pdf").string();
        auto e = newEngine();
        ASSERT_TRUE(e->beginDocument(utf8ToWide(path)));
        auto cell = std::make_unique<PdfPatPaint>(e.get());
        cell->setXStep(10);
        if (goneBefore)
            cell.reset();
        EXPECT_FALSE(e->endDocument()) << goneBefore;
        EXPECT_EQ(e->getPendingForms(), 0u);
        e->releaseObjects();
    }
}

TEST(PdfTemplate, TextInAFormStoredBeforeItsFontIsWritten) {
    // The form goes, and is stored, before the page is written and long before the document's
    // end writes the font its text names: readers still find the font, embedded, through the
    // form's resources, and the text at both places.
    std::shared_ptr<PdfBaseFont> font =
        PdfBaseFont::createFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "1252", true);
    ASSERT_NE(font, nullptr);
    TempDir dir;
    const std::string path = (dir.path() / "text_form.pdf").string();
    auto e = newEngine();
    ASSERT_TRUE(e->beginDocument(utf8ToWide(path)));
    e->newPage(300, 200);
    PdfCharSeq page(e.get());
    {
        auto label = page.createTemplate(200, 40);
        label->beginText();
        label->setFontAndSize(*font, 18);
        label->setTextMatrix(4, 12);
        label->showPlainText(u"Framed words");
        label->endText();
        page.addTemplate(label.get(), 20, 140);
        page.addTemplate(label.get(), 20, 30);
    }
    e->addContents(page);
    ASSERT_TRUE(e->flushObjects());
    ASSERT_TRUE(e->endDocument());
    e->releaseObjects();

    const ToolResult check = runTool("qpdf --check " + shellQuote(path));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const ToolResult text = runTool("pdftotext -layout " + shellQuote(path) + " -");
    EXPECT_EQ(text.status, 0) << text.output;
    size_t count = 0;
    for (size_t at = text.output.find("Framed words"); at != std::string::npos;
         at = text.output.find("Framed words", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << text.output;
    const ToolResult fonts = runTool("pdffonts " + shellQuote(path));
    EXPECT_NE(fonts.output.find("DejaVuSans"), std::string::npos) << fonts.output;
    EXPECT_NE(fonts.output.find("TrueType"), std::string::npos) << fonts.output;
    EXPECT_NE(fonts.output.find(" yes "), std::string::npos) << fonts.output;
}
