// The content-stream builder: the operator text of one PDF content stream (a page, a form, a
// tiling pattern's cell), with its stack of saved graphics states. Each operation appends its
// operands, each but the last followed by a blank, then the operator, then the separator
// ("\r\n" on a document, "\n" without one). Real numbers are written with 20 decimals, trailing
// zeros cut and the point kept (1 is "1."), whatever the process locale.
//
// Every resource an operation uses is named twice: by the document's registries, which give it
// one name and object per document, and by the stream's resource registry, which files it
// under a name unique in the stream; the text uses the stream's name. The builder owns its
// states; it shares the stream's resource registry and owns nothing else it is given.
//
// Every colour operation first asks checkNoColor, which an uncoloured tiling pattern's cell
// overrides to refuse it, whichever operation is called and through whichever type. The text
// operations and the placing of XObjects are in PdfCharSeq_text.cpp.
#pragma once

#include "pdf/graphics/PdfGraphicsState.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BorderRect;
class ColorOneRaw;
class PdfColorSpot;
class PdfContentResources;
class PdfElem;
class PdfExtGState;
class PdfGraphicsDocument;
class PdfGraphicsFont;
class PdfGraphicsFontRecord;
class PdfIdentifier;
class PdfPatPaint;
class PdfRef;
class PdfShading;
class PdfShadingPattern;
class PdfTemplate;
class PdfTilingPaint;
class TextChunkList;

class PdfCharSeq {
public:
    // A piece of an elliptic arc: the start point, two control points and the end point.
    using ArcPiece = std::array<double, 8>;

    // On a document: its page being built names the resources. Without one (null) the
    // operations that name resources throw.
    explicit PdfCharSeq(PdfGraphicsDocument* engine);
    PdfCharSeq(const PdfCharSeq&) = delete;
    PdfCharSeq& operator=(const PdfCharSeq&) = delete;

    // ---- Colours (virtual) ----

    // Nothing here: a page or a form may set colours. An uncoloured pattern cell throws.
    virtual void checkNoColor() const;

    virtual void setGrayFill(double gray);   // gray g
    virtual void resetGrayFill();            // 0 g
    virtual void setGrayStroke(double gray); // gray G
    virtual void resetGrayStroke();          // 0 G
    // Components clamped to 0..1.
    virtual void setRGBColorFillF(double red, double green, double blue);   // r g b rg
    virtual void resetRGBColorFill();                                       // 0 g
    virtual void setRGBColorStrokeF(double red, double green, double blue); // r g b RG
    virtual void resetRGBColorStroke();                                     // 0 G
    virtual void setCMYKColorFillF(double cyan, double magenta, double yellow, double black);
    virtual void resetCMYKColorFill(); // 0 0 0 1 k
    virtual void setCMYKColorStrokeF(double cyan, double magenta, double yellow, double black);
    virtual void resetCMYKColorStroke(); // 0 0 0 1 K
    // Integers: the low byte of each, divided by 255.
    virtual void setCMYKColorStroke(int32_t cyan, int32_t magenta, int32_t yellow, int32_t black);
    virtual void setRGBColorFill(int32_t red, int32_t green, int32_t blue);
    virtual void setRGBColorStroke(int32_t red, int32_t green, int32_t blue);
    // A tint of a spot colour space: name CS tint SCN.
    virtual void setColorStroke(const PdfColorSpot* spot, double tint);
    // By the colour's kind: gray, CMYK, a spot colour's tint, RGB from its bytes; nothing for
    // the pattern kinds.
    virtual void setColorStroke(const ColorOneRaw* color);
    virtual void setColorFill(const PdfColorSpot* spot, double tint); // name cs tint scn
    virtual void setColorFill(const ColorOneRaw* color);
    // An uncoloured tiling pattern painted in the colour (a spot colour in the tint): its
    // pattern colour space, then the colour's numbers and the pattern's name. A coloured one
    // throws, and so does, with every pattern operation, a cell of another document or the cell
    // this builder draws.
    virtual void setPatternFill(const PdfTilingPaint* paint, const ColorOneRaw* color, double tint);
    // The tint of a spot colour, else 0.
    virtual void setPatternFill(const PdfTilingPaint* paint, const ColorOneRaw* color);
    // A coloured pattern: /Pattern cs name scn; an uncoloured one in its default colour.
    virtual void setPatternFill(const PdfTilingPaint* paint);
    virtual void setPatternStroke(const PdfTilingPaint* paint);
    virtual void setPatternStroke(const PdfTilingPaint* paint, const ColorOneRaw* color);
    virtual ~PdfCharSeq();

