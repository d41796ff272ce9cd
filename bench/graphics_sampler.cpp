// Writes one document that shows every graphics capability of the library, a page each, and
// prints one line per page, "page N: what it shows". The tests render it with poppler,
// Ghostscript and mupdf and sample its pixels; a person can look at it.
//
//   graphics_sampler [--aes256 USER OWNER] [--tagged] out.pdf
//
// The pages' content streams are small fixed texts that name the resources; the resources are
// named and stored here the way the document's registries will name and store them (CS0 for
// the first colour space, Sh1, P0, GS1, F0).
//
// --tagged makes it a tagged document: each page gets a caption "Page N" in a strip above the
// drawing (the page is 20 points taller, the drawing where it was), the caption and the drawing
// are marked content of a P and a Figure element (whose /Alt says what the page shows) in a
// Sect of the page below a Document element, and the parent tree leads from each page back to
// them. The caption is in Helvetica, a standard font the readers have.
#include "pdf/document/PageResources.h"
#include "pdf/document/PdfEngine.h"
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfColorSpaceDetails.h"
#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/PdfExtGState.h"
#include "pdf/graphics/PdfFunc.h"
#include "pdf/graphics/PdfShading.h"
#include "pdf/graphics/PdfShadingPattern.h"
#include "pdf/graphics/PdfTranspGroup.h"
#include "pdf/graphics/SpotColor.h"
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

const ColorOneRaw red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0),
    orange(255, 128, 0);
const std::vector<float> unit = {0.0f, 1.0f};
const std::vector<float> rgbRange = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};

// Black stripes 50 wide at 0, 100, 200 and 300 on the white page.
const char* const stripes = "0 g 0 0 50 300 re 100 0 50 300 re 200 0 50 300 re 300 0 50 300 re f\n";
// An opaque white page under them: blend modes blend with it (the paper itself is no backdrop).
const char* const whiteFirst = "1 g 0 0 400 300 re f\n";
const char* const squares = "1 0 0 rg 50 50 150 150 re f 0 0 1 rg 125 100 150 150 re f\n";

// One page at a time: its resources, named and stored as the document's registries will.
class Sampler {
public:
    // With a structure root the pages are tagged.
    Sampler(PdfEngine& e, PdfStructTreeRoot* structure) : engine(e) {
        if (structure != nullptr)
            document = PdfStructElem::create(*structure, name("Document"));
    }

    PageResources& resources() { return *pageResources; }

    // The shading's name (Sh and a number from 1); stored at its first use.
    std::string use(PdfShading& shading) {
        if (shading.getName() == nullptr) {
            shading.setName(++shadings);
            shading.writeObject();
        }
        return pageResources->addShading(*shading.getName(), shading.getReference().clone())
            .getText();
    }
    // The pattern's name (P and a number from 0); stored with its shading at its first use.
    std::string use(PdfShadingPattern& pattern) {
        if (pattern.getName() == nullptr) {
            pattern.setName(patterns++);
            if (pattern.getShading()->getName() == nullptr)
                pattern.getShading()->setName(++shadings);
            pattern.writeObject();
        }
        return pageResources->addPattern(*pattern.getName(), pattern.getReference()).getText();
    }
    // The spot colour space's name (CS and a number from 0).
    std::string use(const PdfColorSpot& spot) {
        PdfColorSpaceDetails* details = engine.getColorSpace(&spot);
        return pageResources->addColorSpace(details->getName(), details->getReference().clone())
            .getText();
    }
    // The parameters' name (GS and a number from 1), stored at once.
    std::string use(std::unique_ptr<PdfFrame> params) {
        PdfIdentifier name("GS" + intToString(++gStates), true);
        std::unique_ptr<PdfEngineRef> ref = engine.addObject(std::move(params));
        return pageResources->addExtGState(name, *ref).getText();
    }
    std::string useXObject(const std::string& name, const PdfEngineRef& ref) {
        return pageResources->addXObject(PdfIdentifier(name, true), ref).getText();
    }

