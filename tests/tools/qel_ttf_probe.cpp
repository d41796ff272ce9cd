// The TrueType parser and subsetter for the end-to-end tests, which compare what they read
// with fontTools:
//   qel_ttf_probe dump FONT [CODES]    every table the parser read, as JSON on standard
//                                      output; CODES is a file of decimal character codes,
//                                      one a line, looked up with charToGlyph
//   qel_ttf_probe subset FONT OUT cmap|names|none GLYPH...
//                                      the subset of those glyph ids, with the 10-, 12- or
//                                      9-table list, written to OUT
// FONT is a font name as the parser takes it (a path, "x.ttc,N", a style suffix). Byte
// strings are written as hex. A failure prints its message text and exits with 1.
#include "pdf/font/TTF.h"
#include "pdf/font/TTFSubSet.h"
#include "util/FileUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

// Gives a complete JSON string, quotes included, so callers append it as it is, as a value or as a
// key. The output holds nothing but hex digits, so font bytes of any value need no JSON escaping.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    // The loop variable must be unsigned: byte 0xE9 then splits into 14 and 9 and gives "e9",
    // while a signed char would be negative and index outside the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + "\"";
}

// For byte arrays that are not strings. Elements are narrowed to char one by one, so they must be
// byte-sized or their upper bits are lost.
template <typename Range> std::string hexBytes(const Range& range) {
    return hex(std::string(range.begin(), range.end()));
}

// An array of rows, each an array of hex strings: one row holding "A" and "B" becomes
// [["41","42"]], and an empty list becomes [].
std::string names(const TTFNameList& list) {
    std::string out = "[";
    for (size_t r = 0; r < list.size(); ++r) {
        out += r == 0 ? "[" : ",[";
        for (size_t c = 0; c < list[r].size(); ++c)
            out += (c == 0 ? "" : ",") + hex(list[r][c]);
        out += "]";
    }
    return out + "]";
}

// One [code, glyph, width] triple per entry, so code 65 mapped to glyph 36 of width 1366 gives
// [65,36,1366].
std::string cmap(const TTFCMap& map) {
    std::string out = "[";
    // Only the opening bracket is in the text before the first entry, so a length above 1 means
    // that a comma is due.
    for (const auto& [code, m] : map)
        out += (out.size() > 1 ? ",[" : "[") + std::to_string(code) + "," +
               std::to_string(m.glyph) + "," + std::to_string(m.width) + "]";
    return out + "]";
}

// One "name":number member without a comma; callers place those. The wide parameter takes signed
// and unsigned 32-bit values unchanged and turns a bool into 0 or 1. The name is not escaped, so
// it must be plain text.
std::string field(const char* name, long long value) {
    return std::string("\"") + name + "\":" + std::to_string(value);
}

