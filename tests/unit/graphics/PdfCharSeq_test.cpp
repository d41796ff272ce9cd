// The content builder: the exact operator text of each operation (number forms, clamps, the
// values that write nothing, dash forms, the state stack), paths checked numerically after
// parsing the text back, and the resource names that the document's registries and the
// stream's resources give.
#include "pdf/document/PageResources.h"
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/graphics/PdfColorSpaceDetails.h"
#include "pdf/graphics/PdfColorSpot.h"
#include "pdf/graphics/PdfExtGState.h"
#include "pdf/graphics/PdfShading.h"
#include "pdf/graphics/PdfShadingPattern.h"
#include "pdf/graphics/PdfTemplate.h"
#include "pdf/graphics/PdfTilingPaint.h"
#include "pdf/graphics/SpotColor.h"
#include "pdf/objects/PdfNames.h"

#include "GraphicsTestKit.h"
#include "LocaleGuard.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

namespace {

// One operator of a content stream with its number operands.
struct Op {
    // Operands in the order they were read, so args[4] and args[5] of a c operator are the end
    // point of its curve.
    std::vector<double> args;
    std::string name;
};

// The text read back: every token a number or an operator (no names, strings or arrays).
std::vector<Op> parseOps(const std::string& text) {
    // Operands come before their operator in a content stream, so numbers gather in current until
    // a token that is no number closes the operation. For "1. 2. m" the two numbers are pushed,
    // then m becomes the name and the whole Op is stored. Numbers left at the end with no operator
    // after them are dropped.
    std::vector<Op> ops;
    std::istringstream in(text);
    std::string token;
    Op current;
    while (in >> token) {
        double v = 0;
        auto res = std::from_chars(token.data(), token.data() + token.size(), v);
        // The pointer check demands that the whole token was used. Without it a token that merely
        // starts with digits would pass as a number and its tail would be lost. A number with a
        // bare point at its end, such as "2.", is consumed whole and counts as 2.
        if (res.ec == std::errc() && res.ptr == token.data() + token.size()) {
            current.args.push_back(v);
        } else {
            current.name = token;
            ops.push_back(current);
            // Cleared here, or the operands of this operator would turn up again in the next one.
            current = Op();
        }
    }
    return ops;
}

// A tiling pattern's cell as the builder sees it.
class StandInPaint : public PdfTilingPaint {
public:
    // The reference is reserved in the constructor, so building a paint can use up an object
    // number of the engine. Tests that compare object numbers read their starting value after the
    // paints exist.
    StandInPaint(PdfEngine& e, bool uncolored, ArgbColor color = ArgbColor(128, 128, 128))
        : ref(e.newReference()), uncolored(uncolored), color(color) {}
    bool isUncolored() const override { return uncolored; }
    // The colour the builder falls back on when an uncolored pattern is set with no colour of its
    // own.
    ArgbColor getDefaultColor() const override { return color; }
    const PdfEngineRef& getPatternReference() const override { return *ref; }

private:
    std::unique_ptr<PdfEngineRef> ref;
    bool uncolored;
    ArgbColor color;
};

// Opens the state of the builder to the tests.
class StateSeq : public PdfCharSeq {
public:
    using PdfCharSeq::currentState;
    using PdfCharSeq::PdfCharSeq;
};

using Build = std::function<void(PdfCharSeq&)>;

} // namespace

