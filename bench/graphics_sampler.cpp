// Writes one document that shows every graphics capability of the library, a page each, and
// prints one line per page, "page N: what it shows". The tests render it with poppler,
// Ghostscript and mupdf, sample its pixels and read its paths back; a person can look at it.
//
//   graphics_sampler [--aes256 USER OWNER] [--tagged] out.pdf
//
// Every page's content is written by the content builder on the document, so its resources
// get the names of the document's registries (CS0, Sh1, P0, GS1, Fm0, ...), and it places the
// images and forms. Some forms are made by hand (a form with a /Group, which templates do not
// carry, and the forms of the page that places them through addXObject), the others are built
// by the builder as templates, and so are the cells of the tiling patterns. The text pages
// (alignment, turned text, kerning, rendering modes, spacings) are in DejaVu Sans
// (fonts-dejavu-core) as a TrueType font in code page 1252, embedded as a subset, so that
// every reader draws the same glyphs.
//
// --tagged makes it a tagged document: each page gets a caption "Page N" in a strip above the
// drawing (the page is 20 points taller, the drawing where it was), the caption and the drawing
// are marked content of a P and a Figure element (whose /Alt says what the page shows) in a
// Sect of the page below a Document element, and the parent tree leads from each page back to
// them. The caption is in the text pages' font, written by the builder too.
#include "pdf/document/PageResources.h"
#include "pdf/document/PdfEngine.h"
#include "pdf/font/PdfBaseFont.h"
#include "pdf/graphics/BorderRect.h"
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/PdfContentResources.h"
#include "pdf/graphics/PdfExtGState.h"
#include "pdf/graphics/PdfFunc.h"
#include "pdf/graphics/PdfPatPaint.h"
#include "pdf/graphics/PdfShading.h"
#include "pdf/graphics/PdfShadingPattern.h"
#include "pdf/graphics/PdfTemplate.h"
#include "pdf/graphics/PdfTranspGroup.h"
#include "pdf/graphics/SpotColor.h"
#include "pdf/graphics/TextChunkList.h"
#include "pdf/metadata/PdfStructElem.h"
#include "pdf/metadata/PdfStructTreeRoot.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfBool.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfResources.h"
#include "pdf/objects/PdfStr.h"
#include "pdf/objects/PdfStream.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t pageWidth = 400;
constexpr int32_t pageHeight = 300;
// The strip above the drawing that holds the caption of a tagged page.
constexpr int32_t captionHeight = 20;
// The font of the text pages and captions.
constexpr const char* textFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const ColorOneRaw red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0),
    orange(255, 128, 0);
const std::vector<float> unit = {0.0f, 1.0f};
const std::vector<float> rgbRange = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};

// The builder of every page in turn: emptied for each page and given that page's registry.
class PageContent : public PdfCharSeq {
public:
    using PdfCharSeq::PdfCharSeq;

    void nextPage(std::shared_ptr<PdfContentResources> resources) {
        reset();
        setPageResources(std::move(resources));
    }
};

// One page at a time: a builder on the document, whose page registry names the resources.
class Sampler {
public:
    // With a structure root the pages are tagged.
    Sampler(PdfEngine& e, PdfStructTreeRoot* structure, PdfBaseFont& textFont)
        : engine(e), font(textFont), seq(&e), caption(&e) {
        if (structure != nullptr)
            document = PdfStructElem::create(*structure, name("Document"));
        startPage();
    }

    PdfCharSeq& content() { return seq; }
    PdfBaseFont& textFont() { return font; }

    // The page with the content built since the last page and its resources, written at once.
    void addPage(const std::string& what) {
        const int32_t index = pages;
        const std::string captionText = "Page " + intToString(index + 1);
        std::string text = seq.getContent();
        if (document != nullptr) {
            // Marked content 0 the caption, 1 the drawing, whose state stays inside it.
            caption.beginText();
            caption.resetGrayFill();
            caption.setFontAndSize(font, 10);
            caption.moveText(10, pageHeight + 6);
            caption.showPlainText(utf8ToWide(captionText));
            caption.endText();
            text = "/P <</MCID 0>> BDC\n" + caption.getContent() + "EMC\n" +
                   "/Figure <</MCID 1>> BDC q\n" + text + "Q EMC\n";
        }
        auto stream = std::make_unique<PdfStream>(text);
        stream->zip();
        auto page = std::make_unique<PdfFrame>(PdfNames::Page);
        const int32_t height = pageHeight + (document != nullptr ? captionHeight : 0);
        page->set(PdfNames::MediaBox,
                  std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, pageWidth, height}));
        page->set(PdfNames::Contents, engine.addObject(std::move(stream)));
        page->set(PdfNames::Resources,
                  engine.addObject(engine.getCurrentPageResources()->createResources()));
        if (document != nullptr)
            page->set(PdfIdentifier("StructParents", true), std::make_unique<PdfNumber>(index));
        PdfEngineRef* pageRef = engine.appendPage(std::move(page));
        if (document != nullptr) {
            PdfStructElem* sect = PdfStructElem::create(*document, name("Sect"));
            PdfStructElem* p = PdfStructElem::create(*sect, name("P"));
            PdfStructElem* figure = PdfStructElem::create(*sect, name("Figure"));
            figure->set(PdfIdentifier("Alt", true), std::make_unique<PdfStr>(what));
            for (PdfStructElem* element : {p, figure})
                element->set(PdfIdentifier("Pg", true), pageRef->clone());
            // In the order of their identifiers: the parent tree lists them so.
            p->setMarkedContent(index, 0);
            figure->setMarkedContent(index, 1);
        }
        if (!engine.flushObjects())
            throw "graphics_sampler ::: the page cannot be written";
        std::printf("page %d: %s\n", ++pages, what.c_str());
        startPage();
    }

private:
    static std::unique_ptr<PdfIdentifier> name(const char* text) {
        return std::make_unique<PdfIdentifier>(text, true);
    }

    void startPage() {
        auto resources = std::make_shared<PageResources>();
        engine.setCurrentPageResources(resources);
        seq.nextPage(resources);
        caption.nextPage(std::move(resources));
    }

    PdfEngine& engine;
    PdfBaseFont& font;
    PdfStructElem* document = nullptr;
    PageContent seq;
    PageContent caption;
    int pages = 0;
};

void fillRect(PdfCharSeq& c, double x, double y, double w, double h) {
    c.rectangle(x, y, w, h);
    c.fill();
}

// Black stripes 50 wide at 0, 100, 200 and 300 on the white page.
void stripes(PdfCharSeq& c) {
    c.setGrayFill(0);
    for (int x = 0; x < 400; x += 100)
        c.rectangle(x, 0, 50, 300);
    c.fill();
}

// An opaque white page: blend modes blend with it (the paper itself is no backdrop).
void whitePage(PdfCharSeq& c) {
    c.setGrayFill(1);
    fillRect(c, 0, 0, 400, 300);
}

