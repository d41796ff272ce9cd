/*
 * Writes PDF content as text: each drawing call appends its operands and operator to one string,
 * which can be read back or added to another stream. Things drawn by name, such as spot colour
 * spaces, patterns, graphics states and shadings, are first registered with the document, then
 * filed in the stream's resources, and the name that comes back is written. Those calls need a
 * document and resources; plain paths and device colours need neither. A stack of saved states
 * runs beside the q and Q operators. A path has to be built before the call that paints it.
 */
#include "pdf/graphics/PdfCharSeq.h"

#include "pdf/graphics/BorderRect.h"
#include "pdf/graphics/CMYKColor.h"
#include "pdf/graphics/GrayColor.h"
#include "pdf/graphics/PdfColorSpaceDetails.h"
#include "pdf/graphics/PdfContentResources.h"
#include "pdf/graphics/PdfExtGState.h"
#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/graphics/PdfPatPaint.h"
#include "pdf/graphics/PdfShading.h"
#include "pdf/graphics/PdfShadingPattern.h"
#include "pdf/graphics/PdfTemplate.h"
#include "pdf/graphics/PdfTilingPaint.h"
#include "pdf/graphics/SpotColor.h"
#include "util/NumberText.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// The circle's and the rounded corner's control-point factors, as single-precision values.
const double circleKappa = static_cast<double>(0.5523f);
// One minus the circle's factor: roundRectangle measures its control points from the box corner,
// circle measures them from the centre.
const double cornerKappa = static_cast<double>(0.4477f);
constexpr double pi = 3.141592653589793;

// Infinities end at 0 or 1, but NaN fails both tests and comes back as it is.
double clamped(double v) {
    if (v < 0.0)
        return 0.0;
    if (v > 1.0)
        return 1.0;
    return v;
}

// Wraps instead of clamping: 51 gives 0.2, 256 gives 0 and -1 gives 1.
double lowByte(int32_t v) {
    return static_cast<double>(v & 0xFF) / 255.0;
}

// The drawing calls use this before they write, so that a bad coordinate leaves no half-written
// path.
bool allFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

// A null document is allowed: the stream then starts without resources, and calls that need a name
// throw.
PdfCharSeq::PdfCharSeq(PdfGraphicsDocument* e)
    : PdfCharSeq(e, e != nullptr ? e->getContentResources() : nullptr) {}

PdfCharSeq::PdfCharSeq(PdfGraphicsDocument* e, std::shared_ptr<PdfContentResources> resources)
    : pageResources(std::move(resources)), engine(e), state(std::make_unique<PdfGraphicsState>()) {
    if (engine != nullptr) {
        separator = "\r\n";
        // Called to build the shared table early; the result is not needed here.
        inlineImageAbbreviations();
    } else {
        // Operators glued together would not read.
        separator = "\n";
    }
}

PdfCharSeq::~PdfCharSeq() = default;

// The table is built at the first call and shared by all streams. Its values carry their slash and
// trailing blank, so they can be appended as they stand.
const std::map<std::string, std::string>& PdfCharSeq::inlineImageAbbreviations() {
    static const std::map<std::string, std::string> table = {
        {"BitsPerComponent", "/BPC "},
        {"ColorSpace", "/CS "},
        {"Decode", "/D "},
        {"DecodeParms", "/DP "},
        {"Filter", "/F "},
        {"Height", "/H "},
        {"ImageMask", "/IM "},
        {"Intent", "/Intent "},
        {"Interpolate", "/I "},
        {"Width", "/W "},
    };
    return table;
}

// ---- Text helpers ----

void PdfCharSeq::number(double value) {
    appendDouble(content, value);
}

void PdfCharSeq::integer(int32_t value) {
    appendInt(content, value);
}

// Numbers are written without a trailing blank, so an operator that follows one is passed with a
// leading blank, as in " w". The separator then keeps it apart from the next operand.
void PdfCharSeq::op(const char* text) {
    content += text;
    content += separator;
}

namespace {

// Numbers joined by single blanks.
void appendNumbers(std::string& out, std::initializer_list<double> values) {
    bool first = true;
    for (double v : values) {
        if (!first)
            out += ' ';
        appendDouble(out, v);
        first = false;
    }
}

} // namespace

// Throws instead of returning false, so the callers here ignore the result and call it before they
// use the engine pointer.
bool PdfCharSeq::isValidEngine() const {
    if (engine == nullptr)
        throw "PdfCharSeq::isValidEngine ::: The pdf engine in PdfCharSeq is null";
    return true;
}

// Asking for the resources also marks the text as naming some, which add checks later. The mark
// stays even if the caller then fails, so a merge may be refused needlessly but names are not
// missed.
PdfContentResources& PdfCharSeq::resources() const {
    if (pageResources == nullptr)
        throw "PdfCharSeq::getPageResources ::: the content stream has no resources to name "
              "the resource in";
    namesResources = true;
    return *pageResources;
}

// Names already in the text stay filed in the earlier resources, so the switch belongs before the
// first named resource is written.
void PdfCharSeq::setPageResources(std::shared_ptr<PdfContentResources> resources) {
    pageResources = std::move(resources);
}

// ---- The content text ----

std::string PdfCharSeq::getContent(PdfGraphicsDocument*) const {
    return content;
}

// A stream without a document passes the first test for any target; one with a document needs the
// same document here. Both tests come before the text is touched, so a refusal leaves this stream
// as it was. The other stream's saved states are not taken over: a q left open in its text is
// unknown to restoreState here.
void PdfCharSeq::add(const PdfCharSeq& other) {
    if (other.engine != nullptr && other.engine != engine)
        throw "PdfCharSeq::add ::: engine should be different and not null";
    // Its names are filed in the other stream's resources, which this stream does not have:
    // every reader would miss them.
    if (other.namesResources && other.pageResources != pageResources)
        throw "PdfCharSeq::add ::: the text names resources of another stream";
    content += other.content;
    // The mark is passed on, so that adding this stream to a third one is checked too.
    namesResources = namesResources || other.namesResources;
}

// No separator follows, unlike addContentLine, so the caller has to write what parts this number
// from the next token.
void PdfCharSeq::addContent(double value) {
    number(value);
}