// Each case runs on a fresh builder with no engine, so no case sees text or state left by another,
// and the operators end in a plain line feed. The texts are compared exactly, because the number
// form is part of what is tested: a double writes as "2." with a bare point, an int such as a line
// cap as "2".
TEST(PdfCharSeq, OperatorTextWithoutDocument) {
    const double third = 1.0 / 3.0;
    struct Case {
        const char* what;
        Build build;
        std::string text;
    };
    // These components are exact in binary, so their texts stay short. 128 of the orange is not:
    // 128 / 255 prints as 0.50196078431372548323. The colours and third are captured by reference
    // in the table below, so they have to be declared before it and live as long as it does.
    const GrayColor gray(0.5f);
    const CMYKColor cmyk(0.25f, 0.5f, 0.75f, 1.0f);
    const ColorOneRaw orange(255, 128, 0);
    // These colours carry only a kind and no components, so there is nothing to write as operands
    // for them.
    const ExtendedColorOneRaw tiling(colorKindTilingPattern), shadingKind(colorKindShadingPattern);
    const Case cases[] = {
        // State stack: Q without a saved state writes nothing.
        {"q", [](PdfCharSeq& s) { s.saveState(); }, "q\n"},
        {"lone Q", [](PdfCharSeq& s) { s.restoreState(); }, ""},
        {"unbalanced Q",
         [](PdfCharSeq& s) {
             s.saveState();
             s.restoreState();
             s.restoreState();
         },
         "q\nQ\n"},
        // Line parameters; out-of-range values write nothing; integers without a point.
        {"w", [](PdfCharSeq& s) { s.setLineWidth(0.5); }, "0.5 w\n"},
        {"w whole", [](PdfCharSeq& s) { s.setLineWidth(2); }, "2. w\n"},
        {"J 2", [](PdfCharSeq& s) { s.setLineCap(2); }, "2 J\n"},
        {"J 0", [](PdfCharSeq& s) { s.setLineCap(0); }, "0 J\n"},
        {"J 3", [](PdfCharSeq& s) { s.setLineCap(3); }, ""},
        {"J -1", [](PdfCharSeq& s) { s.setLineCap(-1); }, ""},
        {"j 1", [](PdfCharSeq& s) { s.setLineJoin(1); }, "1 j\n"},
        {"j -1", [](PdfCharSeq& s) { s.setLineJoin(-1); }, ""},
        {"j 3", [](PdfCharSeq& s) { s.setLineJoin(3); }, ""},
        {"M 1", [](PdfCharSeq& s) { s.setMiterLimit(1); }, ""},
        {"M NaN", [](PdfCharSeq& s) { s.setMiterLimit(std::nan("")); }, ""},
        // Above 1, but written it would read 0.
        {"M inf", [](PdfCharSeq& s) { s.setMiterLimit(HUGE_VAL); }, ""},
        {"M 1.5", [](PdfCharSeq& s) { s.setMiterLimit(1.5); }, "1.5 M\n"},
        {"i 100.5", [](PdfCharSeq& s) { s.setFlatness(100.5); }, ""},
        {"i -0.5", [](PdfCharSeq& s) { s.setFlatness(-0.5); }, ""},
        {"i 0", [](PdfCharSeq& s) { s.setFlatness(0); }, "0. i\n"},
        {"i 100", [](PdfCharSeq& s) { s.setFlatness(100); }, "100. i\n"},
        // Dash forms.
        {"d phase", [](PdfCharSeq& s) { s.setLineDash(0); }, "[ ] 0. d\n"},
        {"d on", [](PdfCharSeq& s) { s.setLineDash(3, 1.5); }, "[3.] 1.5 d\n"},
        {"d on off", [](PdfCharSeq& s) { s.setLineDash(3, 2, 1); }, "[3. 2.] 1. d\n"},
        {"d empty array", [](PdfCharSeq& s) { s.setLineDash(std::vector<double>{}, 0); },
         "[] 0. d\n"},
        {"d array with a 0",
         [](PdfCharSeq& s) {
             // A zero among the lengths is accepted as long as another length is above zero; the 0
             // here stands between 1 and 2.5.
             s.setLineDash({1, 0, 2.5}, 0.25);
         },
         "[1. 0. 2.5] 0.25 d\n"},
        {"cm", [](PdfCharSeq& s) { s.concatCTM(1, 0, 0, 1, 10, -20.5); },
         "1. 0. 0. 1. 10. -20.5 cm\n"},
        {"transform", [](PdfCharSeq& s) { s.transform(2, 0, 0, 2, 0, 0); },
         "2. 0. 0. 2. 0. 0. cm\n"},
        // Colours: clamps, low bytes, resets.
        {"g", [](PdfCharSeq& s) { s.setGrayFill(0.25); }, "0.25 g\n"},
        {"G", [](PdfCharSeq& s) { s.setGrayStroke(1); }, "1. G\n"},
        {"resets",
         [](PdfCharSeq& s) {
             // The RGB resets write the gray operators, since black is the same in both and g is
             // shorter. The resets are fixed text, which is why they read "0 g" and not "0. g" as
             // setGrayFill(0) would in the number form for doubles.
             s.resetGrayFill();
             s.resetGrayStroke();
             s.resetRGBColorFill();
             s.resetRGBColorStroke();
             s.resetCMYKColorFill();
             s.resetCMYKColorStroke();
         },
         "0 g\n0 G\n0 g\n0 G\n0 0 0 1 k\n0 0 0 1 K\n"},
        {"rg clamped", [](PdfCharSeq& s) { s.setRGBColorFillF(1.5, -1, 0.5); }, "1. 0. 0.5 rg\n"},
        {"RG clamped", [](PdfCharSeq& s) { s.setRGBColorStrokeF(-0.1, 2, 0.75); },
         "0. 1. 0.75 RG\n"},
        {"k clamped", [](PdfCharSeq& s) { s.setCMYKColorFillF(0.1, 1.1, -3, 0.5); },
         "0.10000000000000000555 1. 0. 0.5 k\n"},
        {"K clamped", [](PdfCharSeq& s) { s.setCMYKColorStrokeF(2, 0, 0.5, -1); },
         "1. 0. 0.5 0. K\n"},
        {"rg low bytes", [](PdfCharSeq& s) { s.setRGBColorFill(511, 0, 255); }, "1. 0. 1. rg\n"},
        {"RG low bytes", [](PdfCharSeq& s) { s.setRGBColorStroke(-1, 256, 51); },
         "1. 0. 0.2000000000000000111 RG\n"},
        {"K low bytes", [](PdfCharSeq& s) { s.setCMYKColorStroke(255, 0, 511, 256); },
         "1. 0. 1. 0. K\n"},
        {"k low bytes", [](PdfCharSeq& s) { s.setCMYKColorFill(0, 255, 0, 767); },
         "0. 1. 0. 1. k\n"},
        {"gray colour", [&](PdfCharSeq& s) { s.setColorFill(&gray); }, "0.5 g\n"},
        {"gray colour stroke", [&](PdfCharSeq& s) { s.setColorStroke(&gray); }, "0.5 G\n"},
        {"CMYK colour", [&](PdfCharSeq& s) { s.setColorFill(&cmyk); }, "0.25 0.5 0.75 1. k\n"},
        {"CMYK colour stroke", [&](PdfCharSeq& s) { s.setColorStroke(&cmyk); },
         "0.25 0.5 0.75 1. K\n"},
        {"RGB colour", [&](PdfCharSeq& s) { s.setColorFill(&orange); },
         "1. 0.50196078431372548323 0. rg\n"},
        {"RGB colour stroke", [&](PdfCharSeq& s) { s.setColorStroke(&orange); },
         "1. 0.50196078431372548323 0. RG\n"},
        {"pattern kinds",
         [&](PdfCharSeq& s) {
             s.setColorFill(&tiling);
             s.setColorStroke(&shadingKind);
         },
         ""},
        {"numbers of a colour",
         [&](PdfCharSeq& s) {
             // The second argument is a tint, which matters only for spot colours: 0.3 appears
             // nowhere in the expected text. The semicolons show where each colour ends, and that
             // no space is written after the last number.
             s.outputColorNumbers(&cmyk, 0.3);
             s.addContent(';');
             s.outputColorNumbers(&gray, 0.3);
             s.addContent(';');
             s.outputColorNumbers(&orange, 0.3);
         },
         "0.25 0.5 0.75 1.;0.5;1. 0.50196078431372548323 0."},
        // Paths.
        {"m l",
         [](PdfCharSeq& s) {
             // 4e5 has to come out as 400000. because PDF numbers have no exponent form.
             s.moveTo(1, 2);
             s.lineTo(-3.5, 4e5);
         },
         "1. 2. m\n-3.5 400000. l\n"},
        {"c v y",
         [](PdfCharSeq& s) {
             // The v form leaves out the first control point, which is then the current point, and
             // the y form leaves out the second, which is then the end point. Hence four operands
             // in place of six.
             s.curveTo(1, 2, 3, 4, 5, 6);
             s.curveToV(1, 2, 3, 4);
             s.curveToY(5, 6, 7, 8);
         },
         "1. 2. 3. 4. 5. 6. c\n1. 2. 3. 4. v\n5. 6. 7. 8. y\n"},
        {"re", [](PdfCharSeq& s) { s.rectangle(10, 20, 30.25, -40); }, "10. 20. 30.25 -40. re\n"},
        {"painting and clipping",
         [](PdfCharSeq& s) {
             // As a PDF path this sequence makes no sense, and the builder does not mind: these
             // methods write their operator without checking that a path is open. Keeping the
             // order legal is up to the caller.
             s.closePath();
             s.newPath();
             s.stroke();
             s.closePathStroke();
             s.fill();
             s.eoFill();
             s.fillStroke();
             s.closePathFillStroke();
             s.eoFillStroke();
             s.closePathEoFillStroke();
             s.clip();
             s.eoClip();
         },
         "h\nn\nS\ns\nf\nf*\nB\nb\nB*\nb*\nW\nW*\n"},
        {"a third", [&](PdfCharSeq& s) { s.setLineWidth(third); }, "0.33333333333333331483 w\n"},
        // Numbers without a text of their own are written as 0.
        {"not finite", [](PdfCharSeq& s) { s.moveTo(std::nan(""), HUGE_VAL); }, "0 0 m\n"},
        // Arcs of no extent draw nothing.
        {"arc of 0", [](PdfCharSeq& s) { s.arc(0, 0, 10, 10, 45, 0); }, ""},
        // Raw content.
        {"addContent",
         [](PdfCharSeq& s) {
             // The addContent overloads append with no separator, so the caller places the blanks.
             // Only addContentLine ends the line, and it does so after its text. The double
             // overload uses the same number form as the operators.
             s.addContent(std::string("BX"));
             s.addContent(' ');
             s.addContent(2.5);
             s.addContentLine(" EX");
         },
         "BX 2.5 EX\n"},
    };
    for (const Case& c : cases) {
        PdfCharSeq seq(nullptr);
        c.build(seq);
        EXPECT_EQ(seq.getContent(), c.text) << c.what;
        // The size counts the separators too, so it equals the length of the whole text: "0.5 w\n"
        // is 6.
        EXPECT_EQ(seq.size(), c.text.size()) << c.what;
    }
}