// Red 50 50 to 200 200, blue 125 100 to 275 250 over it.
void squares(PdfCharSeq& c) {
    c.setRGBColorFill(255, 0, 0);
    fillRect(c, 50, 50, 150, 150);
    c.setRGBColorFill(0, 0, 255);
    fillRect(c, 125, 100, 150, 150);
}

// The shading painted over the band y 100..200.
void shadingBand(PdfCharSeq& c, PdfShading& shading) {
    c.saveState();
    c.rectangle(0, 100, 400, 100);
    c.clip();
    c.newPath();
    c.paintShading(&shading);
    c.restoreState();
}

void clippedShading(PdfCharSeq& c, PdfShading& shading, double x, double y, double w, double h) {
    c.saveState();
    c.rectangle(x, y, w, h);
    c.clip();
    c.newPath();
    c.paintShading(&shading);
    c.restoreState();
}

std::unique_ptr<PdfExtGState> opacity(float fill, float stroke) {
    auto g = std::make_unique<PdfExtGState>();
    g->setFillOpacity(fill);
    g->setStrokeOpacity(stroke);
    return g;
}

std::unique_ptr<PdfExtGState> blend(std::unique_ptr<PdfElem> mode) {
    auto g = std::make_unique<PdfExtGState>();
    g->setBlendMode(std::move(mode));
    return g;
}

void axialPages(PdfEngine& e, Sampler& s) {
    auto plain = PdfShading::simpleAxial(&e, 100.0, 0.0, 300.0, 0.0, &red, &blue, false, false);
    shadingBand(s.content(), *plain);
    s.addPage("axial shading from red (x 100) to blue (x 300) without Extend: white beyond both "
              "ends");
    auto extended = PdfShading::simpleAxial(&e, 100.0f, 0.0f, 300.0f, 0.0f, &red, &blue);
    shadingBand(s.content(), *extended);
    s.addPage("axial shading from red (x 100) to blue (x 300) with Extend: red and blue beyond "
              "the ends");
}

void radialPages(PdfEngine& e, Sampler& s) {
    auto plain = PdfShading::simpleRadial(&e, 200.0, 150.0, 0.0, 200.0, 150.0, 100.0, &yellow,
                                          &green, false, false);
    clippedShading(s.content(), *plain, 0, 0, 400, 300);
    s.addPage("radial shading from yellow (centre 200 150) to green (radius 100) without Extend: "
              "white outside the circle");
    auto extended =
        PdfShading::simpleRadial(&e, 200.0f, 150.0f, 0.0f, 200.0f, 150.0f, 100.0f, &yellow, &green);
    clippedShading(s.content(), *extended, 0, 0, 400, 300);
    s.addPage("radial shading from yellow (centre 200 150) to green (radius 100) with Extend: "
              "green outside the circle");
}

// Axial shadings from x 50 to x 350 over one function of each type.
void functionPages(PdfEngine& e, Sampler& s) {
    const std::string samples("\xff\x00\x00"
                              "\x00\xff\x00"
                              "\x00\x00\xff"
                              "\xff\xff\x00",
                              12);
    auto sampled = PdfFunc::createSampled(&e, unit, rgbRange, {4}, 8, 1, {}, {}, samples);
    auto sampledShading =
        PdfShading::createAxial(&e, &red, {50, 0, 350, 0}, {}, sampled.get(), {true, true});
    shadingBand(s.content(), *sampledShading);
    s.addPage("sampled function (type 0): red, green, blue and yellow at x 50, 150, 250 and 350");

    const GrayColor black(0.0f);
    auto square = PdfFunc::createExponential(&e, unit, {}, {0.0f}, {1.0f}, 2.0f);
    auto squareShading =
        PdfShading::createAxial(&e, &black, {50, 0, 350, 0}, {}, square.get(), {true, true});
    shadingBand(s.content(), *squareShading);
    s.addPage("exponential function (type 2), N 2 in gray: black at x 50, gray 0.25 at x 200, "
              "white at x 350");

    auto toGreen = PdfFunc::createExponential(&e, unit, {}, {1, 0, 0}, {0, 1, 0}, 1.0f);
    auto toBlue = PdfFunc::createExponential(&e, unit, {}, {0, 1, 0}, {0, 0, 1}, 1.0f);
    auto stitched =
        PdfFunc::createStitching(&e, unit, {}, {toGreen.get(), toBlue.get()}, {0.5f}, {0, 1, 0, 1});
    auto stitchedShading =
        PdfShading::createAxial(&e, &red, {50, 0, 350, 0}, {}, stitched.get(), {true, true});
    shadingBand(s.content(), *stitchedShading);
    s.addPage("stitching function (type 3): red at x 50 to green at x 200 to blue at x 350");

    auto calculator = PdfFunc::createPostScript(&e, unit, rgbRange, "{dup 1 exch sub 0.5}");
    auto calculatorShading =
        PdfShading::createAxial(&e, &red, {50, 0, 350, 0}, {}, calculator.get(), {true, true});
    shadingBand(s.content(), *calculatorShading);
    s.addPage("PostScript calculator function (type 4): red t, green 1 - t, blue 0.5 from x 50 "
              "(t 0) to x 350 (t 1)");

    auto mean = PdfFunc::createPostScript(&e, {0, 1, 0, 1}, unit, "{add 2 div}");
    auto meanShading = PdfShading::createFunctionShading(&e, &black, {0, 1, 0, 1},
                                                         {300, 0, 0, 200, 50, 50}, mean.get());
    clippedShading(s.content(), *meanShading, 50, 50, 300, 200);
    s.addPage("function-based shading (type 1) of (x + y) / 2 in gray over 50 50 to 350 250: "
              "black at the lower left, white at the upper right");
}

void patternPage(PdfEngine& e, Sampler& s) {
    // The shading runs from 0 to 1 in pattern space; the matrix stretches it over x 50..350.
    auto shading = PdfShading::simpleAxial(&e, 0.0, 0.0, 1.0, 0.0, &red, &blue, false, false);
    PdfShadingPattern pattern(shading.get());
    pattern.setMatrix({300, 0, 0, 1, 50, 0});
    PdfCharSeq& c = s.content();
    c.setShadingFill(&pattern);
    fillRect(c, 50, 100, 300, 100);
    s.addPage("shading pattern as a fill colour: the rectangle 50 100 to 350 200 from red to "
              "blue");
}

// Spot colour spaces outlive the document's records of them.
struct Spots {
    const CMYKColor gold{0.0f, 0.2f, 0.6f, 0.1f};
    const GrayColor ink{0.3f};
    const PdfColorSpot goldSpot{"Gold", 1.0f, &gold};
    const PdfColorSpot orangeSpot{"Brand Orange", 1.0f, &orange};
    const PdfColorSpot inkSpot{"Ink", 1.0f, &ink};
};