void PdfCharSeq::addContentLine(const std::string& text) {
    content += text;
    content += separator;
}

// Text and state go back to the start, while the document, resources and separator stay. The
// naming mark can be dropped because the text that held the names is gone.
void PdfCharSeq::reset() {
    content.clear();
    namesResources = false;
    savedStates.clear();
    state = std::make_unique<PdfGraphicsState>();
}

// The new stream shares the document but not the text. It starts with the document's own content
// resources, even if others were set on this stream.
std::unique_ptr<PdfCharSeq> PdfCharSeq::getDuplicate() const {
    return std::make_unique<PdfCharSeq>(engine);
}

void PdfCharSeq::setDefaultColorspace(const PdfIdentifier& name, std::unique_ptr<PdfElem> value) {
    resources().setDefaultColorspace(name, std::move(value));
}

// ---- Colours ----

void PdfCharSeq::checkNoColor() const {}

// Clamps each value, so 1.2 counts as 1 and -0.1 as 0. No blank follows the last number, so the
// operator text has to begin with one.
void PdfCharSeq::components(const double* values, size_t count, const char* operator_) {
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            content += ' ';
        number(clamped(values[i]));
    }
    op(operator_);
}

// checkNoColor does nothing in this class; it comes first so that a stream which refuses colours
// can throw before any text is added. The level is written as given, without the clamping that RGB
// and CMYK components get.
void PdfCharSeq::setGrayFill(double gray) {
    checkNoColor();
    number(gray);
    op(" g");
}

void PdfCharSeq::resetGrayFill() {
    checkNoColor();
    op("0 g");
}

void PdfCharSeq::setGrayStroke(double gray) {
    checkNoColor();
    number(gray);
    op(" G");
}

void PdfCharSeq::resetGrayStroke() {
    checkNoColor();
    op("0 G");
}

void PdfCharSeq::setRGBColorFillF(double red, double green, double blue) {
    checkNoColor();
    const double v[] = {red, green, blue};
    components(v, 3, " rg");
}

// The operator g selects device gray, so this gives black whatever colour space was in force. The
// bordered boxes rely on that after a fill in a colour of any kind.
void PdfCharSeq::resetRGBColorFill() {
    checkNoColor();
    op("0 g");
}

void PdfCharSeq::setRGBColorStrokeF(double red, double green, double blue) {
    checkNoColor();
    const double v[] = {red, green, blue};
    components(v, 3, " RG");
}

void PdfCharSeq::resetRGBColorStroke() {
    checkNoColor();
    op("0 G");
}

void PdfCharSeq::setCMYKColorFillF(double cyan, double magenta, double yellow, double black) {
    checkNoColor();
    const double v[] = {cyan, magenta, yellow, black};
    components(v, 4, " k");
}

// Black comes from the black component alone, and the colour space becomes device CMYK, not gray.
void PdfCharSeq::resetCMYKColorFill() {
    checkNoColor();
    op("0 0 0 1 k");
}

void PdfCharSeq::setCMYKColorStrokeF(double cyan, double magenta, double yellow, double black) {
    checkNoColor();
    const double v[] = {cyan, magenta, yellow, black};
    components(v, 4, " K");
}

void PdfCharSeq::resetCMYKColorStroke() {
    checkNoColor();
    op("0 0 0 1 K");
}

// The integers are bytes, divided by 255 through lowByte, so 255 is full ink. The clamping in
// components changes nothing here, since lowByte stays within 0..1.
void PdfCharSeq::setCMYKColorStroke(int32_t cyan, int32_t magenta, int32_t yellow, int32_t black) {
    checkNoColor();
    const double v[] = {lowByte(cyan), lowByte(magenta), lowByte(yellow), lowByte(black)};
    components(v, 4, " K");
}

void PdfCharSeq::setCMYKColorFill(int32_t cyan, int32_t magenta, int32_t yellow, int32_t black) {
    checkNoColor();
    const double v[] = {lowByte(cyan), lowByte(magenta), lowByte(yellow), lowByte(black)};
    components(v, 4, " k");
}

void PdfCharSeq::setRGBColorFill(int32_t red, int32_t green, int32_t blue) {
    checkNoColor();
    const double v[] = {lowByte(red), lowByte(green), lowByte(blue)};
    components(v, 3, " rg");
}

void PdfCharSeq::setRGBColorStroke(int32_t red, int32_t green, int32_t blue) {
    checkNoColor();
    const double v[] = {lowByte(red), lowByte(green), lowByte(blue)};
    components(v, 3, " RG");
}

// Selects the spot colour's space and sets its tint in one line of text: name, space operator,
// tint, colour operator. The tint is not clamped.
void PdfCharSeq::setSpot(const PdfColorSpot* spot, double tint, const char* space,
                         const char* operator_) {
    isValidEngine();
    // Asked for before the document is asked for the colour space, so that a stream without
    // resources fails before the document or the state changes.
    PdfContentResources& res = resources();
    PdfColorSpaceDetails* details = engine->getColorSpace(spot);
    // Kept in the graphics state, so saveState and restoreState carry the colour space along with
    // the rest.
    state->setColorDetails(details);
    const PdfIdentifier name =
        res.addColorSpace(details->getName(), details->getReference().clone());
    // The name written is the one the resources returned, since that is where a reader looks it
    // up.
    content += name.getText();
    content += space;
    number(tint);
    op(operator_);
}

void PdfCharSeq::setColorStroke(const PdfColorSpot* spot, double tint) {
    checkNoColor();
    setSpot(spot, tint, " CS ", " SCN");
}

void PdfCharSeq::setColorFill(const PdfColorSpot* spot, double tint) {
    checkNoColor();
    setSpot(spot, tint, " cs ", " scn");
}