TEST(PdfCharSeq, SeparatorFollowsTheDocument) {
    auto e = newEngine();
    PdfCharSeq on(e.get()), off(nullptr);
    // The same calls on both builders, so that a difference in the text can only come from the
    // engine. With an engine the line ending is a carriage return and a line feed, without one it
    // is a line feed.
    for (PdfCharSeq* s : {&on, &off}) {
        s->saveState();
        s->moveTo(1, 2);
        s->restoreState();
    }
    EXPECT_EQ(on.getContent(), "q\r\n1. 2. m\r\nQ\r\n");
    EXPECT_EQ(on.getSeparator(), "\r\n");
    EXPECT_EQ(off.getContent(), "q\n1. 2. m\nQ\n");
    // Asking with the builder's own engine is the accepted case and gives the same text as asking
    // without one.
    EXPECT_EQ(on.getContent(e.get()), on.getContent());
    EXPECT_EQ(on.getEngine(), e.get());
    EXPECT_EQ(off.getEngine(), nullptr);
    EXPECT_EQ(off.getPageResources(), nullptr);
}

TEST(PdfCharSeq, NumbersIgnoreTheLocale) {
    // In this locale the decimal sign is a comma. Formatting that followed it would give "0,5 w",
    // which a PDF reader cannot take as a number. Where the system lacks the locale the test is
    // skipped, since it would prove nothing under a locale with a point.
    LocaleGuard comma("de_DE.UTF-8");
    if (!comma.ok())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not there";
    PdfCharSeq seq(nullptr);
    seq.setLineWidth(0.5);
    seq.moveTo(1234.25, -0.125);
    EXPECT_EQ(seq.getContent(), "0.5 w\n1234.25 -0.125 m\n");
}

TEST(PdfCharSeq, DashesThatCannotBeDrawnThrow) {
    const double inf = std::numeric_limits<double>::infinity();
    // One bad length is enough to refuse the array: {1, -1} and {-0.5, 2} fail although each also
    // has a positive length. All zeros fail at lengths 1, 2 and 3, so the rule does not depend on
    // the count. The empty array is not among them, because it means a solid line and is accepted.
    const std::vector<std::vector<double>> bad = {
        {0}, {0, 0}, {0, 0, 0}, {-1}, {1, -1}, {-0.5, 2}, {std::nan("")}, {inf}, {2, inf},
    };
    for (const std::vector<double>& lengths : bad) {
        PdfCharSeq seq(nullptr);
        EXPECT_EQ(thrownText([&] { seq.setLineDash(lengths, 0); }),
                  "PdfCharSeq::setLineDash ::: dash lengths should be finite, not negative and "
                  "not all 0")
            << lengths.size();
        // The lengths are checked before the first character is written. A throw halfway would
        // leave an open bracket in the stream.
        EXPECT_EQ(seq.getContent(), "");
    }
    PdfCharSeq seq(nullptr);
    // The forms with one and two lengths keep the same rule, and their last argument is the phase,
    // which does not count as a length: (0, 1) is a single dash of 0 with phase 1, so all its
    // lengths are 0.
    EXPECT_THROW(seq.setLineDash(0.0, 1.0), const char*);
    EXPECT_THROW(seq.setLineDash(-2.0, 1.0), const char*);
    EXPECT_THROW(seq.setLineDash(0.0, 0.0, 1.0), const char*);
    EXPECT_THROW(seq.setLineDash(3.0, -1.0, 1.0), const char*);
    EXPECT_EQ(seq.getContent(), "");
    // A zero dash with a gap of 3 is drawable, so it passes. It also shows that the builder is
    // still usable after the refused calls.
    seq.setLineDash(0.0, 3.0, 1.0);
    EXPECT_EQ(seq.getContent(), "[0. 3.] 1. d\n");
}

TEST(PdfCharSeq, SavedStatesComeBack) {
    StateSeq seq(nullptr);
    // The values a builder starts with: no font, size 0, and a horizontal scaling of 100, which is
    // a percentage, so 100 and not 0 is the neutral value.
    EXPECT_EQ(seq.getState().getFontSize(), 0.0);
    EXPECT_EQ(seq.getHorizontalScaling(), 100.0);
    EXPECT_EQ(seq.getState().getFontEntry(), nullptr);
    // Values are set on the state directly, so no text operators are written and the content at
    // the end holds nothing but q and Q.
    seq.currentState().setLeading(12);
    seq.saveState();
    // These changes come after the first save, so they belong to the second level. The first
    // restore has to keep them and the second has to undo them.
    seq.currentState().setLeading(20);
    seq.currentState().setLineStart(5, 6);
    seq.currentState().setHorizontalScaling(50);
    seq.currentState().setCharacterSpacing(1);
    seq.saveState();
    // Set after the second save, so this is the one value that the first restore takes back.
    seq.currentState().setWordSpacing(3);
    EXPECT_EQ(seq.getSavedStates(), 2u);
    EXPECT_EQ(seq.getWordSpacing(), 3.0);
    seq.restoreState();
    EXPECT_EQ(seq.getWordSpacing(), 0.0);
    EXPECT_EQ(seq.getLeading(), 20.0);
    EXPECT_EQ(seq.getXTLM(), 5.0);
    EXPECT_EQ(seq.getYTLM(), 6.0);
    EXPECT_EQ(seq.getCharacterSpacing(), 1.0);
    seq.restoreState();
    // Back to the state before the first save: leading 12 again, and the scaling and line start at
    // the values they had at the beginning.
    EXPECT_EQ(seq.getLeading(), 12.0);
    EXPECT_EQ(seq.getHorizontalScaling(), 100.0);
    EXPECT_EQ(seq.getXTLM(), 0.0);
    // As many restores as saves: one more does nothing and keeps the state.
    seq.restoreState();
    EXPECT_EQ(seq.getLeading(), 12.0);
    EXPECT_EQ(seq.getContent(), "q\nq\nQ\nQ\n");

    // One state is left saved on purpose. reset has to empty the stack along with the text, or a
    // later restore would write a Q whose q is gone. The current state returns to its defaults as
    // well, so the leading is 0 and not 12.
    seq.saveState();
    seq.reset();
    EXPECT_EQ(seq.getContent(), "");
    EXPECT_EQ(seq.getSavedStates(), 0u);
    EXPECT_EQ(seq.getLeading(), 0.0);
}