void spotPages(PdfEngine& e, Sampler& s, const Spots& spots) {
    // Per row: tint 1, the alternate filled directly, tint 0.5, the alternate's half tint
    // filled directly, tint 0.
    struct Row {
        const PdfColorSpot* spot;
        void (*full)(PdfCharSeq&);
        void (*half)(PdfCharSeq&);
    };
    const Row rows[] = {
        {&spots.goldSpot, [](PdfCharSeq& c) { c.setCMYKColorFillF(0, 0.2, 0.6, 0.1); },
         [](PdfCharSeq& c) { c.setCMYKColorFillF(0, 0.1, 0.3, 0.05); }},
        {&spots.orangeSpot, [](PdfCharSeq& c) { c.setColorFill(&orange); },
         [](PdfCharSeq& c) { c.setRGBColorFillF(1, (1 + 128 / 255.0) / 2, 0.5); }},
        {&spots.inkSpot, [](PdfCharSeq& c) { c.setGrayFill(0.3); },
         [](PdfCharSeq& c) { c.setGrayFill(0.65); }},
    };
    PdfCharSeq& c = s.content();
    double y = 210;
    for (const Row& r : rows) {
        c.setColorFill(r.spot, 1);
        fillRect(c, 20, y, 60, 60);
        r.full(c);
        fillRect(c, 90, y, 60, 60);
        c.setColorFill(r.spot, 0.5);
        fillRect(c, 160, y, 60, 60);
        r.half(c);
        fillRect(c, 230, y, 60, 60);
        c.setColorFill(r.spot, 0);
        fillRect(c, 300, y, 60, 60);
        y -= 90;
    }
    s.addPage("spot colours Gold (CMYK alternate), Brand Orange (RGB) and Ink (gray), a row each: "
              "tint 1, the alternate filled directly, tint 0.5, its alternate filled directly, "
              "tint 0 (white)");

    const SpotColor none(&spots.goldSpot, 0.0f), full(&spots.goldSpot, 1.0f);
    const CMYKColor paper(0.0f, 0.0f, 0.0f, 0.0f);
    auto tints = PdfShading::simpleAxial(&e, 50.0f, 0.0f, 350.0f, 0.0f, &none, &full);
    auto direct = PdfShading::simpleAxial(&e, 50.0f, 0.0f, 350.0f, 0.0f, &paper, &spots.gold);
    clippedShading(c, *tints, 0, 170, 400, 80);
    clippedShading(c, *direct, 0, 50, 400, 80);
    s.addPage("axial shading of Gold from tint 0 to tint 1 (y 170 to 250) over the same shading "
              "of its CMYK alternate (y 50 to 130)");
}

// A form XObject over the whole page in an isolated transparency group: opaque red and blue
// squares (50 50 to 200 200, 125 100 to 275 250), blue over red where they overlap.
// A form XObject of the content, its box 0 0 width height.
std::unique_ptr<PdfStream> formStream(const std::string& content, int32_t width, int32_t height,
                                      std::unique_ptr<PdfElem> resources) {
    auto form = std::make_unique<PdfStream>(content);
    form->zip();
    form->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::XObject));
    form->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>("Form", true));
    form->set(PdfNames::BBox, std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, width, height}));
    form->set(PdfNames::Resources, std::move(resources));
    return form;
}

std::unique_ptr<PdfStream> groupForm() {
    PdfCharSeq c(nullptr);
    squares(c);
    auto form =
        formStream(c.getContent(), pageWidth, pageHeight, PageResources().createResources());
    auto group = std::make_unique<PdfTranspGroup>();
    group->setIsolated(true);
    form->set(PdfIdentifier("Group", true), std::move(group));
    return form;
}

void transparencyPages(PdfEngine& e, Sampler& s) {
    PdfCharSeq& c = s.content();
    stripes(c);
    c.setGState(opacity(0.5f, 0.5f));
    c.setRGBColorFill(255, 0, 0);
    fillRect(c, 0, 170, 400, 80);
    c.setRGBColorStroke(0, 0, 255);
    c.setLineWidth(20);
    c.moveTo(0, 100);
    c.lineTo(400, 100);
    c.stroke();
    s.addPage("/ca 0.5 and /CA 0.5 over black and white stripes: a red fill (y 170 to 250) and a "
              "blue stroke 20 wide along y 100");

    // The group is composited as a whole: half opaque blue alone where the squares overlap.
    std::unique_ptr<PdfEngineRef> form = e.addObject(groupForm());
    stripes(c);
    c.setGState(opacity(0.5f, 1.0f));
    c.addXObject(*form, PdfIdentifier("Fm1", true), 1, 0, 0, 1, 0, 0);
    s.addPage("transparency group of opaque red and blue squares painted at /ca 0.5 over black "
              "and white stripes: half opaque blue where the squares overlap");

    stripes(c);
    c.setGState(opacity(0.5f, 1.0f));
    squares(c);
    s.addPage("the same squares each painted at /ca 0.5 without a group: the blue over the red "
              "where they overlap");
}

void gStatePages(Sampler& s) {
    auto darkenFirst = std::make_unique<PdfArr>(std::make_unique<PdfIdentifier>(PdfNames::Darken));
    darkenFirst->add(std::make_unique<PdfIdentifier>(PdfNames::Normal));
    std::unique_ptr<PdfExtGState> rows[] = {
        blend(std::make_unique<PdfIdentifier>(PdfNames::Multiply)),
        blend(std::make_unique<PdfIdentifier>(PdfNames::Screen)),
        blend(std::make_unique<PdfIdentifier>(PdfNames::Difference)),
        blend(std::move(darkenFirst)),
    };
    PdfCharSeq& c = s.content();
    whitePage(c);
    stripes(c);
    double y = 230;
    for (std::unique_ptr<PdfExtGState>& mode : rows) {
        c.saveState();
        c.setGState(std::move(mode));
        c.setRGBColorFillF(1, 0.5, 0);
        fillRect(c, 0, y, 400, 50);
        c.restoreState();
        y -= 70;
    }
    s.addPage("blend modes of orange bands over black and white stripes, from the top: Multiply, "
              "Screen, Difference, [/Darken /Normal]");

    auto params = std::make_unique<PdfExtGState>();
    params->setOverPrintStroking(true);
    params->setOverPrintNonStroking(true);
    params->setOverPrintMode(1);
    params->setAlphaIsShape(false);
    params->setTextKnockout(true);
    params->setSmoothness(0.02);
    params->setStrokeAdjustment(true);
    // The left half is drawn with the parameters, the right half without: over white paper
    // they look the same.
    auto draw = [](PdfCharSeq& d) {
        d.setCMYKColorFillF(0, 1, 0, 0);
        fillRect(d, 20, 150, 160, 100);
        d.setCMYKColorStrokeF(0, 0, 0, 1);
        d.setLineWidth(0.5);
        d.moveTo(20, 100);
        d.lineTo(180, 100);
        d.stroke();
        d.setCMYKColorFillF(0, 0.5, 1, 0);
        fillRect(d, 20, 20, 160, 60);
    };
    c.saveState();
    c.setGState(std::move(params));
    draw(c);
    c.restoreState();
    c.saveState();
    c.concatCTM(1, 0, 0, 1, 200, 0);
    draw(c);
    c.restoreState();
    s.addPage("overprint (/OP, /op, /OPM 1), /AIS, /TK, /SM 0.02 and /SA on the left, the same "
              "drawing without them on the right: magenta, a hairline, orange");
}