    // The page with this content and the resources used since the last page, written at once.
    void addPage(const std::string& what, const std::string& content) {
        const int32_t index = pages;
        const std::string caption = "Page " + intToString(index + 1);
        std::string text = content;
        if (document != nullptr) {
            // Marked content 0 the caption, 1 the drawing, whose state stays inside it.
            text = "/P <</MCID 0>> BDC BT 0 g " + useCaptionFont() + " 10 Tf 10 " +
                   intToString(pageHeight + 6) + " Td (" + caption + ") Tj ET EMC\n" +
                   "/Figure <</MCID 1>> BDC q\n" + content + "Q EMC\n";
        }
        auto stream = std::make_unique<PdfStream>(text);
        stream->zip();
        auto page = std::make_unique<PdfFrame>(PdfNames::Page);
        const int32_t height = pageHeight + (document != nullptr ? captionHeight : 0);
        page->set(PdfNames::MediaBox,
                  std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, pageWidth, height}));
        page->set(PdfNames::Contents, engine.addObject(std::move(stream)));
        page->set(PdfNames::Resources, engine.addObject(pageResources->createResources()));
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
        pageResources = std::make_unique<PageResources>();
    }

private:
    static std::unique_ptr<PdfIdentifier> name(const char* text) {
        return std::make_unique<PdfIdentifier>(text, true);
    }

    // The caption's font (F0, the first font the registry names), stored at its first use.
    std::string useCaptionFont() {
        if (captionFont == nullptr) {
            auto font = std::make_unique<PdfFrame>(PdfNames::Font);
            font->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Type1));
            font->set(PdfNames::BaseFont, std::make_unique<PdfIdentifier>(PdfNames::Helvetica));
            font->set(PdfNames::Encoding,
                      std::make_unique<PdfIdentifier>(PdfNames::WinAnsiEncoding));
            captionFont = engine.addObject(std::move(font));
        }
        return pageResources->addFont(PdfIdentifier("F0", true), *captionFont).getText();
    }

    PdfEngine& engine;
    PdfStructElem* document = nullptr;
    std::unique_ptr<PdfEngineRef> captionFont;
    std::unique_ptr<PageResources> pageResources = std::make_unique<PageResources>();
    int32_t shadings = 0;
    int32_t patterns = 0;
    int32_t gStates = 0;
    int pages = 0;
};

// A band across the page painted with the shading: "sh" clipped to y 100..200.
std::string shadingBand(const std::string& name) {
    return "q 0 100 400 100 re W n " + name + " sh Q\n";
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
    s.addPage("axial shading from red (x 100) to blue (x 300) without Extend: white beyond both "
              "ends",
              shadingBand(s.use(*plain)));
    auto extended = PdfShading::simpleAxial(&e, 100.0f, 0.0f, 300.0f, 0.0f, &red, &blue);
    s.addPage("axial shading from red (x 100) to blue (x 300) with Extend: red and blue beyond "
              "the ends",
              shadingBand(s.use(*extended)));
}