TEST(PdfCharSeq, AddAndDuplicate) {
    auto e = newEngine(), other = newEngine();
    // Four relations to test: the builder itself, one of the same engine, one of another engine,
    // and one with none.
    PdfCharSeq a(e.get()), same(e.get()), foreign(other.get()), none(nullptr);
    same.fill();
    none.stroke();
    foreign.clip();
    // The text is taken over byte for byte, so the separators of the two sources stay mixed in the
    // result: CR LF after f, a bare LF after S.
    a.add(same);
    a.add(none);
    EXPECT_EQ(thrownText([&] { a.add(foreign); }),
              "PdfCharSeq::add ::: engine should be different and not null");
    EXPECT_EQ(a.getContent(), "f\r\nS\n");
    // Text that names resources of a document goes to no other builder.
    EXPECT_THROW(none.add(foreign), const char*);
    EXPECT_EQ(none.getContent(), "S\n");

    // The duplicate shares the engine but starts empty, although this builder has content by now.
    // It is a fresh builder of the same kind, not a copy.
    std::unique_ptr<PdfCharSeq> dup = a.getDuplicate();
    EXPECT_EQ(dup->getEngine(), e.get());
    EXPECT_EQ(dup->getContent(), "");
    EXPECT_EQ(none.getDuplicate()->getEngine(), nullptr);
    // The values carry their slash and a trailing blank, so that the value of the entry can be
    // written straight after them.
    EXPECT_EQ(PdfCharSeq::inlineImageAbbreviations().size(), 10u);
    EXPECT_EQ(PdfCharSeq::inlineImageAbbreviations().at("BitsPerComponent"), "/BPC ");
}

// Text that names resources (here a graphics state) names them in its builder's registry: added
// to a builder of another stream, it would name what that stream's resources lack (Ghostscript
// stops on it, mupdf and poppler cannot find the resource). Refused, with nothing appended; text
// of the same registry, and text that names nothing, is added.
TEST(PdfCharSeq, AddedTextNamesOnlyResourcesOfItsStream) {
    // The kit supplies an engine with a page registry and a builder, d.seq, that files its names
    // there. A template made from that builder files in a registry of its own, which is what makes
    // the two streams differ.
    OnDocument d;
    auto form = d.seq->createTemplate(100, 100);
    auto half = std::make_unique<PdfExtGState>();
    half->setFillOpacity(0.5f);
    // This call is what ties the form's text to the form's registry. The rectangle and the fill
    // that follow name nothing and would be accepted alone.
    form->setGState(std::move(half));
    form->rectangle(0, 0, 100, 100);
    form->fill();
    EXPECT_EQ(thrownText([&] { d.seq->add(*form); }),
              "PdfCharSeq::add ::: the text names resources of another stream");
    EXPECT_EQ(d.seq->getContent(), "");
    // Paths alone name nothing; a builder of the same page files its names where this one does.
    auto plain = d.seq->createTemplate(10, 10);
    // Also a template with its own registry, so the refusal above depends on the text naming
    // something and not on the registries being different.
    plain->rectangle(0, 0, 5, 5);
    d.seq->add(*plain);
    // Built on the engine while the page is current, so it picks up the same registry as d.seq.
    PdfCharSeq samePage(d.engine.get());
    auto quarter = std::make_unique<PdfExtGState>();
    // An opacity other than 0.5 on purpose: equal parameters would share one graphics state. The
    // form's state took GS1 and this one gets GS2, since the number counts distinct states across
    // the document and not within one stream.
    quarter->setFillOpacity(0.25f);
    samePage.setGState(std::move(quarter));
    d.seq->add(samePage);
    EXPECT_EQ(d.seq->getContent(), "0. 0. 5. 5. re\r\n/GS2 gs\r\n");
    // What this builder took over it now names itself: the form refuses it in turn.
    EXPECT_EQ(thrownText([&] { form->add(*d.seq); }),
              "PdfCharSeq::add ::: the text names resources of another stream");
    // Emptied, the form names nothing any more.
    form->reset();
    form->rectangle(1, 1, 2, 2);
    d.seq->add(*form);
    // reset has to clear the mark that the text names resources together with the text. Otherwise
    // the form would be refused here for a name that it no longer contains.
    EXPECT_NE(d.seq->getContent().find("1. 1. 2. 2. re"), std::string::npos);
}

// ---- Paths, numerically ----

namespace {

// The end points and control points of an arc of the ellipse in the box, from an independent
// construction: the point at angle t is (cx + a cos t, cy + b sin t), and the control points
// of a piece of angle p lie 4/3 tan(p / 4) of the tangent away from its ends.
std::vector<Op> referenceArc(double x1, double y1, double x2, double y2, double start,
                             double extent) {
    // The centre and the half axes do not change when the corners are swapped, so a box given from
    // its upper right corner has the same reference curve.
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const double a = std::fabs(x2 - x1) / 2, b = std::fabs(y2 - y1) / 2;
    // One piece per started quarter turn, and at least one. An extent of 200 gives 200 / 90 = 2.22
    // and so 3 pieces. The 1e-12 keeps a rounding error from turning an exact multiple of 90 into
    // one piece more, yet it is small enough that 90.000001 still counts as 2.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(extent) / 90 - 1e-12)));
    // The piece keeps the sign of the extent. For a negative extent lambda is negative too, so the
    // control points lie on the correct side and the arc runs clockwise with no special case.
    const double piece = extent / n * M_PI / 180;
    // For a quarter turn this is 4/3 tan(22.5 degrees), about 0.5523.
    const double lambda = 4.0 / 3.0 * std::tan(piece / 4);
    auto at = [&](double t) { return std::pair(cx + a * std::cos(t), cy + b * std::sin(t)); };
    // The derivative of at() with respect to the angle. Its length is that of the half axes, so
    // lambda can scale it directly.
    auto tangent = [&](double t) { return std::pair(-a * std::sin(t), b * std::cos(t)); };
    std::vector<Op> ops;
    const double t0 = start * M_PI / 180;
    ops.push_back({{at(t0).first, at(t0).second}, "m"});
    for (int i = 0; i < n; ++i) {
        // Each start is computed from t0 and not from the end of the piece before, so rounding
        // errors do not add up over many pieces. The first control point lies ahead of the start
        // along the tangent, the second lies back from the end, hence the plus and the minus.
        const double s = t0 + i * piece, e = s + piece;
        ops.push_back(
            {{at(s).first + lambda * tangent(s).first, at(s).second + lambda * tangent(s).second,
              at(e).first - lambda * tangent(e).first, at(e).second - lambda * tangent(e).second,
              at(e).first, at(e).second},
             "c"});
    }
    return ops;
}

// Compares names exactly and operands within the tolerance. A fatal assertion leaves only this
// function, so the calling test goes on with its next curve.
void expectPath(const std::vector<Op>& got, const std::vector<Op>& want, double tolerance,
                const std::string& what) {
    // Has to be fatal, as the loop indexes want by the length of got. The operand counts below are
    // fatal for the same reason.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name) << what << ", operator " << i;
        ASSERT_EQ(got[i].args.size(), want[i].args.size()) << what << ", operator " << i;
        for (size_t k = 0; k < got[i].args.size(); ++k)
            EXPECT_NEAR(got[i].args[k], want[i].args[k], tolerance)
                << what << ", operator " << i << ", operand " << k;
    }
}

} // namespace