// Builds the JSON by hand in one string. Each section's opening text also closes the section
// before it, so moving or removing one means adjusting its neighbours' brackets and commas.
void dump(TTF& font, const char* codesFile) {
    std::string out = "{\"tables\":{";
    bool first = true;
    // The tag is a key in hex like other font bytes: "cmap" appears as "636d6170", with [offset,
    // length] as its value.
    for (const auto& [tag, entry] : font.getTables()) {
        out += (first ? "" : ",") + hex(tag) + ":[" + std::to_string(entry.offset) + "," +
               std::to_string(entry.length) + "]";
        first = false;
    }
    const TTFHeadValues& h = font.getHead();
    out += "},\"head\":{" + field("flags", h.flags) + "," + field("unitsPerEm", h.unitsPerEm) +
           "," + field("xMin", h.xMin) + "," + field("yMin", h.yMin) + "," + field("xMax", h.xMax) +
           "," + field("yMax", h.yMax) + "," + field("macStyle", h.macStyle) + "}";
    const TTFHheaValues& hh = font.getHhea();
    out += ",\"hhea\":{" + field("ascender", hh.ascender) + "," + field("descender", hh.descender) +
           "," + field("lineGap", hh.lineGap) + "," + field("advanceWidthMax", hh.advanceWidthMax) +
           "," + field("minLeftSideBearing", hh.minLeftSideBearing) + "," +
           field("minRightSideBearing", hh.minRightSideBearing) + "," +
           field("xMaxExtent", hh.xMaxExtent) + "," + field("caretSlopeRise", hh.caretSlopeRise) +
           "," + field("caretSlopeRun", hh.caretSlopeRun) + "," +
           field("numberOfHMetrics", hh.numberOfHMetrics) + "}";
    const TTFOs2Values& o = font.getOs2();
    out += ",\"os2\":{" + field("xAvgCharWidth", o.xAvgCharWidth) + "," +
           field("usWeightClass", o.usWeightClass) + "," + field("usWidthClass", o.usWidthClass) +
           "," + field("fsType", o.fsType) + "," + field("ySubscriptXSize", o.ySubscriptXSize) +
           "," + field("ySubscriptYSize", o.ySubscriptYSize) + "," +
           field("ySubscriptXOffset", o.ySubscriptXOffset) + "," +
           field("ySubscriptYOffset", o.ySubscriptYOffset) + "," +
           field("ySuperscriptXSize", o.ySuperscriptXSize) + "," +
           field("ySuperscriptYSize", o.ySuperscriptYSize) + "," +
           field("ySuperscriptXOffset", o.ySuperscriptXOffset) + "," +
           field("ySuperscriptYOffset", o.ySuperscriptYOffset) + "," +
           field("yStrikeoutSize", o.yStrikeoutSize) + "," +
           field("yStrikeoutPosition", o.yStrikeoutPosition) + "," +
           field("sFamilyClass", o.sFamilyClass) + ",\"panose\":" + hexBytes(o.panose) +
           ",\"achVendID\":" + hexBytes(o.achVendID) + "," + field("fsSelection", o.fsSelection) +
           "," + field("usFirstCharIndex", o.usFirstCharIndex) + "," +
           field("usLastCharIndex", o.usLastCharIndex) + "," +
           field("sTypoAscender", o.sTypoAscender) + "," +
           field("sTypoDescender", o.sTypoDescender) + "," + field("sTypoLineGap", o.sTypoLineGap) +
           "," + field("usWinAscent", o.usWinAscent) + "," + field("usWinDescent", o.usWinDescent) +
           "," + field("ulCodePageRange1", o.ulCodePageRange1) + "," +
           field("ulCodePageRange2", o.ulCodePageRange2) + "," + field("capHeight", o.capHeight) +
           "}";
    char angle[64];
    // Seventeen significant digits carry a double without loss, so a comparison sees the exact
    // value the parser holds.
    std::snprintf(angle, sizeof angle, "%.17g", font.getItalicAngle());
    out += ",\"post\":{\"italicAngle\":" + std::string(angle) + "," +
           field("isFixedPitch", font.isFixedPitch()) + "," +
           field("underlinePosition", font.getUnderlinePosition()) + "," +
           field("underlineThickness", font.getUnderlineThickness()) + "}";
    out += "," + field("numGlyphs", font.getNumGlyphs()) + "," + field("cff", font.isCff()) + "," +
           field("cffOffset", font.getCffOffset()) + "," + field("cffLength", font.getCffLength()) +
           "," + field("faceOffset", font.getFaceOffset()) + "," +
           field("fontSpecific", font.isFontSpecific()) +
           ",\"styleSuffix\":" + hex(font.getStyleSuffix()) +
           ",\"postScriptName\":" + hex(font.getPostScriptName());
    TTFNameList list;
    font.getFullNames(list);
    out += ",\"fullNames\":" + names(list);
    font.getFamilyNames(list);
    out += ",\"familyNames\":" + names(list);
    font.getAllNames(list);
    out += ",\"allNames\":" + names(list);
    out += ",\"widths\":[";
    for (size_t i = 0; i < font.getGlyphWidths().size(); ++i)
        out += (i == 0 ? "" : ",") + std::to_string(font.getGlyphWidths()[i]);
    // The position in the array is the glyph index, which is why a glyph without a box still takes
    // a place, as null, instead of being left out.
    out += "],\"boxes\":[";
    for (size_t g = 0; g < font.getGlyphBoxCount(); ++g) {
        const TTFGlyphBox box = font.getGlyphBox(static_cast<int32_t>(g));
        out += g == 0 ? "" : ",";
        if (!box) {
            out += "null";
            continue;
        }
        out += "[" + std::to_string((*box)[0]) + "," + std::to_string((*box)[1]) + "," +
               std::to_string((*box)[2]) + "," + std::to_string((*box)[3]) + "]";
    }
    out += "],\"symbolCMap\":" + cmap(font.getSymbolCMap()) +
           ",\"unicodeCMap\":" + cmap(font.getUnicodeCMap()) +
           ",\"ucs4CMap\":" + cmap(font.getUcs4CMap()) + ",\"kerning\":[";
    // The flag is false after a loop that wrote anything, so it is set again before each list that
    // uses it; otherwise the list would start with a comma.
    first = true;
    for (const auto& [key, value] : font.getKerningMap()) {
        out += (first ? "[" : ",[") + std::to_string(key) + "," + std::to_string(value) + "]";
        first = false;
    }
    out += "],\"lookups\":[";
    // Without a codes file the lookups array is still written, empty, so the JSON has the same
    // members either way.
    if (codesFile != nullptr) {
        std::string codes;
        if (readFileBytes(codesFile, codes) != 0)
            throw "qel_ttf_probe ::: cannot read the codes";
        first = true;
        // Takes the codes line by line. For "65\n\n66" it reads 65, skips the empty line, and
        // reads 66 although no newline ends it, since the end of the text then counts as the
        // line's end.
        for (size_t at = 0; at < codes.size();) {
            size_t end = codes.find('\n', at);
            if (end == std::string::npos)
                end = codes.size();
            if (end > at) {
                const int32_t code = std::atoi(codes.substr(at, end - at).c_str());
                // The result is written whatever it is, so a code the font does not map still gets
                // its row and the rows stay in step with the non-empty lines.
                const PdfGlyphMetrics m = font.charToGlyph(code);
                out += (first ? "[" : ",[") + std::to_string(code) + "," + std::to_string(m.glyph) +
                       "," + std::to_string(m.width) + "]";
                first = false;
            }
            at = end + 1;
        }
    }
    out += "]}\n";
    // Nothing is printed before this point, so a throw anywhere above leaves standard output free
    // for the message alone.
    std::fwrite(out.data(), 1, out.size(), stdout);
}