// ---- Paths, clipping, line styles, colours, states ----

void pathPages(Sampler& s) {
    PdfCharSeq& c = s.content();
    // An open polyline stroked 10 wide.
    c.setLineWidth(10);
    c.moveTo(20, 250);
    c.lineTo(120, 250);
    c.lineTo(120, 190);
    c.stroke();
    // A triangle closed with h.
    c.setRGBColorFill(255, 0, 0);
    c.moveTo(150, 200);
    c.lineTo(250, 200);
    c.lineTo(200, 280);
    c.closePath();
    c.fill();
    // Curves: c, then v (the first control point at the current point), then y (the second
    // at the end point), each closed by its chord and filled.
    c.setRGBColorFill(0, 0, 255);
    c.moveTo(20, 20);
    c.curveTo(20, 120, 120, 120, 120, 20);
    c.closePath();
    c.fill();
    c.setRGBColorFill(0, 255, 0);
    c.moveTo(150, 20);
    c.curveToV(250, 20, 250, 120);
    c.closePath();
    c.fill();
    c.setRGBColorFill(255, 255, 0);
    c.moveTo(280, 20);
    c.curveToY(380, 20, 380, 120);
    c.closePath();
    c.fill();
    s.addPage("lines and curves: a black polyline 10 wide (20 250, 120 250, 120 190), a red "
              "triangle closed with h, and filled curves c (blue), v (green) and y (yellow)");

    // Circles, ellipses, arcs.
    c.setRGBColorFill(255, 0, 0);
    c.circle(80, 200, 50);
    c.fill();
    c.setRGBColorStroke(0, 0, 255);
    c.setLineWidth(4);
    c.ellipse(380, 250, 180, 150); // the box given corner to corner the other way round
    c.stroke();
    // A quarter pie: the arc from 0 to 90 degrees, then the centre.
    c.setRGBColorFill(0, 255, 0);
    c.arc(30, 20, 130, 120, 0, 90);
    c.lineTo(80, 70);
    c.closePath();
    c.fill();
    // Three quarters clockwise from the top: the upper left quarter stays open.
    c.setGrayStroke(0);
    c.setLineWidth(6);
    c.arc(180, 20, 280, 120, 90, -270);
    c.stroke();
    s.addPage("circle, ellipse and arcs: a red circle (centre 80 200, radius 50), a blue ellipse "
              "stroked in the box 180 150 to 380 250, a green quarter pie (0 to 90 degrees, "
              "centre 80 70) and a black arc of 270 degrees clockwise from the top (centre 230 "
              "70)");

    // Rectangles, with negative sizes too, and rounded ones.
    c.setGrayFill(0.5);
    fillRect(c, 20, 180, 100, 80);
    c.setRGBColorFill(255, 0, 0);
    c.rectangle(220, 260, -80, -80);
    c.fill();
    c.setRGBColorFill(0, 0, 255);
    c.roundRectangle(250, 180, 120, 80, 25);
    c.fill();
    c.setGrayStroke(0);
    c.setLineWidth(4);
    c.roundRectangle(180, 120, -160, -100, 20);
    c.closePathStroke();
    c.setRGBColorFill(255, 255, 0);
    c.setLineWidth(6);
    c.rectangle(220, 30, 150, 80);
    c.fillStroke();
    s.addPage("rectangles: gray (20 180, 100 by 80), red drawn with negative sizes (140 180 to "
              "220 260), a blue rounded rectangle (radius 25), a black stroked rounded rectangle "
              "20 20 to 180 120 drawn with negative sizes, a yellow rectangle filled and stroked");
}

// The path drawn since "q" as clip, the rectangle filled in the colour through it, then "Q".
void fillThroughClip(PdfCharSeq& c, bool evenOdd, const ColorOneRaw& colour, double x, double y,
                     double w, double h) {
    evenOdd ? c.eoClip() : c.clip();
    c.newPath();
    c.setColorFill(&colour);
    fillRect(c, x, y, w, h);
    c.restoreState();
}

void clipPages(Sampler& s) {
    PdfCharSeq& c = s.content();
    // A circle as clip (nonzero), a red fill through it.
    c.saveState();
    c.circle(100, 150, 60);
    fillThroughClip(c, false, red, 0, 0, 200, 300);
    // Two nested rectangles as an even-odd clip: a ring.
    c.saveState();
    c.rectangle(220, 50, 160, 200);
    c.rectangle(260, 90, 80, 120);
    fillThroughClip(c, true, blue, 200, 0, 200, 300);
    // After Q nothing is clipped.
    c.setRGBColorFill(0, 255, 0);
    fillRect(c, 180, 270, 20, 20);
    s.addPage("clipping: red through a circle (centre 100 150, radius 60), blue through an "
              "even-odd ring of two rectangles (220 50 to 380 250 less 260 90 to 340 210), then a "
              "green square unclipped after Q");

    // A five-pointed star (self-intersecting), filled nonzero and even-odd.
    auto star = [&](double cx, double cy, double r) {
        for (int k = 0; k < 5; ++k) {
            const double a = (90.0 + 144.0 * k) * 3.141592653589793 / 180.0;
            const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
            k == 0 ? c.moveTo(x, y) : c.lineTo(x, y);
        }
        c.closePath();
    };
    c.setGrayFill(0.3);
    c.setRGBColorStroke(255, 0, 0);
    c.setLineWidth(2);
    star(100, 170, 80);
    c.fill();
    star(300, 170, 80);
    c.eoFill();
    // Two circles drawn the same way round: b fills both (nonzero), b* only the ring.
    c.circle(100, 45, 35);
    c.circle(100, 45, 20);
    c.closePathFillStroke();
    c.circle(300, 45, 35);
    c.circle(300, 45, 20);
    c.closePathEoFillStroke();
    s.addPage("fill rules: a star filled nonzero (left, centre filled) and even-odd (right, centre "
              "empty); two circles filled and stroked with b (left, centre filled) and b* (right, "
              "a ring)");
}