// Sends the colour to the setter for its kind. The casts rest on the kind matching the class:
// plain extended colours refuse the gray, CMYK and spot kinds, so those come only from the classes
// with the matching fields.
void PdfCharSeq::colorByKind(const ColorOneRaw* color, bool fill) {
    if (color == nullptr)
        throw fill ? "PdfCharSeq::setColorFill ::: no color"
                   : "PdfCharSeq::setColorStroke ::: no color";
    switch (colorKindOf(*color)) {
    case colorKindGray: {
        const double gray = static_cast<const GrayColor*>(color)->getGray();
        fill ? setGrayFill(gray) : setGrayStroke(gray);
        break;
    }
    case colorKindCmyk: {
        const auto* c = static_cast<const CMYKColor*>(color);
        if (fill)
            setCMYKColorFillF(c->getCyan(), c->getMagenta(), c->getYellow(), c->getBlack());
        else
            setCMYKColorStrokeF(c->getCyan(), c->getMagenta(), c->getYellow(), c->getBlack());
        break;
    }
    case colorKindSpot: {
        const auto* s = static_cast<const SpotColor*>(color);
        fill ? setColorFill(s->getSpot(), s->getTint())
             : setColorStroke(s->getSpot(), s->getTint());
        break;
    }
    // A colour of these kinds holds no pattern to name, so nothing is written and the colour
    // before it stays in force.
    case colorKindTilingPattern:
    case colorKindShadingPattern:
        break;
    // RGB, and any other kind number, is written from the red, green and blue bytes. Alpha is left
    // out.
    default:
        if (fill)
            setRGBColorFill(color->getRed(), color->getGreen(), color->getBlue());
        else
            setRGBColorStroke(color->getRed(), color->getGreen(), color->getBlue());
        break;
    }
}

void PdfCharSeq::setColorStroke(const ColorOneRaw* color) {
    checkNoColor();
    colorByKind(color, false);
}

void PdfCharSeq::setColorFill(const ColorOneRaw* color) {
    checkNoColor();
    colorByKind(color, true);
}

// Writes just the operands that an uncoloured pattern takes before its name: one number for gray,
// four for CMYK, the tint for spot, three for RGB. Their count has to match the space that
// patternWithColor selected for the same colour. The tint argument is ignored for kinds other than
// spot.
void PdfCharSeq::outputColorNumbers(const ColorOneRaw* color, double tint) {
    if (color == nullptr)
        throw "PdfCharSeq::outputColorNumbers ::: no color";
    switch (colorKindOf(*color)) {
    case colorKindGray:
        number(static_cast<const GrayColor*>(color)->getGray());
        break;
    case colorKindCmyk: {
        const auto* c = static_cast<const CMYKColor*>(color);
        appendNumbers(content, {c->getCyan(), c->getMagenta(), c->getYellow(), c->getBlack()});
        break;
    }
    case colorKindSpot:
        number(tint);
        break;
    case colorKindTilingPattern:
    case colorKindShadingPattern:
        throw "PdfCharSeq::outputColorNumbers ::: invalid color type specified";
    default:
        appendNumbers(content, {color->getRed() / 255.0, color->getGreen() / 255.0,
                                color->getBlue() / 255.0});
        break;
    }
}

// ---- Tiling patterns ----

namespace {

// For other kinds the 0 does not matter, as outputColorNumbers reads the tint for spot colours
// alone.
double tintOf(const ColorOneRaw* color) {
    if (color != nullptr && colorKindOf(*color) == colorKindSpot)
        return static_cast<const SpotColor*>(color)->getTint();
    return 0.0;
}

// Whether the form's object is the one the builder's own content becomes: the builder is that
// form or a duplicate of it (which shares its reference). A form or pattern cell that drew
// itself would never end drawing.
bool isOwnObject(const PdfCharSeq& builder, const PdfTemplate& form) {
    // Object numbers mean something only within one document, so the callers compare the documents
    // before they ask this.
    if (static_cast<const PdfCharSeq*>(&form) == &builder)
        return true;
    // A duplicate is a different object in memory with the same number, say 12, which the pointer
    // test misses. A builder that is not a form cannot be the form's own object and gives false.
    const auto* self = dynamic_cast<const PdfTemplate*>(&builder);
    return self != nullptr && self->getReference() != nullptr && form.getReference() != nullptr &&
           self->getReference()->getObjectNumber() == form.getReference()->getObjectNumber();
}

} // namespace

void PdfCharSeq::checkPaint(const PdfTilingPaint& paint, bool fill) const {
    // The cells of this library are forms: their document and reference tell.
    const auto* cell = dynamic_cast<const PdfTemplate*>(&paint);
    // One without a document has no reference, which it says when asked.
    if (cell == nullptr || cell->getEngine() == nullptr)
        return;
    // Its number names another object in this document.
    if (cell->getEngine() != engine)
        throw fill ? "PdfCharSeq::setPatternFill ::: the pattern belongs to another document"
                   : "PdfCharSeq::setPatternStroke ::: the pattern belongs to another document";
    if (isOwnObject(*this, *cell))
        throw fill ? "PdfCharSeq::setPatternFill ::: a pattern cell cannot paint with itself"
                   : "PdfCharSeq::setPatternStroke ::: a pattern cell cannot paint with itself";
}

// Paints with a cell that has a shape but no colour, so the colour is given with it. For a red
// fill the text is the space name and cs, then the three RGB numbers, the pattern name and scn.
// The cell is checked before the resources or the document record anything for it.
void PdfCharSeq::patternWithColor(const PdfTilingPaint* paint, const ColorOneRaw* color,
                                  double tint, bool fill) {
    isValidEngine();
    PdfContentResources& res = resources();
    if (paint == nullptr)
        throw fill ? "PdfCharSeq::setPatternFill ::: no pattern"
                   : "PdfCharSeq::setPatternStroke ::: no pattern";
    if (!paint->isUncolored())
        throw fill ? "PdfCharSeq::setPatternFill ::: Pattern  without color should be specified"
                   : "PdfCharSeq::setPatternStroke ::: Pattern  without color should be specified";
    checkPaint(*paint, fill);
    const PdfIdentifier pattern =
        res.addPattern(engine->getPatternName(*paint), paint->getPatternReference());
    // The space is made from the colour's kind and tells the reader how to take the numbers that
    // stand before the pattern name.
    PdfColorSpaceDetails* details = engine->addSimplePatternColorspace(color);
    const PdfIdentifier space =
        res.addColorSpace(details->getName(), details->getReference().clone());
    content += space.getText();
    op(fill ? " cs" : " CS");
    outputColorNumbers(color, tint);
    content += ' ';
    content += pattern.getText();
    op(fill ? " scn" : " SCN");
}