    void setCMYKColorFill(int32_t cyan, int32_t magenta, int32_t yellow, int32_t black);
    void setPatternStroke(const PdfTilingPaint* paint, const ColorOneRaw* color, double tint);
    // The colour's numbers in its colour space, joined by blanks: the gray level, c m y k, the
    // tint for a spot colour, r g b (bytes / 255) otherwise; pattern kinds throw.
    void outputColorNumbers(const ColorOneRaw* color, double tint);

    // ---- The content text ----

    std::string getContent() const { return content; }
    // The same; the document is not looked at.
    std::string getContent(PdfGraphicsDocument* engine) const;
    size_t size() const { return content.size(); }
    // Appends the other builder's text; one on another document throws, and so does one that
    // names resources in the registry of another stream (a form's, another page's).
    void add(const PdfCharSeq& other);
    // Append without separator.
    void addContent(const std::string& text) { content += text; }
    void addContent(char c) { content += c; }
    void addContent(double value);
    // Appends the text and the separator.
    void addContentLine(const std::string& text);
    // Empties the text and starts from a fresh state with none saved.
    void reset();
    // A new, empty builder on the same document.
    std::unique_ptr<PdfCharSeq> getDuplicate() const;

    PdfGraphicsDocument* getEngine() const { return engine; }
    PdfContentResources* getPageResources() const { return pageResources.get(); }
    const std::string& getSeparator() const { return separator; }
    // true, or throws when the builder has no document.
    bool isValidEngine() const;
    // The value under the name in the ColorSpace resources, not renamed; null removes it.
    void setDefaultColorspace(const PdfIdentifier& name, std::unique_ptr<PdfElem> value);

    // ---- Graphics state ----

    // q: the state is saved.
    void saveState();
    // Q: the last saved state comes back; nothing at all when none is saved.
    void restoreState();
    void setLineWidth(double width); // w
    // 0, 1 or 2; any other style writes nothing.
    void setLineCap(int32_t style);  // J
    void setLineJoin(int32_t style); // j
    // Finite and above 1 only.
    void setMiterLimit(double limit); // M
    // 0 to 100 only.
    void setFlatness(double flatness); // i
    // Dashes: [ ] phase d, [on] phase d, [on off] phase d, [values] phase d. Lengths that are
    // negative, not finite or all 0 throw: no reader could draw them.
    void setLineDash(double phase);
    void setLineDash(double on, double phase);
    void setLineDash(double on, double off, double phase);
    void setLineDash(const std::vector<double>& lengths, double phase);
    void concatCTM(double a, double b, double c, double d, double e, double f); // cm
    void transform(double a, double b, double c, double d, double e, double f) {
        concatCTM(a, b, c, d, e, f);
    }
    // The parameters' name (GS and a number) and gs; the document takes them over.
    void setGState(std::unique_ptr<PdfExtGState> params);

    const PdfGraphicsState& getState() const { return *state; }
    size_t getSavedStates() const { return savedStates.size(); }
    double getXTLM() const { return state->getXTLM(); }
    double getYTLM() const { return state->getYTLM(); }
    double getLeading() const { return state->getLeading(); }
    double getCharacterSpacing() const { return state->getCharacterSpacing(); }
    double getWordSpacing() const { return state->getWordSpacing(); }
    double getHorizontalScaling() const { return state->getHorizontalScaling(); }

    // ---- Paths, painting, clipping ----

