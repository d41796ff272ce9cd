// What the content builder remembers of the graphics state, and saves with "q" and restores
// with "Q": the font and its size, the text line's start, the leading, the horizontal scaling
// and the character and word spacing, and the colour-space record of the last spot colour set.
// The font and colour-space records belong to the document; a copy shares them.
#pragma once

class PdfColorSpaceDetails;
class PdfGraphicsFontRecord;

class PdfGraphicsState {
public:
    PdfGraphicsState() = default;
    PdfGraphicsState(const PdfGraphicsState&) = default;
    PdfGraphicsState& operator=(const PdfGraphicsState&) = default;
    virtual ~PdfGraphicsState();

    // Null until a font is set.
    PdfGraphicsFontRecord* getFontEntry() const { return fontEntry; }
    void setFontEntry(PdfGraphicsFontRecord* entry) { fontEntry = entry; }
    // Null until a spot colour is set.
    PdfColorSpaceDetails* getColorDetails() const { return colorDetails; }
    void setColorDetails(PdfColorSpaceDetails* details) { colorDetails = details; }

    double getFontSize() const { return fontSize; }
    void setFontSize(double size) { fontSize = size; }
    double getXTLM() const { return xTLM; }
    double getYTLM() const { return yTLM; }
    void setLineStart(double x, double y) {
        xTLM = x;
        yTLM = y;
    }
    double getLeading() const { return leading; }
    void setLeading(double value) { leading = value; }
    double getHorizontalScaling() const { return horizontalScaling; }
    void setHorizontalScaling(double percent) { horizontalScaling = percent; }
    double getCharacterSpacing() const { return characterSpacing; }
    void setCharacterSpacing(double value) { characterSpacing = value; }
    double getWordSpacing() const { return wordSpacing; }
    void setWordSpacing(double value) { wordSpacing = value; }

private:
    PdfGraphicsFontRecord* fontEntry = nullptr;
    PdfColorSpaceDetails* colorDetails = nullptr;
    // 0 until a font is set with its size.
    double fontSize = 0.0;
    double xTLM = 0.0;
    double yTLM = 0.0;
    double leading = 0.0;
    double horizontalScaling = 100.0;
    double characterSpacing = 0.0;
    double wordSpacing = 0.0;
};