// A coloured cell brings its own colours, so only its name is written. An uncoloured one takes the
// longer call instead, with its default colour wrapped as plain RGB.
void PdfCharSeq::patternAlone(const PdfTilingPaint* paint, bool fill) {
    if (paint == nullptr)
        throw fill ? "PdfCharSeq::setPatternFill ::: no pattern"
                   : "PdfCharSeq::setPatternStroke ::: no pattern";
    if (paint->isUncolored()) {
        // A plain RGB colour: its tint is 0.
        const ColorOneRaw color(paint->getDefaultColor());
        fill ? setPatternFill(paint, &color, 0.0) : setPatternStroke(paint, &color, 0.0);
        return;
    }
    isValidEngine();
    PdfContentResources& res = resources();
    checkPaint(*paint, fill);
    const PdfIdentifier pattern =
        res.addPattern(engine->getPatternName(*paint), paint->getPatternReference());
    // Pattern is a colour space built into PDF, so it needs no entry in the resources.
    content += fill ? "/Pattern cs " : "/Pattern CS ";
    content += pattern.getText();
    op(fill ? " scn" : " SCN");
}

void PdfCharSeq::setPatternFill(const PdfTilingPaint* paint, const ColorOneRaw* color,
                                double tint) {
    checkNoColor();
    patternWithColor(paint, color, tint, true);
}

// A spot colour lends its own tint here; the longer form lets the caller give another.
void PdfCharSeq::setPatternFill(const PdfTilingPaint* paint, const ColorOneRaw* color) {
    checkNoColor();
    setPatternFill(paint, color, tintOf(color));
}

void PdfCharSeq::setPatternFill(const PdfTilingPaint* paint) {
    checkNoColor();
    patternAlone(paint, true);
}

void PdfCharSeq::setPatternStroke(const PdfTilingPaint* paint) {
    checkNoColor();
    patternAlone(paint, false);
}

void PdfCharSeq::setPatternStroke(const PdfTilingPaint* paint, const ColorOneRaw* color) {
    checkNoColor();
    setPatternStroke(paint, color, tintOf(color));
}

void PdfCharSeq::setPatternStroke(const PdfTilingPaint* paint, const ColorOneRaw* color,
                                  double tint) {
    checkNoColor();
    patternWithColor(paint, color, tint, false);
}

// ---- Graphics state ----

void PdfCharSeq::saveState() {
    // A copy is pushed and the current state goes on being changed, so the matching restoreState
    // finds what held at the q.
    savedStates.push_back(std::make_unique<PdfGraphicsState>(*state));
    op("q");
}

void PdfCharSeq::restoreState() {
    // With nothing saved no Q is written either, because PDF requires each Q to have its q.
    if (savedStates.empty())
        return;
    // The popped copy becomes the current state, so this object and the reader step back together.
    state = std::move(savedStates.back());
    savedStates.pop_back();
    op("Q");
}

void PdfCharSeq::setLineWidth(double width) {
    number(width);
    op(" w");
}

// PDF knows 0 for butt, 1 for round and 2 for square caps. Any other value is ignored without an
// error and the current cap stays.
void PdfCharSeq::setLineCap(int32_t style) {
    if (style < 0 || style > 2)
        return;
    integer(style);
    op(" J");
}

// The joins are 0 for mitred, 1 for round and 2 for bevelled; other values are ignored as for the
// caps.
void PdfCharSeq::setLineJoin(int32_t style) {
    if (style < 0 || style > 2)
        return;
    integer(style);
    op(" j");
}

// Written as a negated comparison so that NaN is ignored too. A limit of 1 or less writes nothing.
void PdfCharSeq::setMiterLimit(double limit) {
    // An infinite limit would be written as 0, which no reader takes.
    if (!(limit > 1.0) || !std::isfinite(limit))
        return;
    number(limit);
    op(" M");
}

void PdfCharSeq::setFlatness(double flatness) {
    // The negated range also catches NaN, for which a plain test below 0 or above 100 would be
    // false.
    if (!(flatness >= 0.0 && flatness <= 100.0))
        return;
    number(flatness);
    op(" i");
}

// Accepts an empty array, which means a solid line, or finite lengths of which at least one is
// above 0. So 3 and 0 pass, while 0 and 0 are refused, and so are 3 and -1 because the bad length
// ends the scan. The scan finishes before the bracket is written, so a refusal leaves no broken
// operator.
void PdfCharSeq::dash(const double* lengths, size_t count, double phase) {
    bool drawn = count == 0;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(lengths[i]) || lengths[i] < 0.0) {
            drawn = false;
            break;
        }
        if (lengths[i] > 0.0)
            drawn = true;
    }
    if (!drawn)
        throw "PdfCharSeq::setLineDash ::: dash lengths should be finite, not negative and not "
              "all 0";
    content += '[';
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            content += ' ';
        number(lengths[i]);
    }
    content += "] ";
    number(phase);
    op(" d");
}

// An empty array turns dashing off, which gives a solid line.
void PdfCharSeq::setLineDash(double phase) {
    content += "[ ] ";
    number(phase);
    op(" d");
}

// A single length serves for dash and gap alike: 3 draws 3 units and skips 3.
void PdfCharSeq::setLineDash(double on, double phase) {
    dash(&on, 1, phase);
}

void PdfCharSeq::setLineDash(double on, double off, double phase) {
    const double lengths[] = {on, off};
    dash(lengths, 2, phase);
}

void PdfCharSeq::setLineDash(const std::vector<double>& lengths, double phase) {
    dash(lengths.data(), lengths.size(), phase);
}

// The reader multiplies this onto the matrix in force, so calls add up. The state object here does
// not record it; a saveState before and a restoreState after undo it.
void PdfCharSeq::concatCTM(double a, double b, double c, double d, double e, double f) {
    appendNumbers(content, {a, b, c, d, e, f});
    op(" cm");
}

