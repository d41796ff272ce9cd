// The text operations of the content builder: text objects and the text state, fonts, showing
// text (plain, kerned, aligned and rotated, glyph runs), measuring it, and the placing of
// XObjects. Text becomes the font's codes through the document's record of the font, which
// also notes what was used for the subset.
#include "pdf/graphics/PdfCharSeq.h"

#include "pdf/graphics/PdfContentResources.h"
#include "pdf/graphics/PdfGraphicsDocument.h"
#include "pdf/graphics/PdfGraphicsFont.h"
#include "pdf/graphics/TextChunkList.h"
#include "pdf/objects/PdfRef.h"
#include "pdf/objects/PdfStr.h"
#include "util/NumberText.h"

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;

} // namespace

// ---- Text objects and text state ----

void PdfCharSeq::beginText() {
    // BT resets the text matrix and the line matrix to the identity, so the tracked line start
    // returns to the origin; moveText and newlineText then add to it.
    state->setLineStart(0.0, 0.0);
    op("BT");
}

void PdfCharSeq::endText() {
    op("ET");
}

void PdfCharSeq::setFontAndSize(PdfGraphicsFont& font, double size) {
    // Both throws in this method come before the text state and the content are changed, so a
    // rejected font or size leaves the previous font in force.
    isValidEngine();
    // Written as 0, a size that is no number would be the size 0 that the rule below avoids.
    if (!std::isfinite(size))
        throw "PdfCharSeq::setFontAndSize ::: the font size should be a finite number";
    // Values strictly between -0.0001 and 0.0001 are raised to +0.0001, whatever their sign:
    // -0.00005 becomes 0.0001, while -12 passes unchanged.
    const float single = static_cast<float>(size);
    // A font of size 0 would make every later width 0 and every text matrix singular.
    if (single > -0.0001f && single < 0.0001f)
        size = static_cast<double>(0.0001f);
    PdfGraphicsFontRecord* record = engine->getFontInfo(font);
    if (record == nullptr)
        throw "PdfCharSeq::setFontAndSize ::: the font cannot be used in a document";
    // The name written is the one the resources return, not the record's own, since the content
    // must refer to the font by its entry in these resources.
    const PdfIdentifier local = resources().addFont(*record->getName(), *record->getRef());
    // The state gets the adjusted size, the same one that is written, so that measuring agrees
    // with what is shown.
    state->setFontSize(size);
    state->setFontEntry(record);
    content += local.getText();
    content += ' ';
    number(size);
    op(" Tf");
}

void PdfCharSeq::setCharacterSpacing(double spacing) {
    state->setCharacterSpacing(spacing);
    number(spacing);
    op(" Tc");
}

void PdfCharSeq::setWordSpacing(double spacing) {
    state->setWordSpacing(spacing);
    number(spacing);
    op(" Tw");
}

void PdfCharSeq::setHorizontalScaling(double percent) {
    // A percentage, with 100 as normal width; getEffectiveStringWidth divides by 100 when it
    // applies it.
    state->setHorizontalScaling(percent);
    number(percent);
    op(" Tz");
}

void PdfCharSeq::setLeading(double leading) {
    state->setLeading(leading);
    number(leading);
    op(" TL");
}

void PdfCharSeq::setTextRenderingMode(int32_t mode) {
    integer(mode);
    op(" Tr");
}

void PdfCharSeq::setTextRise(double rise) {
    number(rise);
    op(" Ts");
}

void PdfCharSeq::setTextMatrix(double a, double b, double c, double d, double e, double f) {
    // The translation part of the matrix is where the new line starts.
    state->setLineStart(e, f);
    for (double v : {a, b, c, d, e}) {
        number(v);
        content += ' ';
    }
    number(f);
    op(" Tm");
}

void PdfCharSeq::setTextMatrix(double x, double y) {
    setTextMatrix(1.0, 0.0, 0.0, 1.0, x, y);
}