TEST(PdfCharSeq, ArcsAndEllipsesMatchTheirCurves) {
    struct Case {
        double x1, y1, x2, y2, start, extent;
        // Written out by hand rather than computed, so that the split is checked against a number
        // and not only against the reference formula.
        size_t pieces;
    };
    // The rows cover both signs of extent, a negative start, swapped corners in both or one
    // direction, exact multiples of 90 and a value just above one. Two full turns over 720 degrees
    // give 8 pieces, so the extent is not reduced to one turn. In the box of no width the
    // horizontal half axis is 0 and all x stay at 3.
    const Case cases[] = {
        {0, 0, 100, 50, 0, 90, 1},     {0, 0, 100, 50, 0, 45, 1},
        {0, 0, 100, 50, 30, 200, 3},   {100, 50, 0, 0, 30, 200, 3}, // corners swapped
        {0, 50, 100, 0, 30, 200, 3},   {10, 20, 210, 320, -45, -270, 3},
        {0, 0, 80, 80, 0, 360, 4},     {0, 0, 80, 80, 90, -90, 1},
        {-5, -5, 5, 5, 10, 720, 8},    {0, 0, 60, 30, 0, 90.000001, 2},
        {0, 0, 60, 30, 359, -1e-3, 1}, {3, 4, 3, 14, 0, 180, 2}, // a box of no width
    };
    for (const Case& c : cases) {
        const std::string what =
            "arc from " + std::to_string(c.start) + " over " + std::to_string(c.extent);
        // bezierArc returns one entry per piece and arc puts an m in front, so the parsed text has
        // one operator more than this count.
        EXPECT_EQ(PdfCharSeq::bezierArc(c.x1, c.y1, c.x2, c.y2, c.start, c.extent).size(), c.pieces)
            << what;
        PdfCharSeq seq(nullptr);
        seq.arc(c.x1, c.y1, c.x2, c.y2, c.start, c.extent);
        expectPath(parseOps(seq.getContent()),
                   referenceArc(c.x1, c.y1, c.x2, c.y2, c.start, c.extent), 1e-9, what);
    }

    // An ellipse is the full arc from angle 0, down to the same characters.
    PdfCharSeq ellipse(nullptr), arc(nullptr);
    ellipse.ellipse(20, 40, 220, 140);
    arc.arc(20, 40, 220, 140, 0, 360);
    EXPECT_EQ(ellipse.getContent(), arc.getContent());
    // The box has its centre at (120, 90) and half axes of 100 and 50, so the curve starts at
    // (220, 90). The expected operators are one m and four c. The count is fatal because the lines
    // below index up to ops[4].
    const std::vector<Op> ops = parseOps(ellipse.getContent());
    ASSERT_EQ(ops.size(), 5u);
    // Closed: the last point is the first, (right, centre).
    EXPECT_NEAR(ops[0].args[0], 220, 1e-9);
    EXPECT_NEAR(ops[0].args[1], 90, 1e-9);
    EXPECT_NEAR(ops[4].args[4], 220, 1e-9);
    EXPECT_NEAR(ops[4].args[5], 90, 1e-9);
    // Counter-clockwise in PDF space: the first quarter ends at the top.
    EXPECT_NEAR(ops[1].args[4], 120, 1e-9);
    EXPECT_NEAR(ops[1].args[5], 140, 1e-9);
}

TEST(PdfCharSeq, ArcsThatCannotBeDrawnThrow) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // Each row is the box, the start and the extent. The last two are finite but too long: the
    // number of pieces grows with the extent, so 1e300 would ask for more than could be counted or
    // stored. The final row passes the limit by one degree and is negative, so the limit has to
    // apply to the magnitude.
    const std::vector<std::array<double, 6>> bad = {
        {0, 0, 10, 10, 0, inf},   {0, 0, 10, 10, 0, -inf},
        {0, 0, 10, 10, 0, nan},   {0, 0, 10, 10, nan, 90},
        {0, 0, inf, 10, 0, 90},   {nan, 0, 10, 10, 0, 90},
        {0, 0, 10, 10, 0, 1e300}, {0, 0, 10, 10, 0, -360.0 * 1000 - 1},
    };
    for (const auto& a : bad) {
        PdfCharSeq seq(nullptr);
        EXPECT_THROW(seq.arc(a[0], a[1], a[2], a[3], a[4], a[5]), const char*) << a[5];
        // The check comes before the m is written. A lone m left behind would start a path that
        // the caller does not expect.
        EXPECT_EQ(seq.getContent(), "");
    }
    EXPECT_EQ(thrownText([&] { PdfCharSeq::bezierArc(0, 0, 1, 1, 0, nan); }),
              "PdfCharSeq::bezierArc ::: the box, the start and the extent should be finite "
              "numbers");
    EXPECT_EQ(thrownText([] { PdfCharSeq::bezierArc(0, 0, 1, 1, 0, 1e9); }),
              "PdfCharSeq::bezierArc ::: the extent should be at most 1000 turns");
    // The limit itself is still allowed: 1000 turns of 4 pieces each.
    EXPECT_EQ(PdfCharSeq::bezierArc(0, 0, 1, 1, 0, 360.0 * 1000).size(), 4000u);
    PdfCharSeq seq(nullptr);
    // The shapes built from curves refuse such numbers as well, and again before writing anything.
    EXPECT_THROW(seq.ellipse(0, 0, inf, 1), const char*);
    EXPECT_THROW(seq.circle(0, 0, nan), const char*);
    EXPECT_THROW(seq.circle(inf, 0, 1), const char*);
    EXPECT_EQ(seq.getContent(), "");
}