// Takes the parameters over and hands them to the document, which gives back a name and a
// reference. The checks come first, so nothing is registered for a stream that cannot name it.
void PdfCharSeq::setGState(std::unique_ptr<PdfExtGState> params) {
    if (params == nullptr)
        throw "PdfCharSeq::setGState ::: no graphics state parameters";
    isValidEngine();
    PdfContentResources& res = resources();
    const PdfNamedReference registered = engine->getExtGState(std::move(params));
    const PdfIdentifier name = res.addExtGState(registered.name, registered.reference);
    content += name.getText();
    op(" gs");
}

// ---- Paths ----

void PdfCharSeq::moveTo(double x, double y) {
    appendNumbers(content, {x, y});
    op(" m");
}

void PdfCharSeq::lineTo(double x, double y) {
    appendNumbers(content, {x, y});
    op(" l");
}

void PdfCharSeq::curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    appendNumbers(content, {x1, y1, x2, y2, x3, y3});
    op(" c");
}

// The first control point is the current point, so this needs a point set before it.
void PdfCharSeq::curveToV(double x2, double y2, double x3, double y3) {
    appendNumbers(content, {x2, y2, x3, y3});
    op(" v");
}

// The second control point falls together with the end point, which is why just two points are
// given.
void PdfCharSeq::curveToY(double x1, double y1, double x3, double y3) {
    appendNumbers(content, {x1, y1, x3, y3});
    op(" y");
}

void PdfCharSeq::rectangle(double x, double y, double w, double h) {
    appendNumbers(content, {x, y, w, h});
    op(" re");
}

void PdfCharSeq::closePath() {
    op("h");
}

// Ends the path without painting it. After clip or eoClip this is the way to clip without drawing
// the outline.
void PdfCharSeq::newPath() {
    op("n");
}

void PdfCharSeq::stroke() {
    op("S");
}

// Draws the line back to the start of the subpath first, as closePath followed by stroke would.
void PdfCharSeq::closePathStroke() {
    op("s");
}

void PdfCharSeq::fill() {
    op("f");
}

// The star stands for the even-odd rule: an outline nested in another leaves a hole whichever way
// it runs, while the plain form goes by direction.
void PdfCharSeq::eoFill() {
    op("f*");
}

void PdfCharSeq::fillStroke() {
    op("B");
}

void PdfCharSeq::closePathFillStroke() {
    op("b");
}

void PdfCharSeq::eoFillStroke() {
    op("B*");
}

void PdfCharSeq::closePathEoFillStroke() {
    op("b*");
}

// Marks the current path as a clip but does not end it. The clip takes effect after the painting
// call or newPath that follows, so the order is path, clip, then one of those.
void PdfCharSeq::clip() {
    op("W");
}

void PdfCharSeq::eoClip() {
    op("W*");
}

// Four quarter curves, anticlockwise from the rightmost point for a positive radius. With centre
// (0, 0) and radius 10, k is 5.523, and the first curve leaves (10, 0) through (10, 5.523) and
// (5.523, 10) to reach (0, 10). The path is left unpainted.
void PdfCharSeq::circle(double x, double y, double r) {
    if (!allFinite({x, y, r}))
        throw "PdfCharSeq::circle ::: the centre and the radius should be finite numbers";
    const double k = r * circleKappa;
    moveTo(x + r, y);
    curveTo(x + r, y + k, x + k, y + r, x, y + r);
    curveTo(x - k, y + r, x - r, y + k, x - r, y);
    curveTo(x - r, y - k, x - k, y - r, x, y - r);
    curveTo(x + k, y - r, x + r, y - k, x + r, y);
}

// Negative sizes are turned round so that (x, y) is the lower left corner: x 100 with width -40
// becomes x 60 with width 40. The radius loses its sign, and the corners fit as long as it is at
// most half of each side.
void PdfCharSeq::roundRectangle(double x, double y, double w, double h, double r) {
    if (w < 0.0) {
        x += w;
        w = -w;
    }
    if (h < 0.0) {
        y += h;
        h = -h;
    }
    if (r < 0.0)
        r = -r;
    // With a radius of 10 the control points lie 4.477 from the box corner along each edge, so the
    // curve meets both edges smoothly.
    const double b = r * cornerKappa;
    moveTo(x + r, y);
    lineTo(x + w - r, y);
    curveTo(x + w - b, y, x + w, y + b, x + w, y + r);
    lineTo(x + w, y + h - r);
    curveTo(x + w, y + h - b, x + w - b, y + h, x + w - r, y + h);
    lineTo(x + r, y + h);
    curveTo(x + b, y + h, x, y + h - b, x, y + h - r);
    lineTo(x, y + r);
    curveTo(x, y + b, x + b, y, x + r, y);
}