void PdfCharSeq::moveText(double tx, double ty) {
    // Td counts from the start of the current line, not from the end of the text just shown. From
    // (72, 700), a move by (0, -14) gives (72, 686).
    state->setLineStart(state->getXTLM() + tx, state->getYTLM() + ty);
    number(tx);
    content += ' ';
    number(ty);
    op(" Td");
}

void PdfCharSeq::moveTextWithLeading(double tx, double ty) {
    state->setLineStart(state->getXTLM() + tx, state->getYTLM() + ty);
    // TD also sets the leading, to the negated vertical move: ty = -14 gives a leading of 14, and
    // a following T* goes down another 14.
    state->setLeading(-ty);
    number(tx);
    content += ' ';
    number(ty);
    op(" TD");
}

void PdfCharSeq::newlineText() {
    // T* has no operand because the viewer already knows the leading from TL or TD; the state
    // repeats the same step down.
    state->setLineStart(state->getXTLM(), state->getYTLM() - state->getLeading());
    op("T*");
}

// ---- Showing text ----

PdfGraphicsFontRecord& PdfCharSeq::fontEntry(const char* failure) const {
    PdfGraphicsFontRecord* entry = state->getFontEntry();
    // The failure text is thrown as a bare pointer, so callers must pass a string that outlives
    // the throw, such as a literal.
    if (entry == nullptr)
        throw failure;
    return *entry;
}

// Uses the font entry unchecked: callers must have gone through fontEntry first, which throws when
// no font is set.
void PdfCharSeq::appendLiteral(const std::u16string& text) {
    std::vector<unsigned char> bytes;
    state->getFontEntry()->charsToBytes(text, bytes);
    escapeString(bytes, content);
}

// Writes the string operand alone, with no operator, so the caller has to add the one that shows
// it.
void PdfCharSeq::showText2(const std::u16string& text) {
    fontEntry("PdfCharSeq::showText2 ::: Font(with size) should be set apriori");
    appendLiteral(text);
}

void PdfCharSeq::showPlainText(const std::u16string& text) {
    fontEntry("PdfCharSeq::showPlainText ::: Font(with size) should be set apriori");
    appendLiteral(text);
    op("Tj");
}

void PdfCharSeq::appendChunks(const TextChunkList& list, bool glyphs) {
    const std::vector<std::u16string>& chunks = list.getChunks();
    // An empty list writes nothing at all, not even an empty array with its TJ.
    if (chunks.empty())
        return;
    const std::map<int32_t, double>& adjustments = list.getAdjustments();
    content += '[';
    PdfGraphicsFontRecord* entry = state->getFontEntry();
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < chunks.size(); ++i) {
        // The buffer is shared by the rounds and emptied first, so no chunk can carry codes of the
        // one before.
        bytes.clear();
        if (glyphs)
            entry->glyphsToBytes(chunks[i], bytes);
        else
            entry->charsToBytes(chunks[i], bytes);
        escapeString(bytes, content);
        // An adjustment is keyed by the index of the chunk it follows. Chunks A and V with 80 at
        // index 0 are written as A, 80, V; TJ subtracts thousandths of the font size, so V moves
        // left by 0.08 of it.
        auto adjustment = adjustments.find(static_cast<int32_t>(i));
        if (adjustment != adjustments.end()) {
            content += ' ';
            number(adjustment->second);
        }
    }
    op("]TJ");
}

void PdfCharSeq::showText(const TextChunkList& chunks) {
    fontEntry("PdfCharSeq::showText ::: Font(with size) should be set apriori");
    appendChunks(chunks, false);
}

void PdfCharSeq::showTextKerned(const std::u16string& text) {
    PdfGraphicsFont& font =
        *fontEntry("PdfCharSeq::showTextKerned ::: Font(with size) should be set apriori")
             .getFont();
    // The temporary list lives until the end of the full expression, so the reference passed to
    // appendChunks stays valid throughout the call.
    if (font.hasKerning())
        appendChunks(*getKernArray(text, font), false);
    else
        showPlainText(text);
}