TEST(PdfCharSeq, CircleAndRoundedRectangle) {
    // The curve factors are single precision values, which differ from 0.5523 and 0.4477 as
    // doubles at about the eighth digit. The two assertions tie the literals to those floats, so
    // the circle below can be compared with no tolerance. k is the distance of a control point
    // from the end of its quarter for radius 1, and b the rest up to the corner, 1 - k.
    const double k = 0.552299976348877, b = 0.44769999384880066;
    ASSERT_EQ(static_cast<double>(0.5523f), k);
    ASSERT_EQ(static_cast<double>(0.4477f), b);

    PdfCharSeq circle(nullptr);
    circle.circle(100, 50, 20);
    // The product is formed once and then added to the centre. With a tolerance of 0 the expected
    // values have to be rounded in the same steps as those of the circle.
    const double r = 20, rk = 20 * k;
    // Starts at the right and runs counter-clockwise in four quarters. The last curve ends on the
    // starting point and no h follows. A tolerance of 0 also proves that the written digits read
    // back as the very same doubles.
    expectPath(parseOps(circle.getContent()),
               {{{120, 50}, "m"},
                {{120, 50 + rk, 100 + rk, 70, 100, 70}, "c"},
                {{100 - rk, 70, 80, 50 + rk, 80, 50}, "c"},
                {{80, 50 - rk, 100 - rk, 30, 100, 30}, "c"},
                {{100 + rk, 30, 100 + r, 50 - rk, 120, 50}, "c"}},
               0, "circle");

    // A negative width and radius: the box from x 6 to 10, radius 1.
    PdfCharSeq round(nullptr);
    // x 10 with width -4 becomes x 6 with width 4, and radius -1 becomes 1. The path then starts
    // one radius in from the left, at (7, 10), and goes round counter-clockwise. At a corner the
    // control points lie b times the radius away from the corner itself, as in (10 - b, 10) for
    // the corner at (10, 10).
    round.roundRectangle(10, 10, -4, 6, -1);
    expectPath(parseOps(round.getContent()),
               {{{7, 10}, "m"},
                {{9, 10}, "l"},
                {{10 - b, 10, 10, 10 + b, 10, 11}, "c"},
                {{10, 15}, "l"},
                {{10, 16 - b, 10 - b, 16, 9, 16}, "c"},
                {{7, 16}, "l"},
                {{6 + b, 16, 6, 16 - b, 6, 15}, "c"},
                {{6, 11}, "l"},
                {{6, 10 + b, 6 + b, 10, 7, 10}, "c"}},
               1e-12, "rounded rectangle");
    PdfCharSeq flipped(nullptr), plain(nullptr);
    // Both sides negative: 20 - 10 = 10 and 30 - 10 = 20, the same box as the plain one. After the
    // signs are settled the two have to write identical text.
    flipped.roundRectangle(20, 30, -10, -10, 2);
    plain.roundRectangle(10, 20, 10, 10, 2);
    EXPECT_EQ(flipped.getContent(), plain.getContent());
}

// ---- Resources ----

TEST(PdfCharSeq, SpotColoursAreNamedOnce) {
    OnDocument d;
    // The alternate colour decides the space that the separation falls back on. It is CMYK here,
    // so the stored array has to name DeviceCMYK.
    const CMYKColor goldAlternate(0.0f, 0.2f, 0.6f, 0.1f);
    PdfColorSpot gold("Gold", 1.0f, &goldAlternate), ink("Ink", 1.0f, &GrayColor::level0);
    // Carries its tint within itself, so the call without a tint below writes 0.5 and still uses
    // the name that gold already has.
    const SpotColor halfGold(&gold, 0.5f);
    // The first use of gold makes CS0. The stroke and the colour object after it find the same
    // spot and add no name, so ink gets CS1. The selecting operator is repeated each time even
    // when the space is already current.
    d.seq->setColorFill(&gold, 0.5);
    d.seq->setColorStroke(&gold, 1);
    d.seq->setColorFill(&halfGold);
    d.seq->setColorStroke(&ink, 0.25);
    EXPECT_EQ(d.seq->getContent(),
              "/CS0 cs 0.5 scn\r\n/CS0 CS 1. SCN\r\n/CS0 cs 0.5 scn\r\n/CS1 CS 0.25 SCN\r\n");
    // The state keeps the details of the colour space set last, whether for fill or for stroke.
    // Here that is ink.
    EXPECT_EQ(d.seq->getState().getColorDetails(), d.engine->getColorSpace(&ink));
    // Looking the spots up again yields the spaces already registered, so their object numbers can
    // be used to predict the resource text.
    const int32_t g = d.engine->getColorSpace(&gold)->getReference().getObjectNumber();
    const int32_t i = d.engine->getColorSpace(&ink)->getReference().getObjectNumber();
    // The closing brackets are part of the searched text: they prove that the dictionary holds
    // these two entries and no third.
    EXPECT_NE(d.resourcesText().find("/ColorSpace<</CS0 " + std::to_string(g) + " 0 R/CS1 " +
                                     std::to_string(i) + " 0 R>>"),
              std::string::npos);
    EXPECT_NE(storedText(*d.engine, g).find("[/Separation/Gold/DeviceCMYK "), std::string::npos);
}

TEST(PdfCharSeq, ShadingsAndShadingPatterns) {
    OnDocument d;
    const ColorOneRaw red(255, 0, 0), blue(0, 0, 255);
    PdfColorSpot gold("Gold", 1.0f, &GrayColor::level0);
    // Both ends are tints of one spot, from 0 to 1, so the shading can be expressed in that spot's
    // colour space. This is what brings a colour space into the page's resources further down.
    const SpotColor none(&gold, 0.0f), full(&gold, 1.0f);
    auto first = PdfShading::simpleAxial(d.engine.get(), 0.0f, 0.0f, 1.0f, 0.0f, &red, &blue);
    auto spot = PdfShading::simpleAxial(d.engine.get(), 0.0f, 0.0f, 1.0f, 0.0f, &none, &full);
    auto patterned = PdfShading::simpleAxial(d.engine.get(), 0.0f, 0.0f, 1.0f, 0.0f, &blue, &red);
    // Built on a shading that is used nowhere else, so that its name and its storing can only come
    // from the pattern.
    PdfShadingPattern pattern(patterned.get());
    pattern.setMatrix({100, 0, 0, 1, 0, 0});

    // Painting the first shading a second time must find Sh1 and not make another name. Setting
    // the pattern uses a pattern name, P0, for fill and stroke alike, while painting it directly
    // uses the shading inside it with the sh operator, which gives Sh3.
    d.seq->paintShading(first.get());
    d.seq->paintShading(spot.get());
    d.seq->paintShading(first.get());
    d.seq->setShadingFill(&pattern);
    d.seq->setShadingStroke(&pattern);
    d.seq->paintShading(&pattern);
    EXPECT_EQ(d.seq->getContent(), "/Sh1 sh\r\n/Sh2 sh\r\n/Sh1 sh\r\n/Pattern cs /P0 scn\r\n"
                                   "/Pattern CS /P0 SCN\r\n/Sh3 sh\r\n");
    // Each stored once, under the reference it reserved.
    for (PdfShading* s : {first.get(), spot.get(), patterned.get()}) {
        EXPECT_TRUE(s->isStored());
        EXPECT_NE(storedText(*d.engine, s->getReference().getObjectNumber()).find("/ShadingType 2"),
                  std::string::npos);
    }
    EXPECT_TRUE(pattern.isStored());
    const int32_t p = pattern.getReference().getObjectNumber();
    // The fixed beginning has 25 characters and " 0 R" has 4, so 31 leaves room for an object
    // number of two digits. If the number of objects made before it changes the digit count, this
    // length has to change too.
    EXPECT_EQ(storedText(*d.engine, p).substr(0, 31),
              "<</PatternType 2/Shading " +
                  std::to_string(patterned->getReference().getObjectNumber()) + " 0 R");
    const std::string res = d.resourcesText();
    EXPECT_NE(res.find("/Pattern<</P0 " + std::to_string(p) + " 0 R>>"), std::string::npos);
    // The search stops after the name Sh2, so it fixes the order of the entries but not the object
    // number of the second.
    EXPECT_NE(res.find("/Shading<</Sh1 " + std::to_string(first->getReference().getObjectNumber()) +
                       " 0 R/Sh2"),
              std::string::npos);
    // The spot shading's colour space is among the page's colour spaces too.
    EXPECT_NE(res.find("/ColorSpace<</CS0 "), std::string::npos);
}