// Splits the arc of the ellipse inside the box into equal pieces of at most 90 degrees, since one
// cubic curve follows a longer arc poorly. Each piece holds start, two control points and end as x
// and y pairs. Angles are in degrees from the right-hand side, and a positive extent runs
// anticlockwise.
std::vector<PdfCharSeq::ArcPiece> PdfCharSeq::bezierArc(double x1, double y1, double x2, double y2,
                                                        double start, double extent) {
    if (!allFinite({x1, y1, x2, y2, start, extent}))
        throw "PdfCharSeq::bezierArc ::: the box, the start and the extent should be finite "
              "numbers";
    // This bounds the size of the result, as each turn takes four pieces.
    if (std::fabs(extent) > 360.0 * maxArcTurns)
        throw "PdfCharSeq::bezierArc ::: the extent should be at most 1000 turns";
    std::vector<ArcPiece> pieces;
    if (extent == 0.0)
        return pieces;
    if (x1 > x2)
        std::swap(x1, x2);
    // Afterwards y1 is the top, so ry is 0 or negative and subtracting ry times the sine goes
    // upwards. For a box from 0 to 100, ry is -50 and 90 degrees lands at 50 + 50 = 100.
    if (y2 > y1)
        std::swap(y1, y2);
    size_t count = 1;
    double piece = extent;
    if (std::fabs(extent) > 90.0) {
        // Rounded up so that no piece passes 90 degrees: an extent of 100 gives two pieces of 50,
        // and -100 gives two of -50, the sign staying with the piece.
        count = static_cast<size_t>(std::ceil(std::fabs(extent) / 90.0));
        piece = extent / static_cast<double>(count);
    }
    const double cx = (x1 + x2) / 2.0;
    const double cy = (y1 + y2) / 2.0;
    const double rx = (x2 - x1) / 2.0;
    const double ry = (y2 - y1) / 2.0;
    const double half = piece * pi / 360.0;
    // The length of the control arms relative to the radius. For a piece of 90 degrees, half is 45
    // and the result is about 0.5523, the circle's factor. An extent of 0 has returned above; here
    // it would divide 0 by 0.
    const double kappa = std::fabs(4.0 / 3.0 * (1.0 - std::cos(half)) / std::sin(half));
    // With a negative piece the control points lie on the other side of each radius.
    const double k = piece > 0.0 ? kappa : -kappa;
    pieces.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Both angles are worked out from the index instead of summed up, so rounding does not
        // pile up and a piece starts where the one before it ended.
        const double theta0 = (start + static_cast<double>(i) * piece) * pi / 180.0;
        const double theta1 = (start + static_cast<double>(i + 1) * piece) * pi / 180.0;
        const double cos0 = std::cos(theta0), sin0 = std::sin(theta0);
        const double cos1 = std::cos(theta1), sin1 = std::sin(theta1);
        // The first control point goes forward along the tangent at the start, the second goes
        // back along the tangent at the end.
        pieces.push_back({cx + rx * cos0, cy - ry * sin0, cx + rx * (cos0 - k * sin0),
                          cy - ry * (sin0 + k * cos0), cx + rx * (cos1 + k * sin1),
                          cy - ry * (sin1 - k * cos1), cx + rx * cos1, cy - ry * sin1});
    }
    return pieces;
}

// One moveTo is enough, because each piece begins at the end of the one before. An extent of 0
// adds nothing, not even the starting point.
void PdfCharSeq::arc(double x1, double y1, double x2, double y2, double start, double extent) {
    const std::vector<ArcPiece> pieces = bezierArc(x1, y1, x2, y2, start, extent);
    if (pieces.empty())
        return;
    moveTo(pieces[0][0], pieces[0][1]);
    for (const ArcPiece& p : pieces)
        curveTo(p[2], p[3], p[4], p[5], p[6], p[7]);
}

// A full turn gives four quarter pieces and comes back to the right-hand side. No closing operator
// is written.
void PdfCharSeq::ellipse(double x1, double y1, double x2, double y2) {
    arc(x1, y1, x2, y2, 0.0, 360.0);
}

// ---- Bordered boxes ----

bool PdfCharSeq::compareColors(const ColorOneRaw* a, const ColorOneRaw* b) {
    // Two missing colours are equal, since both are drawn in black. A missing colour and a black
    // object count as different.
    if (a == nullptr || b == nullptr)
        return a == b;
    // Colours of different kinds are unequal even if they look alike, such as gray black and RGB
    // black, because they are written with different operators.
    const int32_t kind = colorKindOf(*a);
    if (kind != colorKindOf(*b))
        return false;
    switch (kind) {
    case colorKindGray:
        return static_cast<const GrayColor*>(a)->getGray() ==
               static_cast<const GrayColor*>(b)->getGray();
    case colorKindCmyk:
        return static_cast<const CMYKColor*>(a)->equals(static_cast<const CMYKColor*>(b));
    case colorKindSpot: {
        const auto* sa = static_cast<const SpotColor*>(a);
        const auto* sb = static_cast<const SpotColor*>(b);
        // The same spot object is needed, not just an equal one, together with an exactly equal
        // tint.
        return sa->getSpot() == sb->getSpot() && sa->getTint() == sb->getTint();
    }
    case colorKindTilingPattern:
    case colorKindShadingPattern:
        // Nothing to compare but the colour itself.
        return a == b;
    default:
        // The whole word is compared, so two colours that differ in alpha alone are unequal.
        return a->getValue() == b->getValue();
    }
}

// The background goes first so that the borders lie over it. Colours set here are afterwards put
// back to black, not to what the caller had; a caller who needs them back has to save the state
// around the call.
void PdfCharSeq::rectangle(const BorderRect& box) {
    const double l = box.getLeft(), b = box.getBottom(), r = box.getRight(), t = box.getTop();
    if (box.getBackgroundColor() != nullptr) {
        setColorFill(box.getBackgroundColor());
        rectangle(l, b, r - l, t - b);
        fill();
        resetRGBColorFill();
    }
    if (!box.hasBorders())
        return;
    if (box.isUseVariableBorders()) {
        variableRectangle(box);
        return;
    }
    // An undefined width leaves the line width that is in force. The lines here run along the
    // edges of the box, so half of the width falls outside it.
    if (box.getBorderWidth() != BorderRect::undefinedWidth)
        setLineWidth(box.getBorderWidth());
    const ColorOneRaw* color = box.getBorderColor();
    if (color != nullptr)
        setColorStroke(color);
    // All four bits make one closed rectangle with joined corners. Any other mask draws its sides
    // as separate lines: 5, top and left, gives two. The undefined mask does not get this far,
    // because hasBorders refuses it.
    if (box.hasBorder(BorderRect::BOX)) {
        rectangle(l, b, r - l, t - b);
    } else {
        if (box.hasBorder(BorderRect::RIGHT)) {
            moveTo(r, b);
            lineTo(r, t);
        }
        if (box.hasBorder(BorderRect::LEFT)) {
            moveTo(l, b);
            lineTo(l, t);
        }
        if (box.hasBorder(BorderRect::BOTTOM)) {
            moveTo(l, b);
            lineTo(r, b);
        }
        if (box.hasBorder(BorderRect::TOP)) {
            moveTo(l, t);
            lineTo(r, t);
        }
    }
    // The sides have gathered as subpaths of one path, so a single operator paints them all.
    stroke();
    if (color != nullptr)
        resetRGBColorStroke();
}