void radialPages(PdfEngine& e, Sampler& s) {
    auto plain = PdfShading::simpleRadial(&e, 200.0, 150.0, 0.0, 200.0, 150.0, 100.0, &yellow,
                                          &green, false, false);
    s.addPage("radial shading from yellow (centre 200 150) to green (radius 100) without Extend: "
              "white outside the circle",
              "q 0 0 400 300 re W n " + s.use(*plain) + " sh Q\n");
    auto extended =
        PdfShading::simpleRadial(&e, 200.0f, 150.0f, 0.0f, 200.0f, 150.0f, 100.0f, &yellow, &green);
    s.addPage("radial shading from yellow (centre 200 150) to green (radius 100) with Extend: "
              "green outside the circle",
              "q 0 0 400 300 re W n " + s.use(*extended) + " sh Q\n");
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
    s.addPage("sampled function (type 0): red, green, blue and yellow at x 50, 150, 250 and 350",
              shadingBand(s.use(*sampledShading)));

    const GrayColor black(0.0f);
    auto square = PdfFunc::createExponential(&e, unit, {}, {0.0f}, {1.0f}, 2.0f);
    auto squareShading =
        PdfShading::createAxial(&e, &black, {50, 0, 350, 0}, {}, square.get(), {true, true});
    s.addPage("exponential function (type 2), N 2 in gray: black at x 50, gray 0.25 at x 200, "
              "white at x 350",
              shadingBand(s.use(*squareShading)));

    auto toGreen = PdfFunc::createExponential(&e, unit, {}, {1, 0, 0}, {0, 1, 0}, 1.0f);
    auto toBlue = PdfFunc::createExponential(&e, unit, {}, {0, 1, 0}, {0, 0, 1}, 1.0f);
    auto stitched =
        PdfFunc::createStitching(&e, unit, {}, {toGreen.get(), toBlue.get()}, {0.5f}, {0, 1, 0, 1});
    auto stitchedShading =
        PdfShading::createAxial(&e, &red, {50, 0, 350, 0}, {}, stitched.get(), {true, true});
    s.addPage("stitching function (type 3): red at x 50 to green at x 200 to blue at x 350",
              shadingBand(s.use(*stitchedShading)));

    auto calculator = PdfFunc::createPostScript(&e, unit, rgbRange, "{dup 1 exch sub 0.5}");
    auto calculatorShading =
        PdfShading::createAxial(&e, &red, {50, 0, 350, 0}, {}, calculator.get(), {true, true});
    s.addPage("PostScript calculator function (type 4): red t, green 1 - t, blue 0.5 from x 50 "
              "(t 0) to x 350 (t 1)",
              shadingBand(s.use(*calculatorShading)));

    auto mean = PdfFunc::createPostScript(&e, {0, 1, 0, 1}, unit, "{add 2 div}");
    auto meanShading = PdfShading::createFunctionShading(&e, &black, {0, 1, 0, 1},
                                                         {300, 0, 0, 200, 50, 50}, mean.get());
    s.addPage("function-based shading (type 1) of (x + y) / 2 in gray over 50 50 to 350 250: "
              "black at the lower left, white at the upper right",
              "q 50 50 300 200 re W n " + s.use(*meanShading) + " sh Q\n");
}

void patternPage(PdfEngine& e, Sampler& s) {
    // The shading runs from 0 to 1 in pattern space; the matrix stretches it over x 50..350.
    auto shading = PdfShading::simpleAxial(&e, 0.0, 0.0, 1.0, 0.0, &red, &blue, false, false);
    PdfShadingPattern pattern(shading.get());
    pattern.setMatrix({300, 0, 0, 1, 50, 0});
    s.addPage("shading pattern as a fill colour: the rectangle 50 100 to 350 200 from red to blue",
              "/Pattern cs " + s.use(pattern) + " scn 50 100 300 100 re f\n");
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
    const CMYKColor& gold = spots.gold;
    const PdfColorSpot &goldSpot = spots.goldSpot, &orangeSpot = spots.orangeSpot,
                       &inkSpot = spots.inkSpot;
    // Per row: tint 1, the alternate filled directly, tint 0.5, the alternate's half tint
    // filled directly, tint 0.
    struct Row {
        const PdfColorSpot* spot;
        const char* full;
        const char* half;
    };
    const Row rows[] = {
        {&goldSpot, "0 0.2 0.6 0.1 k", "0 0.1 0.3 0.05 k"},
        {&orangeSpot, "1 0.50196 0 rg", "1 0.75098 0.5 rg"},
        {&inkSpot, "0.3 g", "0.65 g"},
    };
    std::string content;
    int32_t y = 210;
    for (const Row& r : rows) {
        const std::string cs = s.use(*r.spot) + " cs ";
        const std::string at = " " + intToString(y) + " 60 60 re f\n";
        content += cs + "1 scn 20" + at;
        content += std::string(r.full) + " 90" + at;
        content += cs + "0.5 scn 160" + at;
        content += std::string(r.half) + " 230" + at;
        content += cs + "0 scn 300" + at;
        y -= 90;
    }
    s.addPage("spot colours Gold (CMYK alternate), Brand Orange (RGB) and Ink (gray), a row each: "
              "tint 1, the alternate filled directly, tint 0.5, its alternate filled directly, "
              "tint 0 (white)",
              content);

    const SpotColor none(&goldSpot, 0.0f), full(&goldSpot, 1.0f);
    const CMYKColor paper(0.0f, 0.0f, 0.0f, 0.0f);
    auto tints = PdfShading::simpleAxial(&e, 50.0f, 0.0f, 350.0f, 0.0f, &none, &full);
    auto direct = PdfShading::simpleAxial(&e, 50.0f, 0.0f, 350.0f, 0.0f, &paper, &gold);
    s.addPage("axial shading of Gold from tint 0 to tint 1 (y 170 to 250) over the same shading "
              "of its CMYK alternate (y 50 to 130)",
              "q 0 170 400 80 re W n " + s.use(*tints) + " sh Q\nq 0 50 400 80 re W n " +
                  s.use(*direct) + " sh Q\n");
}