    void moveTo(double x, double y);                                                // m
    void lineTo(double x, double y);                                                // l
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3); // c
    void curveToV(double x2, double y2, double x3, double y3);                      // v
    void curveToY(double x1, double y1, double x3, double y3);                      // y
    void rectangle(double x, double y, double w, double h);                         // re
    void closePath();                                                               // h
    void newPath();                                                                 // n
    void stroke();                                                                  // S
    void closePathStroke();                                                         // s
    void fill();                                                                    // f
    void eoFill();                                                                  // f*
    void fillStroke();                                                              // B
    void closePathFillStroke();                                                     // b
    void eoFillStroke();                                                            // B*
    void closePathEoFillStroke();                                                   // b*
    void clip();                                                                    // W
    void eoClip();                                                                  // W*

    // Four Bezier curves around the centre, from (x + r, y) counter-clockwise; not closed.
    void circle(double x, double y, double r);
    // A rectangle with quarter-circle corners of radius r; negative sizes are mirrored. Not
    // closed.
    void roundRectangle(double x, double y, double w, double h, double r);
    // The arc of the ellipse in the box (x1, y1) to (x2, y2) from the start angle over the
    // extent, in degrees counter-clockwise, as Bezier pieces of at most 90 degrees each; none
    // for an extent of 0. A box, start or extent that is not finite throws, and so does an
    // extent of more than maxArcTurns turns.
    static std::vector<ArcPiece> bezierArc(double x1, double y1, double x2, double y2, double start,
                                           double extent);
    static constexpr double maxArcTurns = 1000.0;
    // The arc's pieces: a moveTo to its start and a curveTo each; nothing for no piece.
    void arc(double x1, double y1, double x2, double y2, double start, double extent);
    // The whole ellipse in the box.
    void ellipse(double x1, double y1, double x2, double y2);

    // A box with its background and borders (BorderRect): the background filled, then the
    // borders stroked, all of one width and colour, or each side of its own (variable
    // borders) with mitred corners where two sides of different colours meet, inside a saved
    // state that a colour failing there also restores. A box without borders or background
    // draws nothing.
    void rectangle(const BorderRect& box);
    // Whether two colours are the same for the borders: two nulls are, a null and a colour are
    // not; else the same kind and components (a spot colour: the same space and tint; a
    // pattern kind: the same colour object).
    static bool compareColors(const ColorOneRaw* a, const ColorOneRaw* b);

    // ---- Forms and tiling patterns ----

    // A template of width by height on the builder's document, named by its form registry.
    std::unique_ptr<PdfTemplate> createTemplate(double width, double height, int32_t flag = 0);
    // q a b c d e f cm name Do Q: the template placed through the matrix, under its name in
    // the XObject resources. A pattern cell, the builder itself (or a duplicate of it) and a
    // template of another document throw.
    void addTemplate(const PdfTemplate* form, double a, double b, double c, double d, double e,
                     double f);
    // Placed with its origin at x y.
    void addTemplate(const PdfTemplate* form, double x, double y);
    // Throws for a pattern cell (kind 3).
    static void checkNoPattern(const PdfTemplate* form);
    // A coloured tiling pattern's cell of width by height repeated every x step and y step
    // (the width and height without steps), all four in single precision; named with a P name
    // at once. A step of 0 throws.
    std::unique_ptr<PdfPatPaint> createPattern(double width, double height, double xStep,
                                               double yStep);
    std::unique_ptr<PdfPatPaint> createPattern(double width, double height);
    // An uncoloured one, painted in the default colour (opaque gray 128 when null) unless the
    // fill or stroke names another.
    std::unique_ptr<PdfPatPaint> createPattern(double width, double height, double xStep,
                                               double yStep, const ColorOneRaw* defaultColor);
    std::unique_ptr<PdfPatPaint> createPattern(double width, double height,
                                               const ColorOneRaw* defaultColor);

    // ---- Text objects and the text state (PdfCharSeq_text.cpp) ----

    // Alignments of showTextAligned; any other value is left.
    static constexpr int32_t alignLeft = 0;
    static constexpr int32_t alignCenter = 1;
    static constexpr int32_t alignRight = 2;

    void beginText(); // BT; the line starts at 0 0
    void endText();   // ET
    // name size Tf: the document's record of the font (F and a number) names it, filed in the
    // Font resources; the state keeps the record and the size. A size nearer 0 than 0.0001 in
    // single precision becomes 0.0001; one that is not finite throws, and so does a font the
    // document can keep no record of.
    void setFontAndSize(PdfGraphicsFont& font, double size);
    void setCharacterSpacing(double spacing);                                       // Tc
    void setWordSpacing(double spacing);                                            // Tw
    void setHorizontalScaling(double percent);                                      // Tz
    void setLeading(double leading);                                                // TL
    void setTextRenderingMode(int32_t mode);                                        // Tr
    void setTextRise(double rise);                                                  // Ts
    void setTextMatrix(double a, double b, double c, double d, double e, double f); // Tm
    void setTextMatrix(double x, double y); // 1 0 0 1 x y Tm
    void moveText(double tx, double ty);    // Td
    // TD: also the leading becomes -ty.
    void moveTextWithLeading(double tx, double ty);
    void newlineText(); // T*

    // ---- Showing text ----
    //
    // Text is written in the codes of the state's font, as literal strings. Each operation
    // throws "PdfCharSeq::<operation> ::: Font(with size) should be set apriori" without a
    // font, having written nothing.

    // The literal string alone, no operator.
    void showText2(const std::u16string& text);
    void showPlainText(const std::u16string& text); // (...)Tj
    // [(...) adjustment (...)]TJ; nothing at all for a list of no chunk.
    void showText(const TextChunkList& chunks);
    // With the font's pair kerning as a TJ array when the font has kerning, else as Tj.
    void showTextKerned(const std::u16string& text);
    void newlineShowText(const std::u16string& text); // (...)'
    // aw ac(...)" : the state's word and character spacing become aw and ac.
    void newlineShowText(double wordSpacing, double charSpacing, const std::u16string& text);
    // The text placed at x y, left, centred or right of it, turned by the rotation in degrees
    // about it: a text matrix, the text, and after a rotated text the identity matrix again.
    void showTextAligned(int32_t alignment, const std::u16string& text, double x, double y,
                         double rotation);
    void showTextAlignedKerned(int32_t alignment, const std::u16string& text, double x, double y,
                               double rotation);
    // Glyph ids (one UTF-16 unit each) in the font's two-byte codes, no operator.
    void showGlyphs2(const std::u16string& glyphs);
    // A TJ array of glyph-id chunks.
    void showGlyphs(const TextChunkList& glyphs);

    // The width of the text in points with the state's font, size, spacings and scaling.
    double getEffectiveStringWidth(const std::u16string& text, bool kerned);
    // The text cut at each kerned pair, the pair's kerning (negated) after the chunk before it.
    static std::unique_ptr<TextChunkList> getKernArray(const std::u16string& text,
                                                       PdfGraphicsFont& font);
    // Appends the bytes as a PDF literal string.
    static void escapeString(const std::vector<unsigned char>& bytes, std::string& out);
    static void escapeString(const std::vector<unsigned char>& bytes,
                             std::vector<unsigned char>& out);

    // ---- XObjects ----

    // q a b c d e f cm name Do Q: the XObject filed under the name in the XObject resources.
    void addXObject(const PdfRef& ref, const PdfIdentifier& name, double a, double b, double c,
                    double d, double e, double f);

    // ---- Shadings ----

    // name sh: the shading, named and stored by the document, painted over the clip.
    void paintShading(PdfShading* shading);
    // The pattern's shading.
    void paintShading(PdfShadingPattern* pattern);
    // /Pattern cs name scn (CS, SCN): the shading pattern as colour.
    void setShadingFill(PdfShadingPattern* pattern);
    void setShadingStroke(PdfShadingPattern* pattern);

    // The abbreviations of the inline-image keys (BitsPerComponent "/BPC ", ...), built once.
    static const std::map<std::string, std::string>& inlineImageAbbreviations();