void lineStylePages(Sampler& s) {
    PdfCharSeq& c = s.content();
    c.setGrayStroke(0);
    // Widths 1, 4, 8 and 12 at y 260, 245, 230 and 205.
    const double widths[] = {1, 4, 8, 12};
    const double ys[] = {260, 245, 230, 205};
    for (int i = 0; i < 4; ++i) {
        c.setLineWidth(widths[i]);
        c.moveTo(20, ys[i]);
        c.lineTo(180, ys[i]);
        c.stroke();
    }
    // Caps on lines 16 wide from x 220 to 300: butt, round, square.
    c.setLineWidth(16);
    const double capYs[] = {260, 225, 190};
    for (int cap = 0; cap < 3; ++cap) {
        c.setLineCap(cap);
        c.moveTo(220, capYs[cap]);
        c.lineTo(300, capYs[cap]);
        c.stroke();
    }
    c.setLineCap(0);
    // Joins on chevrons 14 wide with the apex at y 100: miter, round, bevel, and miter with a
    // limit of 1.5, which the apex's angle exceeds, so it is beveled.
    c.setLineWidth(14);
    const double xs[] = {20, 110, 200, 290};
    for (int i = 0; i < 4; ++i) {
        c.setLineJoin(i < 3 ? i : 0);
        if (i == 3)
            c.setMiterLimit(1.5);
        c.moveTo(xs[i], 40);
        c.lineTo(xs[i] + 30, 100);
        c.lineTo(xs[i] + 60, 40);
        c.stroke();
    }
    s.addPage("line widths 1, 4, 8 and 12; caps butt, round and square on lines 16 wide ending at "
              "x 300; joins miter, round, bevel and miter limited to 1.5 on chevrons 14 wide with "
              "the apex at y 100");

    // Dashes on lines 6 wide from x 20 to 380.
    c.setLineWidth(6);
    auto line = [&](double y) {
        c.moveTo(20, y);
        c.lineTo(380, y);
        c.stroke();
    };
    c.setLineDash(20, 0);
    line(220);
    c.setLineDash(30, 10, 0);
    line(180);
    c.setLineDash(30, 10, 15);
    line(140);
    // Dots: dashes of length 0 with round caps.
    c.setLineCap(1);
    c.setLineDash({0, 12}, 0);
    line(100);
    c.setLineCap(0);
    // Solid again, by both forms.
    c.setLineDash(0);
    line(260);
    c.setLineDash({5, 5}, 0);
    c.setLineDash(std::vector<double>{}, 0);
    line(60);
    s.addPage("dashes on lines 6 wide: solid [ ] (y 260), [20] (y 220), [30 10] (y 180), [30 10] "
              "phase 15 (y 140), round dots [0 12] (y 100), solid [] (y 60)");
}

void colorPages(PdfEngine& e, Sampler& s, const Spots& spots) {
    PdfCharSeq& c = s.content();
    const GrayColor gray(0.25f);
    const CMYKColor cmyk(0.0f, 0.2f, 0.6f, 0.0f);
    const ColorOneRaw sky(0, 128, 255);
    const SpotColor halfOrange(&spots.orangeSpot, 0.5f);
    const double xs[] = {20, 95, 170, 245, 320};
    // Row one, fills: gray by level and as a colour, RGB by fractions, bytes and colour.
    c.setGrayFill(0.25);
    fillRect(c, xs[0], 230, 60, 60);
    c.setColorFill(&gray);
    fillRect(c, xs[1], 230, 60, 60);
    c.setRGBColorFillF(1, 0.5, 0);
    fillRect(c, xs[2], 230, 60, 60);
    c.setRGBColorFill(0, 128, 255);
    fillRect(c, xs[3], 230, 60, 60);
    c.setColorFill(&sky);
    fillRect(c, xs[4], 230, 60, 60);
    // Row two: CMYK by fractions, bytes and colour; a spot tint by space and as a colour.
    c.setCMYKColorFillF(0, 0.2, 0.6, 0);
    fillRect(c, xs[0], 150, 60, 60);
    c.setCMYKColorFill(0, 51, 153, 0);
    fillRect(c, xs[1], 150, 60, 60);
    c.setColorFill(&cmyk);
    fillRect(c, xs[2], 150, 60, 60);
    c.setColorFill(&spots.orangeSpot, 0.5);
    fillRect(c, xs[3], 150, 60, 60);
    c.setColorFill(&halfOrange);
    fillRect(c, xs[4], 150, 60, 60);
    // Row three, strokes 8 wide: gray, RGB, CMYK, spot; then a fill after a reset (black).
    c.setLineWidth(8);
    c.setGrayStroke(0.25);
    c.rectangle(xs[0] + 10, 80, 40, 40);
    c.stroke();
    c.setRGBColorStroke(0, 128, 255);
    c.rectangle(xs[1] + 10, 80, 40, 40);
    c.stroke();
    c.setCMYKColorStroke(0, 51, 153, 0);
    c.rectangle(xs[2] + 10, 80, 40, 40);
    c.stroke();
    c.setColorStroke(&halfOrange);
    c.rectangle(xs[3] + 10, 80, 40, 40);
    c.stroke();
    c.setRGBColorFillF(1, 0, 0);
    c.resetRGBColorFill();
    fillRect(c, xs[4], 70, 60, 60);
    // A band stroked 20 wide with a shading pattern from red (x 50) to blue (x 350).
    auto shading = PdfShading::simpleAxial(&e, 0.0, 0.0, 1.0, 0.0, &red, &blue, false, false);
    PdfShadingPattern pattern(shading.get());
    pattern.setMatrix({300, 0, 0, 1, 50, 0});
    c.setShadingStroke(&pattern);
    c.setLineWidth(20);
    c.moveTo(50, 35);
    c.lineTo(350, 35);
    c.stroke();
    s.addPage("colours: gray 0.25 twice, orange and sky blue by fractions, bytes and colour; "
              "CMYK 0 0.2 0.6 0 three ways and the Brand Orange tint 0.5 twice; strokes in gray, "
              "RGB, CMYK and the spot tint, black after a reset; a band stroked with a shading "
              "pattern from red to blue");
}

void statePage(Sampler& s) {
    PdfCharSeq& c = s.content();
    c.setRGBColorFill(255, 0, 0);
    c.saveState();
    c.setRGBColorFill(0, 0, 255);
    c.concatCTM(1, 0, 0, 1, 200, 0);
    fillRect(c, 20, 160, 80, 80); // at 220 160
    c.saveState();
    c.setRGBColorFill(0, 255, 0);
    c.concatCTM(0.5, 0, 0, 0.5, 0, 0);
    fillRect(c, 20, 20, 80, 80); // at 210 10, 40 by 40
    c.restoreState();
    fillRect(c, 120, 20, 60, 60); // blue again, at 320 20
    c.setGState(opacity(0.5f, 0.5f));
    c.setLineWidth(10);
    c.restoreState();
    fillRect(c, 20, 160, 80, 80); // red, not moved, opaque
    c.restoreState();             // none saved: nothing written
    fillRect(c, 120, 160, 60, 60);
    // The line width and opacity set inside q ... Q are gone.
    c.setGrayStroke(0);
    c.moveTo(20, 120);
    c.lineTo(180, 120);
    c.stroke();
    s.addPage("saved and restored states: a blue square moved by 200 in q ... Q, a green square "
              "scaled by half inside a nested q ... Q, blue again after it, then red squares "
              "unmoved and opaque after Q, and a black line 1 wide");
}