void PdfCharSeq::newlineShowText(const std::u16string& text) {
    fontEntry("PdfCharSeq::newlineShowText ::: Font(with size) should be set apriori");
    // The ' operator moves to the next line before it shows the string, so the line start drops by
    // the leading just as in newlineText.
    state->setLineStart(state->getXTLM(), state->getYTLM() - state->getLeading());
    appendLiteral(text);
    op("'");
}

void PdfCharSeq::newlineShowText(double wordSpacing, double charSpacing,
                                 const std::u16string& text) {
    fontEntry("PdfCharSeq::newlineShowText ::: Font(with size) should be set apriori");
    state->setLineStart(state->getXTLM(), state->getYTLM() - state->getLeading());
    number(wordSpacing);
    content += ' ';
    number(charSpacing);
    appendLiteral(text);
    op("\"");
    // The " operator leaves both spacings in force after the string, so they are recorded for
    // later measuring as if Tw and Tc had been written.
    state->setWordSpacing(wordSpacing);
    state->setCharacterSpacing(charSpacing);
}

void PdfCharSeq::showTextAligned(int32_t alignment, const std::u16string& text, double x, double y,
                                 double rotation) {
    showAligned(alignment, text, x, y, rotation, false);
}

void PdfCharSeq::showTextAlignedKerned(int32_t alignment, const std::u16string& text, double x,
                                       double y, double rotation) {
    showAligned(alignment, text, x, y, rotation, true);
}

// The point (x, y) is the anchor, and the text start is moved back from it by half the width for
// centre or the full width for right; other alignment values start at the anchor. With width 100
// and x = 300, centred text starts at 250 and right-aligned text at 200.
void PdfCharSeq::showAligned(int32_t alignment, const std::u16string& text, double x, double y,
                             double rotation, bool kerned) {
    fontEntry("PdfCharSeq::showTextAligned ::: Font(with size) should be set apriori");
    // Without rotation the line start stays at the start of the text on return; the rotated path
    // below ends at the origin instead.
    if (rotation == 0.0) {
        if (alignment == alignCenter)
            x -= getEffectiveStringWidth(text, kerned) / 2.0;
        else if (alignment == alignRight)
            x -= getEffectiveStringWidth(text, kerned);
        setTextMatrix(x, y);
        kerned ? showTextKerned(text) : showPlainText(text);
        return;
    }
    const double angle = rotation * pi / 180.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    if (alignment == alignCenter || alignment == alignRight) {
        double w = getEffectiveStringWidth(text, kerned);
        if (alignment == alignCenter)
            w /= 2.0;
        // The step back follows the rotated baseline, whose direction is (c, s). At 90 degrees a
        // right-aligned width of 100 lowers y by 100 and leaves x practically unchanged.
        x -= w * c;
        y -= w * s;
    }
    setTextMatrix(c, s, -s, c, x, y);
    kerned ? showTextKerned(text) : showPlainText(text);
    // Clears the rotation, which would otherwise apply to text shown later in the same text
    // object.
    setTextMatrix(0.0, 0.0);
}

// The counterpart of showText2 for glyph runs: the units go through glyphsToBytes instead of
// charsToBytes, and again no operator is written.
void PdfCharSeq::showGlyphs2(const std::u16string& glyphs) {
    PdfGraphicsFontRecord& entry =
        fontEntry("PdfCharSeq::showGlyphs2 ::: Font(with size) should be set apriori");
    std::vector<unsigned char> bytes;
    entry.glyphsToBytes(glyphs, bytes);
    escapeString(bytes, content);
}

void PdfCharSeq::showGlyphs(const TextChunkList& glyphs) {
    fontEntry("PdfCharSeq::showGlyphs ::: Font(with size) should be set apriori");
    appendChunks(glyphs, true);
}