void PdfCharSeq::variableRectangle(const BorderRect& box) {
    // Every side drawn sets a colour: an uncoloured pattern cell refuses it before anything is
    // written.
    if (box.getBorderWidthTop() > 0.0 || box.getBorderWidthBottom() > 0.0 ||
        box.getBorderWidthRight() > 0.0 || box.getBorderWidthLeft() > 0.0)
        checkNoColor();
    // Line width, caps, joins and colours set for the sides are all undone by the matching
    // restore, so nothing has to be reset by hand.
    saveState();
    // A colour that fails (a spot colour without a document) closes what was saved.
    try {
        variableSides(box);
    } catch (...) {
        restoreState();
        throw;
    }
    restoreState();
}

// Draws top, bottom, right, then left, each moved inwards by half its width so that the border
// stays inside the box: a top edge at 100 with width 4 is drawn at 98 and covers 96 to 100. The
// horizontal sides span the full box, and the vertical ones are fitted to them afterwards.
void PdfCharSeq::variableSides(const BorderRect& box) {
    const double l = box.getLeft(), b = box.getBottom(), r = box.getRight(), t = box.getTop();
    const double wt = box.getBorderWidthTop(), wb = box.getBorderWidthBottom();
    const double wr = box.getBorderWidthRight(), wl = box.getBorderWidthLeft();
    const ColorOneRaw* ct = box.getBorderColorTop();
    const ColorOneRaw* cb = box.getBorderColorBottom();
    const ColorOneRaw* cr = box.getBorderColorRight();
    const ColorOneRaw* cl = box.getBorderColorLeft();
    // Butt caps stop exactly at the end points. Longer caps would stick out of the box or run over
    // a corner of another colour.
    setLineCap(0);
    setLineJoin(0);
    // What this drawing has set, so that a side like the one before sets nothing again.
    double width = 0.0;
    // Tells an unset colour from a null one: without it a first side of null colour would equal
    // the initial null, and black would not be set.
    bool strokeSet = false;
    const ColorOneRaw* strokeColor = nullptr;
    bool fillSet = false;
    const ColorOneRaw* fillColor = nullptr;
    // Writes width and colour only where they differ from the last side. If top and bottom are 2
    // wide and red and the right side is 3 wide and red, the bottom writes neither and the right
    // side just its width. Drawn sides are wider than 0, so the first one drawn sets its width in
    // any case.
    auto useStroke = [&](double w, const ColorOneRaw* color, bool always) {
        if (always || w != width)
            setLineWidth(w);
        width = w;
        if (always || !strokeSet || !compareColors(strokeColor, color)) {
            if (color != nullptr)
                setColorStroke(color);
            else
                resetRGBColorStroke();
        }
        strokeSet = true;
        strokeColor = color;
    };
    // Does for the mitre triangles what useStroke does for the lines; PDF keeps the fill and
    // stroke colours apart, so each needs its own record.
    auto useFill = [&](const ColorOneRaw* color, bool always) {
        if (always || !fillSet || !compareColors(fillColor, color)) {
            if (color != nullptr)
                setColorFill(color);
            else
                resetRGBColorFill();
        }
        fillSet = true;
        fillColor = color;
    };
    auto segment = [&](double x0, double y0, double x1, double y1) {
        moveTo(x0, y0);
        lineTo(x1, y1);
        stroke();
    };
    // The third edge needs no line, because filling closes an open path by itself.
    auto triangle = [&](double x0, double y0, double x1, double y1, double x2, double y2) {
        moveTo(x0, y0);
        lineTo(x1, y1);
        lineTo(x2, y2);
        fill();
    };
    if (wt > 0.0) {
        useStroke(wt, ct, true);
        segment(l, t - wt / 2.0, r, t - wt / 2.0);
    }
    if (wb > 0.0) {
        useStroke(wb, cb, false);
        segment(r, b + wb / 2.0, l, b + wb / 2.0);
    }
    // A vertical side runs into the corner of a horizontal side of its colour; where the
    // colours differ it stops at that side and a triangle of its colour mitres the corner. A
    // side of no width has no corner: its triangle would have no height, and readers draw such
    // a fill as a line of pixels.
    if (wr > 0.0) {
        useStroke(wr, cr, false);
        // True where the neighbour has this side's colour. If the neighbour has no width, both
        // choices of end point below are the same, as t - 0 is t.
        const bool bt = compareColors(ct, cr), bb = compareColors(cb, cr);
        segment(r - wr / 2.0, bt ? t : t - wt, r - wr / 2.0, bb ? b : b + wb);
        const bool mitreTop = !bt && wt > 0.0, mitreBottom = !bb && wb > 0.0;
        if (mitreTop || mitreBottom) {
            // Triangles lie over the ends of the horizontal sides already drawn. With the corner
            // at (100, 100), top width 4 and right width 6, the points are (100, 100), (100, 96)
            // and (94, 96), so the two colours meet on the line from the outer to the inner
            // corner.
            useFill(cr, true);
            if (mitreTop)
                triangle(r, t, r, t - wt, r - wr, t - wt);
            if (mitreBottom)
                triangle(r, b, r, b + wb, r - wr, b + wb);
        }
    }
    if (wl > 0.0) {
        useStroke(wl, cl, false);
        const bool bt = compareColors(ct, cl), bb = compareColors(cb, cl);
        segment(l + wl / 2.0, bt ? t : t - wt, l + wl / 2.0, bb ? b : b + wb);
        const bool mitreTop = !bt && wt > 0.0, mitreBottom = !bb && wb > 0.0;
        if (mitreTop || mitreBottom) {
            // Not forced, so a left side of the same colour as the right one writes no colour
            // again if the right side was mitred.
            useFill(cl, false);
            if (mitreTop)
                triangle(l, t, l, t - wt, l + wl, t - wt);
            if (mitreBottom)
                triangle(l, b, l, b + wb, l + wl, b + wb);
        }
    }
}

// ---- Forms and tiling patterns ----

std::unique_ptr<PdfTemplate> PdfCharSeq::createTemplate(double width, double height, int32_t flag) {
    isValidEngine();
    return PdfTemplate::createTemplate(engine, width, height, flag);
}