TEST(PdfCharSeq, GraphicsStatesShareEqualParameters) {
    OnDocument d;
    // setGState takes ownership, so a state is built anew for each call. That makes the two equal
    // ones separate objects, and sharing them has to rest on their contents.
    auto half = [] {
        auto g = std::make_unique<PdfExtGState>();
        g->setFillOpacity(0.5f);
        return g;
    };
    // Read before the first state is set, so the two distinct states should take exactly this
    // number and the next one.
    const int32_t before = d.engine->getNextNumber();
    d.seq->setGState(half());
    d.seq->setGState(half());
    auto multiply = std::make_unique<PdfExtGState>();
    multiply->setBlendMode(std::make_unique<PdfIdentifier>(PdfNames::Multiply));
    d.seq->setGState(std::move(multiply));
    EXPECT_EQ(d.seq->getContent(), "/GS1 gs\r\n/GS1 gs\r\n/GS2 gs\r\n");
    // Three calls but two objects: the second state of opacity 0.5 reuses the first.
    EXPECT_EQ(d.engine->getNextNumber(), before + 2);
    EXPECT_EQ(storedText(*d.engine, before), "<</ca 0.5>>");
    EXPECT_EQ(storedText(*d.engine, before + 1), "<</BM/Multiply>>");
    EXPECT_NE(d.resourcesText().find("/ExtGState<</GS1 " + std::to_string(before) + " 0 R/GS2 " +
                                     std::to_string(before + 1) + " 0 R>>"),
              std::string::npos);
    EXPECT_EQ(thrownText([&] { d.seq->setGState(nullptr); }),
              "PdfCharSeq::setGState ::: no graphics state parameters");
}

TEST(PdfCharSeq, TilingPatterns) {
    OnDocument d;
    // The flag true makes a stencil, which needs a colour from outside, and false a pattern that
    // brings its own colours. The third has a default colour that differs from gray in its
    // components, so its use is visible in the text.
    StandInPaint stencil(*d.engine, true), painted(*d.engine, false),
        orangeStencil(*d.engine, true, ArgbColor(255, 128, 0));
    PdfColorSpot gold("Gold", 1.0f, &GrayColor::level0);
    const SpotColor halfGold(&gold, 0.5f);
    const GrayColor gray(0.25f);
    const ColorOneRaw red(255, 0, 0);

    // Pattern names and colour space names count separately. The stencil stays P0 however it is
    // coloured, while the space depends on the kind of colour. Red and the default orange at the
    // end are both RGB, so both use CS0.
    d.seq->setPatternFill(&stencil, &red);         // P0 in CS0 = [/Pattern /DeviceRGB]
    d.seq->setPatternStroke(&stencil, &gray);      // CS1 = [/Pattern /DeviceGray]
    d.seq->setPatternFill(&stencil, &halfGold);    // CS2 Gold, CS3 = [/Pattern CS2]
    // The tint passed here wins over the 0.5 within halfGold, so the operand is 1. and the space
    // stays CS3.
    d.seq->setPatternFill(&stencil, &halfGold, 1); // the tint given
    d.seq->setPatternFill(&painted);               // P1
    d.seq->setPatternStroke(&painted);
    d.seq->setPatternFill(&orangeStencil); // P2 in its default colour
    EXPECT_EQ(d.seq->getContent(), "/CS0 cs\r\n1. 0. 0. /P0 scn\r\n"
                                   "/CS1 CS\r\n0.25 /P0 SCN\r\n"
                                   "/CS3 cs\r\n0.5 /P0 scn\r\n"
                                   "/CS3 cs\r\n1. /P0 scn\r\n"
                                   "/Pattern cs /P1 scn\r\n"
                                   "/Pattern CS /P1 SCN\r\n"
                                   "/CS0 cs\r\n1. 0.50196078431372548323 0. /P2 scn\r\n");
    // These lookups return what is registered already. The spot's own number is needed because its
    // pattern space refers to it, while the RGB one names the device space directly.
    const int32_t spot = d.engine->getColorSpace(&gold)->getReference().getObjectNumber();
    const int32_t rgb =
        d.engine->addSimplePatternColorspace(&red)->getReference().getObjectNumber();
    const int32_t spotPattern =
        d.engine->addSimplePatternColorspace(&halfGold)->getReference().getObjectNumber();
    EXPECT_EQ(storedText(*d.engine, rgb), "[/Pattern/DeviceRGB]");
    EXPECT_EQ(storedText(*d.engine, spotPattern), "[/Pattern " + std::to_string(spot) + " 0 R]");

    // A coloured pattern takes no colour; a pattern kind is no colour of a stencil.
    const std::string before = d.seq->getContent();
    EXPECT_EQ(thrownText([&] { d.seq->setPatternFill(&painted, &red); }),
              "PdfCharSeq::setPatternFill ::: Pattern  without color should be specified");
    EXPECT_EQ(thrownText([&] { d.seq->setPatternStroke(&painted, &red, 0); }),
              "PdfCharSeq::setPatternStroke ::: Pattern  without color should be specified");
    // The first is a real colour kind that cannot colour a stencil, the second a kind number that
    // the lookup does not know. They take different paths and end in different messages.
    const ExtendedColorOneRaw tiling(colorKindTilingPattern), odd(7);
    EXPECT_EQ(thrownText([&] { d.seq->setPatternFill(&stencil, &tiling); }),
              "PdfEngine::addSimplePatternColorspace ::: wrong uncolored tile pattern with another "
              "pattern or shading as color is prohibited");
    EXPECT_EQ(thrownText([&] { d.seq->setPatternFill(&stencil, &odd); }),
              "PdfEngine::addSimplePatternColorspace ::: wrong color type");
    // Called directly, the number writer refuses a pattern kind. setColorFill with the same colour
    // writes nothing instead and does not throw.
    EXPECT_EQ(thrownText([&] { d.seq->outputColorNumbers(&tiling, 0); }),
              "PdfCharSeq::outputColorNumbers ::: invalid color type specified");
    EXPECT_EQ(d.seq->getContent(), before);
    EXPECT_NE(d.resourcesText().find(
                  "/Pattern<</P0 " +
                  std::to_string(stencil.getPatternReference().getObjectNumber()) + " 0 R/P1"),
              std::string::npos);
}