// ---- Measuring ----

double PdfCharSeq::getEffectiveStringWidth(const std::u16string& text, bool kerned) {
    PdfGraphicsFontRecord& entry =
        fontEntry("PdfCharSeq::getEffectiveStringWidth ::: Font(with size) should be set apriori");
    PdfGraphicsFont& font = *entry.getFont();
    const float size = static_cast<float>(state->getFontSize());
    double w = kerned ? static_cast<double>(font.getWidthPointKerned(text, size))
                      : static_cast<double>(static_cast<float>(font.getWidthPoint(text, size)));
    const double charSpacing = state->getCharacterSpacing();
    // Spacing counts between characters only, as the gap after the last one is not part of the
    // visible width. The size test also keeps size() - 1 from wrapping around for empty text.
    if (charSpacing != 0.0 && text.size() > 1)
        w += static_cast<double>(text.size() - 1) * charSpacing;
    const double wordSpacing = state->getWordSpacing();
    const int32_t kind = font.getFontType();
    // Tw applies to the single-byte code 32 only: a Unicode font's two-byte codes get none.
    if (wordSpacing != 0.0 && (kind == 0 || kind == 1 || kind == 5)) {
        // The last character is skipped for the same reason: "a b " gets the word spacing once.
        // Writing i + 1 on the left keeps empty text from underflowing.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == u' ')
                w += wordSpacing;
    }
    const double scaling = state->getHorizontalScaling();
    // Scaling comes last because it stretches the spacings as well as the glyphs. Five characters
    // of total width 40 with a character spacing of 1 measure 44, and 22 at 50 percent.
    if (scaling != 100.0)
        w = w * scaling / 100.0;
    return w;
}

// Cuts the text wherever a neighbouring pair has kerning and puts the adjustment between the
// pieces. If both pairs of "AVA" kern by -80, the result is A, 80, V, 80, A.
std::unique_ptr<TextChunkList> PdfCharSeq::getKernArray(const std::u16string& text,
                                                        PdfGraphicsFont& font) {
    auto list = std::make_unique<TextChunkList>();
    std::u16string current;
    if (!text.empty())
        current += text[0];
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char16_t next = text[i + 1];
        const int32_t kerning = font.getKerning(text[i], next);
        if (kerning == 0) {
            current += next;
        } else {
            // The finished chunk goes in before its adjustment, which is passed without an index,
            // so the order of calls ties the two together. The sign flips because TJ subtracts its
            // numbers.
            list->addChunk(current);
            current.assign(1, next);
            list->addAdjustment(-static_cast<double>(kerning));
        }
    }
    list->addChunk(current);
    return list;
}

void PdfCharSeq::escapeString(const std::vector<unsigned char>& bytes, std::string& out) {
    // Built from a range rather than a C string, so zero bytes in two-byte codes survive. Both
    // overloads append to out and keep what it already holds.
    out += PdfStr::escapeLiteral(std::string(bytes.begin(), bytes.end()));
}

void PdfCharSeq::escapeString(const std::vector<unsigned char>& bytes,
                              std::vector<unsigned char>& out) {
    const std::string text = PdfStr::escapeLiteral(std::string(bytes.begin(), bytes.end()));
    out.insert(out.end(), text.begin(), text.end());
}

// ---- XObjects ----

void PdfCharSeq::addXObject(const PdfRef& ref, const PdfIdentifier& name, double a, double b,
                            double c, double d, double e, double f) {
    isValidEngine();
    const PdfIdentifier local = resources().addXObject(name, ref);
    // The q and Q pair confines the cm matrix to this object; without it the matrix would carry
    // over into everything drawn afterwards.
    content += "q ";
    for (double v : {a, b, c, d, e, f}) {
        number(v);
        content += ' ';
    }
    content += "cm ";
    content += local.getText();
    op(" Do Q");
}