// A pattern cell is a template by class, so its kind has to be asked. A null form passes here, and
// addTemplate refuses it by itself.
void PdfCharSeq::checkNoPattern(const PdfTemplate* form) {
    if (form != nullptr && form->getKind() == PdfTemplate::kindPattern)
        throw "PdfCharSeq::checkNoPattern ::: template should be specified";
}

// Places the form through the matrix a to f. All the refusals come before the document is asked
// for a name, so a failed check leaves nothing named. The reference is tested for null because it
// is dereferenced at the end.
void PdfCharSeq::addTemplate(const PdfTemplate* form, double a, double b, double c, double d,
                             double e, double f) {
    isValidEngine();
    if (form == nullptr)
        throw "PdfCharSeq::addTemplate ::: no template";
    checkNoPattern(form);
    if (form->getReference() == nullptr)
        throw "PdfCharSeq::addTemplate ::: the template has no document";
    if (form->getEngine() != engine)
        throw "PdfCharSeq::addTemplate ::: the template belongs to another document";
    if (isOwnObject(*this, *form))
        throw "PdfCharSeq::addTemplate ::: a template cannot be placed in itself";
    // The stream to name it in, before the document names it.
    resources();
    addXObject(*form->getReference(), engine->getTemplateName(*form), a, b, c, d, e, f);
}

// The matrix is the identity with a shift, so the form keeps its size and its origin lands on (x,
// y).
void PdfCharSeq::addTemplate(const PdfTemplate* form, double x, double y) {
    addTemplate(form, 1.0, 0.0, 0.0, 1.0, x, y);
}

std::unique_ptr<PdfPatPaint> PdfCharSeq::newPattern(double width, double height, double xStep,
                                                    double yStep, bool uncolored,
                                                    const ColorOneRaw* defaultColor) {
    isValidEngine();
    // Narrowed before the test because the cell is given its steps in single precision: 1e-50 is
    // above 0 as a double but becomes 0 as a float.
    const float xs = static_cast<float>(xStep), ys = static_cast<float>(yStep);
    // A step that is 0 in single precision, or no number, would repeat nothing.
    if (!(xs != 0.0f && std::isfinite(xs)) || !(ys != 0.0f && std::isfinite(ys)))
        throw "PdfCharSeq::createPattern ::: xstep or ystep should be non zero";
    // The default colour is used for uncoloured cells alone; for a coloured one the argument is
    // dropped.
    std::unique_ptr<PdfPatPaint> paint = uncolored
                                             ? std::make_unique<PdfPatPaint>(engine, defaultColor)
                                             : std::make_unique<PdfPatPaint>(engine);
    paint->setWidth(static_cast<float>(width));
    paint->setHeight(static_cast<float>(height));
    paint->setXStep(xs);
    paint->setYStep(ys);
    engine->getPatternName(*paint);
    return paint;
}

std::unique_ptr<PdfPatPaint> PdfCharSeq::createPattern(double width, double height, double xStep,
                                                       double yStep) {
    return newPattern(width, height, xStep, yStep, false, nullptr);
}

// Steps equal to the size set the cells edge to edge, without gaps or overlap.
std::unique_ptr<PdfPatPaint> PdfCharSeq::createPattern(double width, double height) {
    return newPattern(width, height, width, height, false, nullptr);
}

std::unique_ptr<PdfPatPaint> PdfCharSeq::createPattern(double width, double height, double xStep,
                                                       double yStep,
                                                       const ColorOneRaw* defaultColor) {
    return newPattern(width, height, xStep, yStep, true, defaultColor);
}

std::unique_ptr<PdfPatPaint> PdfCharSeq::createPattern(double width, double height,
                                                       const ColorOneRaw* defaultColor) {
    return newPattern(width, height, width, height, true, defaultColor);
}

// ---- Shadings ----

void PdfCharSeq::addShadingColorSpace(const PdfColorSpaceDetails* details) {
    // Spot spaces are the ones that have to be found by name in the resources. For any other
    // space, or none, nothing is filed.
    if (details == nullptr || details->getSpot() == nullptr)
        return;
    resources().addColorSpace(details->getName(), details->getReference().clone());
}

// Paints the shading over the whole current clip area, without a path, so a caller normally clips
// first.
void PdfCharSeq::paintShading(PdfShading* shading) {
    if (shading == nullptr)
        throw "PdfCharSeq::paintShading ::: no shading";
    isValidEngine();
    PdfContentResources& res = resources();
    // Has to come before the name is read, as the name is dereferenced right after the
    // registration.
    engine->registerShading(*shading);
    const PdfIdentifier name = res.addShading(*shading->getName(), shading->getReference().clone());
    addShadingColorSpace(shading->getColorSpaceDetails());
    content += name.getText();
    op(" sh");
}

void PdfCharSeq::paintShading(PdfShadingPattern* pattern) {
    if (pattern == nullptr)
        throw "PdfCharSeq::paintShading ::: no shading";
    paintShading(pattern->getShading());
}

// Sets the pattern as the current colour and paints nothing itself; a later fill or stroke shows
// it. As with a plain shading, registration comes before the name is read, and a spot colour space
// is filed along with it.
void PdfCharSeq::shadingPattern(PdfShadingPattern* pattern, bool fill) {
    if (pattern == nullptr)
        throw fill ? "PdfCharSeq::setShadingFill ::: no shading pattern"
                   : "PdfCharSeq::setShadingStroke ::: no shading pattern";
    isValidEngine();
    PdfContentResources& res = resources();
    engine->registerShadingPattern(*pattern);
    const PdfIdentifier name = res.addPattern(*pattern->getName(), pattern->getReference());
    addShadingColorSpace(pattern->getColorSpaceDetails());
    content += fill ? "/Pattern cs " : "/Pattern CS ";
    content += name.getText();
    op(fill ? " scn" : " SCN");
}

void PdfCharSeq::setShadingFill(PdfShadingPattern* pattern) {
    checkNoColor();
    shadingPattern(pattern, true);
}

void PdfCharSeq::setShadingStroke(PdfShadingPattern* pattern) {
    checkNoColor();
    shadingPattern(pattern, false);
}