protected:
    // On a document, with the registry of a stream of its own (a form's or a pattern cell's).
    PdfCharSeq(PdfGraphicsDocument* engine, std::shared_ptr<PdfContentResources> resources);
    // The stream's resource registry (a form's or a pattern cell's own).
    void setPageResources(std::shared_ptr<PdfContentResources> resources);
    const std::shared_ptr<PdfContentResources>& sharedResources() const { return pageResources; }
    PdfGraphicsState& currentState() { return *state; }

    // The registry; a throw when the builder has none.
    PdfContentResources& resources() const;
    // Appends the number (20 decimals) and the integer.
    void number(double value);
    void integer(int32_t value);
    // The operator and the separator.
    void op(const char* text);

private:
    // The state's font record, or a throw of the failure text.
    PdfGraphicsFontRecord& fontEntry(const char* failure) const;
    // The text in the state font's codes as a literal string.
    void appendLiteral(const std::u16string& text);
    // The TJ array of the chunks, of characters or of glyph ids.
    void appendChunks(const TextChunkList& list, bool glyphs);
    void showAligned(int32_t alignment, const std::u16string& text, double x, double y,
                     double rotation, bool kerned);
    void setSpot(const PdfColorSpot* spot, double tint, const char* space, const char* operator_);
    void colorByKind(const ColorOneRaw* color, bool fill);
    void patternWithColor(const PdfTilingPaint* paint, const ColorOneRaw* color, double tint,
                          bool fill);
    void patternAlone(const PdfTilingPaint* paint, bool fill);
    void shadingPattern(PdfShadingPattern* pattern, bool fill);
    // Files the spot colour space of a shading, when it has one, in the ColorSpace resources.
    void addShadingColorSpace(const PdfColorSpaceDetails* details);
    void components(const double* values, size_t count, const char* operator_);
    void variableRectangle(const BorderRect& box);
    // The sides of variableRectangle, inside its saved state.
    void variableSides(const BorderRect& box);
    // A tiling pattern's cell of another document, or the one this builder draws, throws.
    void checkPaint(const PdfTilingPaint& paint, bool fill) const;
    std::unique_ptr<PdfPatPaint> newPattern(double width, double height, double xStep, double yStep,
                                            bool uncolored, const ColorOneRaw* defaultColor);
    void dash(const double* lengths, size_t count, double phase);

    std::vector<std::unique_ptr<PdfGraphicsState>> savedStates;
    std::string content;
    std::shared_ptr<PdfContentResources> pageResources;
    PdfGraphicsDocument* engine;
    std::unique_ptr<PdfGraphicsState> state;
    std::string separator;
    // Whether the text names a resource of the registry (since the last reset).
    mutable bool namesResources = false;
};