// ---- Placed images and forms ----

std::unique_ptr<PdfStream> imageStream(std::string samples, int32_t width, int32_t height,
                                       const PdfIdentifier& space) {
    auto image = std::make_unique<PdfStream>(std::move(samples));
    image->zip();
    image->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::XObject));
    image->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Image));
    image->set(PdfNames::Width, std::make_unique<PdfNumber>(width));
    image->set(PdfNames::Height, std::make_unique<PdfNumber>(height));
    image->set(PdfNames::ColorSpace, std::make_unique<PdfIdentifier>(space));
    image->set(PdfNames::BitsPerComponent, std::make_unique<PdfNumber>(int32_t(8)));
    return image;
}

void imagePage(PdfEngine& e, Sampler& s) {
    PdfCharSeq& c = s.content();
    // Rows from the top: red and green, then blue and yellow.
    const std::string quadrants("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12);
    std::unique_ptr<PdfEngineRef> rgb =
        e.addObject(imageStream(quadrants, 2, 2, PdfNames::DeviceRGB));
    std::unique_ptr<PdfEngineRef> gray =
        e.addObject(imageStream(std::string("\x00\x55\xAA\xFF", 4), 4, 1, PdfNames::DeviceGray));
    const PdfIdentifier quadrantName("Im1", true), rampName("Im2", true);
    c.addXObject(*rgb, quadrantName, 100, 0, 0, 100, 30, 170);
    // A quarter turn counter-clockwise about the lower right corner's place.
    c.addXObject(*rgb, quadrantName, 0, 100, -100, 0, 270, 170);
    // Mirrored left to right, stretched.
    c.addXObject(*rgb, quadrantName, -120, 0, 0, 60, 390, 40);
    // Four gray levels, the top edge pushed right by 40.
    c.addXObject(*gray, rampName, 160, 0, 40, 60, 20, 20);
    s.addPage("placed images: a 2 by 2 RGB image (red, green over blue, yellow) upright at 30 170 "
              "(100 by 100), turned a quarter to the left at 170 170, mirrored and stretched at "
              "270 40 (120 by 60); a ramp of four grays (0, 1/3, 2/3, 1) skewed at 20 20");
}

// A form of its own content and resources: a red square at the origin, a blue one above and
// right of it, and a yellow band that runs out of the 100 by 100 box and is cut at its edge.
std::unique_ptr<PdfStream> squaresForm() {
    PdfCharSeq c(nullptr);
    c.setColorFill(&red);
    fillRect(c, 0, 0, 50, 50);
    c.setColorFill(&blue);
    fillRect(c, 50, 50, 50, 50);
    c.setColorFill(&yellow);
    fillRect(c, 60, 10, 80, 20);
    return formStream(c.getContent(), 100, 100, PageResources().createResources());
}

void formPage(PdfEngine& e, Sampler& s) {
    PdfCharSeq& c = s.content();
    std::unique_ptr<PdfEngineRef> form = e.addObject(squaresForm());
    const PdfIdentifier name("Fm1", true);
    c.addXObject(*form, name, 1, 0, 0, 1, 20, 160);
    c.addXObject(*form, name, 0.5, 0, 0, 0.5, 170, 160);
    c.addXObject(*form, name, 0, 1, -1, 0, 380, 160);
    // A form that places the first at half size through its own resources, placed in turn.
    PageResources inner;
    inner.addXObject(name, *form);
    PdfCharSeq nested(nullptr);
    nested.addContentLine("q 0.5 0 0 0.5 0 0 cm /Fm1 Do Q");
    std::unique_ptr<PdfEngineRef> outer =
        e.addObject(formStream(nested.getContent(), 100, 100, inner.createResources()));
    c.addXObject(*outer, PdfIdentifier("Fm2", true), 2, 0, 0, 2, 20, 20);
    s.addPage("placed forms of a red and a blue square and a yellow band cut at the form's box: "
              "at 20 160, at half size at 170 160, turned a quarter to the left at 380 160, and "
              "inside another form at 20 20 (half size there, twice that here)");
}

// ---- Forms, bordered boxes, tiling patterns ----

void templatePage(Sampler& s, const Spots& spots) {
    PdfCharSeq& c = s.content();
    // Drawn once: a yellow card with a black border 6 wide (3 of it inside the box, which
    // clips), an orange spot square and a blue circle.
    std::unique_ptr<PdfTemplate> card = c.createTemplate(100, 80);
    BorderRect face(100, 80);
    face.setBackgroundColor(&yellow);
    face.setBorder(BorderRect::BOX);
    face.setBorderWidth(6);
    card->rectangle(face);
    card->setColorFill(&spots.orangeSpot, 1);
    fillRect(*card, 20, 20, 30, 30);
    card->setColorFill(&blue);
    card->circle(75, 40, 15);
    card->fill();
    // Placed twice: as it is at 40 150, and half as large again at 200 20.
    c.addTemplate(card.get(), 40, 150);
    c.addTemplate(card.get(), 1.5, 0, 0, 1.5, 200, 20);
    s.addPage("a form placed twice: a yellow card 100 by 80 with a black border, an orange "
              "spot square and a blue circle, at 40 150 and scaled by 1.5 at 200 20");
}

void borderPage(Sampler& s) {
    PdfCharSeq& c = s.content();
    const GrayColor light(0.8f);
    const ColorOneRaw sky(0, 128, 255);
    auto box = [](double l, double b, double r, double t) {
        BorderRect rect(r, t);
        rect.setLeft(l);
        rect.setBottom(b);
        return rect;
    };
    // A box of one width and colour on a background.
    BorderRect boxed = box(20, 170, 180, 280);
    boxed.setBorder(BorderRect::BOX);
    boxed.setBorderWidth(6);
    boxed.setBorderColor(&blue);
    boxed.setBackgroundColor(&yellow);
    c.rectangle(boxed);
    // The left and right sides alone, in black.
    BorderRect sides = box(220, 170, 380, 280);
    sides.setBorder(BorderRect::LEFT | BorderRect::RIGHT);
    sides.setBorderWidth(8);
    sides.setBackgroundColor(&light);
    c.rectangle(sides);
    // Each side of its own: the right side meets the top of its colour square, the other
    // corners are mitred.
    BorderRect mitred = box(20, 20, 180, 140);
    mitred.setBorder(BorderRect::BOX);
    mitred.setUseVariableBorders(true);
    mitred.setBorderWidthTop(20);
    mitred.setBorderWidthBottom(12);
    mitred.setBorderWidthLeft(30);
    mitred.setBorderWidthRight(16);
    mitred.setBorderColorTop(&red);
    mitred.setBorderColorRight(&red);
    mitred.setBorderColorBottom(&blue);
    mitred.setBorderColorLeft(&green);
    c.rectangle(mitred);
    // Each side of its own, but only the top and the left, in the common colour.
    BorderRect corner = box(220, 20, 380, 140);
    corner.setBorder(BorderRect::TOP | BorderRect::LEFT);
    corner.setUseVariableBorders(true);
    corner.setBorderWidth(10);
    corner.setBorderColor(&orange);
    corner.setBackgroundColor(&sky);
    c.rectangle(corner);
    s.addPage("bordered boxes: blue 6 wide on yellow; the left and right sides 8 wide on light "
              "gray; sides of their own widths and colours (top red 20, right red 16, bottom "
              "blue 12, left green 30) with mitred corners; the top and left alone 10 wide in "
              "orange on sky blue");
}

void tilingPages(Sampler& s, const Spots& spots) {
    PdfCharSeq& c = s.content();
    // A coloured cell 40 by 40 repeated every 50, from 20 20 (the pattern's matrix): a red
    // square and a blue circle on the paper, which shows between the cells.
    std::unique_ptr<PdfPatPaint> tiles = c.createPattern(40, 40, 50, 50);
    tiles->setPatternMatrix(1, 0, 0, 1, 20, 20);
    tiles->setColorFill(&red);
    fillRect(*tiles, 0, 0, 20, 20);
    tiles->setRGBColorFill(0, 0, 255);
    tiles->circle(30, 30, 8);
    tiles->fill();
    c.setPatternFill(tiles.get());
    fillRect(c, 20, 20, 360, 260);
    s.addPage("coloured tiling pattern over 20 20 to 380 280: a red square 20 wide and a blue "
              "circle in a cell of 40 repeated every 50 from 20 20");

    // An uncoloured cell: a cross 12 wide and 4 thick around 10 10, repeated every 20 across
    // and 30 up; painted in its default gray, in green and in a spot colour's half tint.
    // Another, a square of 5 every 10 whose default colour is blue, strokes a line 40 wide.
    // Edges on whole points: the renderers draw pattern cells with and without smoothing.
    std::unique_ptr<PdfPatPaint> dots = c.createPattern(20, 20, 20, 30, nullptr);
    dots->rectangle(4, 8, 12, 4);
    dots->rectangle(8, 4, 4, 12);
    dots->fill();
    std::unique_ptr<PdfPatPaint> squares = c.createPattern(5, 5, 10, 10, &blue);
    fillRect(*squares, 0, 0, 5, 5);
    const SpotColor halfOrange(&spots.orangeSpot, 0.5f);
    c.setPatternFill(dots.get());
    fillRect(c, 20, 200, 260, 80);
    c.setPatternFill(dots.get(), &green);
    fillRect(c, 20, 110, 260, 80);
    c.setPatternFill(dots.get(), &halfOrange);
    fillRect(c, 20, 20, 260, 80);
    c.setPatternStroke(squares.get());
    c.setLineWidth(40);
    c.moveTo(340, 20);
    c.lineTo(340, 280);
    c.stroke();
    s.addPage("uncoloured tiling pattern of crosses (12 wide, every 20 across and 30 up) in its "
              "default gray, in green and in Brand Orange at tint 0.5; a line 40 wide stroked "
              "with squares of 5 every 10 in their default blue");
}

// ---- Text ----

// A thin light guide the text is aligned on; too light to count as ink.
void guide(PdfCharSeq& c, double x1, double y1, double x2, double y2) {
    c.saveState();
    c.setGrayStroke(0.85);
    c.setLineWidth(0.5);
    c.moveTo(x1, y1);
    c.lineTo(x2, y2);
    c.stroke();
    c.restoreState();
}

void alignmentPage(Sampler& s) {
    PdfCharSeq& c = s.content();
    guide(c, 200, 160, 200, 295);
    guide(c, 220, 80, 390, 80);
    c.beginText();
    c.setFontAndSize(s.textFont(), 20);
    c.showTextAligned(PdfCharSeq::alignLeft, u"Leftward", 200, 260, 0);
    c.showTextAligned(PdfCharSeq::alignCenter, u"Centred", 200, 225, 0);
    c.showTextAligned(PdfCharSeq::alignRight, u"Rightward", 200, 190, 0);
    c.showTextAligned(PdfCharSeq::alignLeft, u"Upward", 260, 80, 90);
    c.showTextAligned(PdfCharSeq::alignCenter, u"Middle", 310, 80, 90);
    c.showTextAligned(PdfCharSeq::alignRight, u"Topped", 360, 80, 90);
    c.endText();
    s.addPage("aligned text at 20 points: Leftward left of x 200 at y 260, Centred centred on it "
              "at y 225, Rightward right of it at y 190; turned a quarter to the left about "
              "y 80: Upward starting there at x 260, Middle centred at x 310, Topped ending there "
              "at x 360");
}

void turnedTextPage(Sampler& s) {
    PdfCharSeq& c = s.content();
    c.beginText();
    c.setFontAndSize(s.textFont(), 20);
    c.showTextAligned(PdfCharSeq::alignLeft, u"Turned", 380, 270, 180);
    c.showTextAligned(PdfCharSeq::alignLeft, u"Downward", 30, 240, 270);
    c.showTextAligned(PdfCharSeq::alignLeft, u"Slanted", 80, 60, 45);
    c.showTextAligned(PdfCharSeq::alignCenter, u"Tilted", 260, 120, -30);
    // Back on the identity matrix after the turned ones.
    c.showTextAligned(PdfCharSeq::alignLeft, u"Level", 200, 30, 0);
    c.endText();
    s.addPage("turned text at 20 points: Turned upside down from 380 270, Downward a quarter to "
              "the right from 30 240, Slanted by 45 degrees from 80 60, Tilted by -30 degrees "
              "centred on 260 120, Level upright at 200 30");
}

void kerningPage(Sampler& s) {
    PdfCharSeq& c = s.content();
    c.beginText();
    c.setFontAndSize(s.textFont(), 28);
    c.showTextAligned(PdfCharSeq::alignLeft, u"AVAWAY", 20, 240, 0);
    c.showTextAlignedKerned(PdfCharSeq::alignLeft, u"AVAWAY", 20, 200, 0);
    // Kerned and right aligned: the width counts the kerning.
    c.showTextAlignedKerned(PdfCharSeq::alignRight, u"AVAWAY", 380, 200, 0);
    c.showTextAligned(PdfCharSeq::alignLeft, u"a(b)c\\", 20, 150, 0);
    c.setTextMatrix(20, 100);
    TextChunkList chunks(u"AB");
    chunks.addAdjustment(120);
    chunks.addChunk(u"CD");
    c.showText(chunks);
    c.endText();
    s.addPage("kerning at 28 points: AVAWAY as it is at 20 240, kerned with the font's pairs at "
              "20 200 and right of 380 200; the escaped string a(b)c\\ at 20 150; AB, 120 "
              "thousandths closer, CD at 20 100");
}

void renderingModePage(Sampler& s) {
    PdfCharSeq& c = s.content();
    const double xs[] = {15, 95, 175, 255, 335};
    c.beginText();
    c.setFontAndSize(s.textFont(), 12);
    for (int mode = 0; mode < 5; ++mode)
        c.showTextAligned(PdfCharSeq::alignLeft,
                          utf8ToWide("mode " + intToString(mode < 4 ? mode : 7)), xs[mode], 220, 0);
    c.setFontAndSize(s.textFont(), 60);
    c.setTextMatrix(xs[0], 120);
    c.showPlainText(u"III"); // 0: filled, black
    c.setTextRenderingMode(1);
    c.setRGBColorStroke(255, 0, 0);
    c.setLineWidth(1);
    c.setTextMatrix(xs[1], 120);
    c.showPlainText(u"III");
    c.setTextRenderingMode(2);
    c.setRGBColorFill(255, 255, 0);
    c.setRGBColorStroke(0, 0, 255);
    c.setLineWidth(2);
    c.setTextMatrix(xs[2], 120);
    c.showPlainText(u"III");
    c.setTextRenderingMode(3);
    c.setTextMatrix(xs[3], 120);
    c.showPlainText(u"III");
    c.endText();
    // 7: the glyphs clip the green square painted after the text object.
    c.saveState();
    c.beginText();
    c.setTextRenderingMode(7);
    c.setFontAndSize(s.textFont(), 60);
    c.setTextMatrix(xs[4], 120);
    c.showPlainText(u"III");
    c.endText();
    c.setRGBColorFill(0, 255, 0);
    fillRect(c, xs[4] - 5, 110, 60, 60);
    c.restoreState();
    s.addPage("text rendering modes, III at 60 points on the baseline y 120: 0 filled black at "
              "x 15, 1 stroked red 1 wide at 95, 2 filled yellow and stroked blue 2 wide at 175, "
              "3 invisible at 255, 7 a clip of a green square at 335; labels above");
}

void spacingPage(Sampler& s) {
    PdfCharSeq& c = s.content();
    const std::u16string text = u"spaced out text";
    c.beginText();
    c.setFontAndSize(s.textFont(), 16);
    c.showTextAligned(PdfCharSeq::alignLeft, text, 20, 260, 0);
    c.setCharacterSpacing(4);
    c.showTextAligned(PdfCharSeq::alignLeft, text, 20, 225, 0);
    c.setCharacterSpacing(0);
    c.setWordSpacing(12);
    c.showTextAligned(PdfCharSeq::alignLeft, text, 20, 190, 0);
    c.setCharacterSpacing(2);
    c.setWordSpacing(8);
    c.showTextAligned(PdfCharSeq::alignLeft, text, 20, 155, 0);
    c.setCharacterSpacing(0);
    c.setWordSpacing(0);
    c.setHorizontalScaling(150);
    c.showTextAligned(PdfCharSeq::alignLeft, text, 20, 120, 0);
    c.setHorizontalScaling(100);
    // The width of the right aligned line counts both spacings.
    c.setCharacterSpacing(4);
    c.setWordSpacing(12);
    c.showTextAligned(PdfCharSeq::alignRight, text, 380, 85, 0);
    // The next line with its own spacings: word 6, character 1.
    c.setTextMatrix(20, 70);
    c.setLeading(20);
    c.newlineShowText(6, 1, text);
    c.endText();
    s.addPage("spacings at 16 points, spaced out text from x 20: as it is at y 260, character "
              "spacing 4 at 225, word spacing 12 at 190, both 2 and 8 at 155, horizontal "
              "scaling 150 at 120, both 4 and 12 right of 380 85, and word 6 and character 1 "
              "set by the next-line operator at y 50");
}

void textPages(Sampler& s) {
    alignmentPage(s);
    turnedTextPage(s);
    kerningPage(s);
    renderingModePage(s);
    spacingPage(s);
}

int usage() {
    std::fprintf(stderr, "usage: graphics_sampler [--aes256 USER OWNER] [--tagged] out.pdf\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    const char* user = nullptr;
    const char* owner = nullptr;
    bool tagged = false;
    while (i < argc) {
        if (std::strcmp(argv[i], "--aes256") == 0 && user == nullptr) {
            if (argc - i < 3)
                return usage();
            user = argv[i + 1];
            owner = argv[i + 2];
            i += 3;
        } else if (std::strcmp(argv[i], "--tagged") == 0 && !tagged) {
            tagged = true;
            ++i;
        } else {
            break;
        }
    }
    if (argc - i != 1)
        return usage();
    const char* out = argv[i];

    PdfEngine engine;
    engine.newDocument();
    if (!engine.beginDocument(utf8ToWide(out))) {
        std::fprintf(stderr, "graphics_sampler: cannot write %s\n", out);
        return 1;
    }
    try {
        if (user != nullptr) {
            engine.setPermissions(true, true, true, true, true, true, false, true, true, true);
            engine.setEncryption(5, {}, {}, std::string(user), std::string(owner));
        }
        const Spots spots;
        std::unique_ptr<PdfStructTreeRoot> structure;
        if (tagged)
            structure = std::make_unique<PdfStructTreeRoot>(&engine);
        std::shared_ptr<PdfBaseFont> textFont = PdfBaseFont::createFont(textFontPath, "1252", true);
        if (textFont == nullptr)
            throw "graphics_sampler ::: the text font cannot be read";
        Sampler sampler(engine, structure.get(), *textFont);
        axialPages(engine, sampler);
        radialPages(engine, sampler);
        functionPages(engine, sampler);
        patternPage(engine, sampler);
        spotPages(engine, sampler, spots);
        transparencyPages(engine, sampler);
        gStatePages(sampler);
        pathPages(sampler);
        clipPages(sampler);
        lineStylePages(sampler);
        colorPages(engine, sampler, spots);
        statePage(sampler);
        imagePage(engine, sampler);
        formPage(engine, sampler);
        textPages(sampler);
        templatePage(sampler, spots);
        borderPage(sampler);
        tilingPages(sampler, spots);
        if (structure != nullptr) {
            PdfFrame* catalog = engine.getCatalog();
            catalog->set(PdfNames::StructTreeRoot, PdfStructTreeRoot::finish(std::move(structure)));
            auto markInfo = std::make_unique<PdfFrame>();
            markInfo->set(PdfNames::Marked, std::make_unique<PdfBool>(true));
            catalog->set(PdfNames::MarkInfo, std::move(markInfo));
        }
    } catch (const char* text) {
        std::fprintf(stderr, "graphics_sampler: %s\n", text);
        engine.endDocument();
        engine.releaseObjects();
        std::remove(out);
        return 1;
    }
    const bool ended = engine.endDocument();
    engine.releaseObjects();
    if (!ended) {
        std::fprintf(stderr, "graphics_sampler: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