TEST(PdfCharSeq, NamesOfTheStreamAreUsed) {
    // A stream whose resources hold names of their own already: the registry renames.
    OnDocument d;
    // With names reserved, the registry hands out names with the prefix Xi and skips those taken:
    // Xi0 is reserved, so the graphics state becomes Xi1. The spot colour would have been CS0,
    // which nobody reserved, and it is still renamed, to Xi2.
    d.resources->reserveName(PdfIdentifier("GS1", true));
    d.resources->reserveName(PdfIdentifier("Xi0", true));
    auto g = std::make_unique<PdfExtGState>();
    g->setStrokeAdjustment(true);
    PdfColorSpot gold("Gold", 1.0f, &GrayColor::level0);
    d.seq->setGState(std::move(g));
    d.seq->setColorFill(&gold, 1);
    // The renamed space is remembered, so the second use gives Xi2 again and not Xi3.
    d.seq->setColorStroke(&gold, 1);
    EXPECT_EQ(d.seq->getContent(), "/Xi1 gs\r\n/Xi2 cs 1. scn\r\n/Xi2 CS 1. SCN\r\n");

    // Default colour spaces go under their own name.
    d.seq->setDefaultColorspace(PdfIdentifier("DefaultGray", true),
                                std::make_unique<PdfIdentifier>(PdfNames::DeviceGray));
    // Read after the default colour space was set, so it shows both kinds of entry: the renamed
    // ones and DefaultGray under the name it was given.
    const std::string res = d.resourcesText();
    EXPECT_NE(res.find("/ExtGState<</Xi1 "), std::string::npos);
    EXPECT_NE(res.find("/ColorSpace<</Xi2 "), std::string::npos);
    EXPECT_NE(res.find("/DefaultGray/DeviceGray"), std::string::npos);
    // A default colour space works through the resource dictionary alone and needs no operator in
    // the stream.
    EXPECT_EQ(d.seq->getContent().find("Default"), std::string::npos);
}

TEST(PdfCharSeq, ResourcesNeedADocumentAndAStream) {
    auto e = newEngine();
    PdfColorSpot gold("Gold", 1.0f, &GrayColor::level0);
    const SpotColor spot(&gold, 1.0f);
    const ColorOneRaw red(255, 0, 0);
    // Prepared on the engine beforehand. Shading, pattern and paints may take object numbers when
    // they are built, and that must not be mistaken for something the refused calls did.
    auto shading = PdfShading::simpleAxial(e.get(), 0.0f, 0.0f, 1.0f, 0.0f, &red, &red);
    PdfShadingPattern pattern(shading.get());
    StandInPaint stencil(*e, true), painted(*e, false);
    // Each entry puts a name into the content, by way of a spot colour, a pattern, a shading or a
    // graphics state. The last one builds its state inside the lambda because it is handed over on
    // each use and the list runs twice per entry.
    const std::vector<Build> uses = {
        [&](PdfCharSeq& s) { s.setColorFill(&gold, 1); },
        [&](PdfCharSeq& s) { s.setColorStroke(&spot); },
        [&](PdfCharSeq& s) { s.setPatternFill(&stencil, &red); },
        [&](PdfCharSeq& s) { s.setPatternStroke(&painted); },
        [&](PdfCharSeq& s) { s.setPatternFill(&stencil); },
        [&](PdfCharSeq& s) { s.paintShading(shading.get()); },
        [&](PdfCharSeq& s) { s.setShadingFill(&pattern); },
        [&](PdfCharSeq& s) { s.setGState(std::make_unique<PdfExtGState>()); },
    };
    // Has to be read after the objects above exist, as it is the mark for finding out whether a
    // refused call reserved anything.
    const int32_t next = e->getNextNumber();
    for (const Build& use : uses) {
        // The missing engine is reported before the missing resources, though this builder lacks
        // both.
        PdfCharSeq none(nullptr);
        EXPECT_EQ(thrownText([&] { use(none); }),
                  "PdfCharSeq::isValidEngine ::: The pdf engine in PdfCharSeq is null");
        // On a document with no page being built: no stream to name the resource in.
        PdfCharSeq noPage(e.get());
        EXPECT_EQ(thrownText([&] { use(noPage); }),
                  "PdfCharSeq::getPageResources ::: the content stream has no resources to name "
                  "the resource in");
        EXPECT_EQ(none.getContent() + noPage.getContent(), "");
    }
    // Nothing was named or stored on the way.
    EXPECT_EQ(e->getNextNumber(), next);
    // The shading got no name either. Had the failed call named it, a later use on a real page
    // would carry a name that no registry gave out.
    EXPECT_EQ(shading->getName(), nullptr);
    PdfCharSeq none(nullptr);
    // This check never returns false here: with an engine it gives true, without one it throws.
    EXPECT_THROW(none.isValidEngine(), const char*);
    EXPECT_TRUE(PdfCharSeq(e.get()).isValidEngine());
}

TEST(PdfCharSeq, KeepsTheStreamsResourcesPastTheFlush) {
    OnDocument d;
    PdfColorSpot gold("Gold", 1.0f, &GrayColor::level0);
    // A plain pointer, kept just to compare identity after the owners below have let go.
    PageResources* mine = d.resources.get();
    // The kit's share goes first. Only when this one and the engine's are both gone does the test
    // depend on the builder's own share.
    d.resources.reset();
    // The page's end drops the engine's share; the builder's keeps the registry alive.
    d.engine->setCurrentPageResources(nullptr);
    EXPECT_EQ(d.seq->getPageResources(), mine);
    // Naming a new resource now shows that the registry is still in working order and not merely
    // reachable: it hands out CS0 as it would on a current page.
    d.seq->setColorFill(&gold, 1);
    EXPECT_EQ(d.seq->getContent(), "/CS0 cs 1. scn\r\n");
}