int subset(TTF& font, const char* outPath, const char* tables, char** glyphIds, int count) {
    PdfGlyphMap glyphs;
    // Indexing the map is enough to enter a glyph id with a default value. An id given twice ends
    // up as one entry.
    for (int i = 0; i < count; ++i)
        glyphs[std::atoi(glyphIds[i])];
    // At most one of the two last flags is true: "cmap" sets the first, "names" the second, and
    // other text leaves both false, which is how "none" works.
    TTFSubSet subsetter(font.getFileName(), font.getFontData(), 0, glyphs, font.getFaceOffset(),
                        std::strcmp(tables, "cmap") == 0, std::strcmp(tables, "names") == 0);
    const std::string bytes = subsetter.subset();
    FILE* f = std::fopen(outPath, "wb");
    // The result of fclose counts too, because buffered bytes may reach the disk only then and a
    // full disk would show up here.
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0)
        throw "qel_ttf_probe ::: cannot write the subset";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists. A subset call needs five
    // arguments including the program name; the glyph ids after them may be absent, which gives a
    // count of 0.
    if (argc < 3 || (std::strcmp(argv[1], "dump") != 0 && std::strcmp(argv[1], "subset") != 0) ||
        (std::strcmp(argv[1], "subset") == 0 && argc < 5)) {
        std::fprintf(stderr, "usage: qel_ttf_probe dump FONT [CODES] | subset FONT OUT "
                             "cmap|names|none GLYPH...\n");
        return 2;
    }
    try {
        // Built inside the try block so that whatever is thrown while the font is being opened
        // reaches the handlers below.
        TTF font(argv[2], "", true, {});
        if (std::strcmp(argv[1], "dump") == 0)
            dump(font, argc > 3 ? argv[3] : nullptr);
        else
            return subset(font, argv[3], argv[4], argv + 5, argc - 5);
    } catch (const char* message) {
        // Messages go to standard output, where the JSON would be, so a caller must look at the
        // exit status before parsing. Wrong usage is told apart by status 2 and standard error.
        std::printf("%s\n", message);
        return 1;
    } catch (const std::exception& e) {
        // Standard library exceptions, such as a failed allocation, are not texts and need their
        // own handler to end with the same status.
        std::printf("%s\n", e.what());
        return 1;
    }
    return 0;
}