// A form XObject over the whole page in an isolated transparency group: opaque red and blue
// squares (50 50 to 200 200, 125 100 to 275 250), blue over red where they overlap.
std::unique_ptr<PdfStream> groupForm() {
    auto form = std::make_unique<PdfStream>(std::string(squares));
    form->zip();
    form->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::XObject));
    form->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>("Form", true));
    form->set(PdfNames::BBox,
              std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, pageWidth, pageHeight}));
    form->set(PdfNames::Resources, PageResources().createResources());
    auto group = std::make_unique<PdfTranspGroup>();
    group->setIsolated(true);
    form->set(PdfIdentifier("Group", true), std::move(group));
    return form;
}

void transparencyPages(PdfEngine& e, Sampler& s) {
    s.addPage("/ca 0.5 and /CA 0.5 over black and white stripes: a red fill (y 170 to 250) and a "
              "blue stroke 20 wide along y 100",
              std::string(stripes) + s.use(opacity(0.5f, 0.5f)) +
                  " gs 1 0 0 rg 0 170 400 80 re f 0 0 1 RG 20 w 0 100 m 400 100 l S\n");

    // The group is composited as a whole: half opaque blue alone where the squares overlap.
    std::unique_ptr<PdfEngineRef> form = e.addObject(groupForm());
    s.addPage("transparency group of opaque red and blue squares painted at /ca 0.5 over black "
              "and white stripes: half opaque blue where the squares overlap",
              std::string(stripes) + s.use(opacity(0.5f, 1.0f)) + " gs " +
                  s.useXObject("Fm1", *form) + " Do\n");
    s.addPage("the same squares each painted at /ca 0.5 without a group: the blue over the red "
              "where they overlap",
              std::string(stripes) + s.use(opacity(0.5f, 1.0f)) + " gs " + squares);
}

void gStatePages(Sampler& s) {
    auto darkenFirst = std::make_unique<PdfArr>(std::make_unique<PdfIdentifier>(PdfNames::Darken));
    darkenFirst->add(std::make_unique<PdfIdentifier>(PdfNames::Normal));
    const std::string rows[] = {
        s.use(blend(std::make_unique<PdfIdentifier>(PdfNames::Multiply))),
        s.use(blend(std::make_unique<PdfIdentifier>(PdfNames::Screen))),
        s.use(blend(std::make_unique<PdfIdentifier>(PdfNames::Difference))),
        s.use(blend(std::move(darkenFirst))),
    };
    std::string content = std::string(whiteFirst) + stripes;
    int32_t y = 230;
    for (const std::string& gs : rows) {
        content += "q " + gs + " gs 1 0.5 0 rg 0 " + intToString(y) + " 400 50 re f Q\n";
        y -= 70;
    }
    s.addPage("blend modes of orange bands over black and white stripes, from the top: Multiply, "
              "Screen, Difference, [/Darken /Normal]",
              content);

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
    const std::string draw = "0 1 0 0 k 20 150 160 100 re f 0 0 0 1 K 0.5 w 20 100 m 180 100 l S "
                             "0 0.5 1 0 k 20 20 160 60 re f\n";
    s.addPage("overprint (/OP, /op, /OPM 1), /AIS, /TK, /SM 0.02 and /SA on the left, the same "
              "drawing without them on the right: magenta, a hairline, sky blue",
              "q " + s.use(std::move(params)) + " gs " + draw + "Q q 1 0 0 1 200 0 cm " + draw +
                  "Q\n");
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
        Sampler sampler(engine, structure.get());
        axialPages(engine, sampler);
        radialPages(engine, sampler);
        functionPages(engine, sampler);
        patternPage(engine, sampler);
        spotPages(engine, sampler, spots);
        transparencyPages(engine, sampler);
        gStatePages(sampler);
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
