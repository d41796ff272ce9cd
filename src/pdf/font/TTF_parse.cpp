// The table parsers of a TrueType font: what each reads and how a hostile value is bounded.
// Every offset is checked against the data before it is used, counts are bounded by the
// table that holds them, and the character maps and name texts have caps of their own.
#include "pdf/font/TTF.h"

#include "platform/NumberParse.h"
#include "util/FileUtil.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {

// ParseFontInToTables reports each of its failures with this text.
constexpr const char* parsingError = "TTF::ParseFontInToTables ::: parsing error in TTF";

// The two signatures accepted at the start of a font: TrueType outlines and OpenType with CFF
// outlines.
constexpr uint32_t sfntTrueType = 0x00010000;
constexpr uint32_t sfntOpenType = 0x4F54544F; // "OTTO"
// The highest Unicode code point; mapCode drops codes above it.
constexpr int32_t lastCode = 0x10FFFF;

// Shortest head and hhea that hold every field read from them.
constexpr uint32_t headLength = 54;
constexpr uint32_t hheaLength = 36;
// Offsets within head, followed by the sizes in bytes of the records and headers of the name and
// kern tables.
constexpr int64_t headUnitsPerEm = 16;
constexpr int64_t headIndexToLocFormat = 50;
constexpr int64_t nameRecordSize = 12;
constexpr int64_t kernSubtableHeader = 6;
constexpr int64_t kernFormat0Header = 14;
constexpr int64_t kernPairSize = 6;

// Converts font units to thousandths of the em, truncating towards zero: 1229 at 2048 units per em
// gives 600. The callers pass 16-bit values, so the product fits 32 bits, and fillTables has
// already rejected a unitsPerEm of 0.
int32_t scaled(int32_t value, int32_t unitsPerEm) {
    return value * 1000 / unitsPerEm;
}

} // namespace

// Loads the font, finds the face and its table directory, then runs the parsers in an order they
// depend on. The glyph count and the unitsPerEm from fillTables come before widths, maps and
// kerning; the dttf table comes before the parsers that use its glyph ids; widths come before the
// character maps, which store a width with each glyph.
void TTF::ParseFontInToTables(const std::vector<unsigned char>& fontBytes) {
    try {
        // The boxes point into the data that is replaced here.
        glyphBoxes = TTFGlyphBoxes();
        ByteBlock fileData;
        // Bytes given by the caller take precedence, and the file is read only when there are
        // none.
        if (!fontBytes.empty()) {
            fileData = ByteBlock(fontBytes.size());
            std::copy(fontBytes.begin(), fontBytes.end(), fileData.data());
        } else if (readFileBytes(fileName.c_str(), fileData) != 0) {
            throw parsingError;
        }
        own(std::move(fileData));
        faceOffset = 0;
        // Only a face of a collection has an index text; a plain font starts at offset 0.
        if (!faceIndexText.empty()) {
            const int32_t index = parseInt(faceIndexText.c_str());
            if (index < 0)
                throw "TTF::ParseFontInToTables :::wrong font index in TTC - should be positive";
            seek(0);
            if (readString(4) != "ttcf")
                throw "TTF::ParseFontInToTables ::: wrong TTC";
            skip(4);
            const uint32_t numFonts = readULong();
            if (static_cast<uint32_t>(index) >= numFonts)
                throw "TTF::ParseFontInToTables :::wrong font index in TTC - out of bounds";
            // The face offsets follow the 12-byte collection header, so face 2 has its offset at
            // byte 20.
            skip(4 * static_cast<int64_t>(index));
            faceOffset = readULong();
        }
        seek(faceOffset);
        const uint32_t version = readULong();
        if (version != sfntTrueType && version != sfntOpenType)
            throw "TTF::ParseFontInToTables ::: wrong TTF or OTF";
        const int32_t numTables = readUShort();
        // Skips searchRange, entrySelector and rangeShift, which serve a binary search that is not
        // done here.
        skip(6);
        for (int32_t i = 0; i < numTables; ++i) {
            std::string tag = readString(4);
            skip(4);
            TTFTableEntry entry;
            entry.offset = readULong();
            entry.length = readULong();
            // Table offsets count from the start of the file, even in a collection. A table that
            // reaches past the data fails the whole font here, before its parser can run.
            if (!holds(entry.offset, entry.length))
                throw eof;
            // When a tag occurs twice, the later entry replaces the earlier one.
            tables[std::move(tag)] = entry;
        }
        if (const TTFTableEntry* maxp = findTable("maxp"))
            numGlyphs = readNumGlyphs(maxp->offset, maxp->length);
        parseCFF();
        parsePostScriptName();
        parseNames(4, fullNames);
        parseNames(1, familyNames);
        parseAllNames();
        fillTables();
        parseDttf();
        parseGlyphWidths();
        parseCMaps();
        parseKerning();
        parseBoundingBoxes();
    } catch (...) {
        // Whatever was thrown above, the parsers' own messages included, leaves as this one text.
        throw parsingError;
    }
}

// The presence of this table decides that the font has CFF outlines; its place is kept for
// embedding the table by itself.
void TTF::parseCFF() {
    if (const TTFTableEntry* table = findTable("CFF ")) {
        cff = true;
        cffOffset = static_cast<int32_t>(table->offset);
        cffLength = static_cast<int32_t>(table->length);
    }
}

// Walks the records of the name table and hands each one whose text lies inside the table to take,
// which returns false to stop the walk. A font without the table has no records.
template <typename Take> void TTF::forEachNameRecord(Take take) {
    const TTFTableEntry* name = findTable("name");
    if (name == nullptr)
        return;
    const int64_t start = name->offset, end = start + name->length;
    seek(start + 2);
    const int32_t count = readUShort();
    const int32_t stringOffset = readUShort();
    // The declared count is not relied on alone: the walk also ends when a whole 12-byte record no
    // longer fits in the table.
    for (int32_t i = 0; i < count && tell() + nameRecordSize <= end; ++i) {
        const int32_t platform = readUShort();
        const int32_t encodingId = readUShort();
        const int32_t language = readUShort();
        const int32_t nameId = readUShort();
        const int32_t length = readUShort();
        const int64_t text = start + stringOffset + readUShort();
        if (text + length > end)
            continue; // the text lies outside the table: the record is dropped
        // take may move the read position to the text, so the place of the next record is saved
        // and restored around the call.
        const int64_t next = tell();
        const bool more = take(platform, encodingId, language, nameId, text, length);
        seek(next);
        if (!more)
            return;
    }
}

// Texts of the Unicode and Windows platforms are read as UTF-16 and others byte by byte. The last
// parameter extends this to the ISO platform with encoding 1, which parseNames asks for and
// parsePostScriptName does not.
std::string TTF::readNameText(int32_t platform, int32_t encodingId, int64_t position,
                              int32_t length, bool utf16ForIsoPlatform) {
    seek(position);
    if (platform == 0 || platform == 3 || (utf16ForIsoPlatform && platform == 2 && encodingId == 1))
        return narrowBytes(readUnicodeString(length));
    return readString(length);
}

// Takes the first record with name id 6 that fits the remaining text budget.
void TTF::parsePostScriptName() {
    bool found = false;
    forEachNameRecord([&](int32_t platform, int32_t encodingId, int32_t, int32_t nameId,
                          int64_t text, int32_t length) {
        // nameBytesLeft is one budget shared by all the name parsers. It matters because many
        // records may point at the same long text, which would be copied for each of them.
        if (nameId != 6 || length > nameBytesLeft)
            return true;
        nameBytesLeft -= length;
        postScriptName = readNameText(platform, encodingId, text, length, false);
        found = true;
        return false;
    });
    if (!found) {
        // Without such a record the file name serves, with spaces replaced because a PostScript
        // name cannot hold them: "My Font.ttf" becomes "My-Font.ttf".
        postScriptName = fileName;
        std::replace(postScriptName.begin(), postScriptName.end(), ' ', '-');
    }
}

// Collects the records with the given name id, or with any id when it is negative. Each row holds
// platform, encoding and language as decimal text, then the name itself.
void TTF::parseNames(int32_t nameId, TTFNameList& out) {
    out.clear();
    const TTFTableEntry* name = findTable("name");
    if (name == nullptr)
        return;
    // One row per record, at most as many as the table holds.
    seek(static_cast<int64_t>(name->offset) + 2);
    // The header takes 6 bytes, so a table of 54 bytes holds at most 4 records. forEachNameRecord
    // keeps to the same bound, so row cannot run past the list.
    const int64_t held = (static_cast<int64_t>(name->length) - 6) / nameRecordSize;
    out.resize(
        static_cast<size_t>(std::clamp<int64_t>(readUShort(), 0, std::max<int64_t>(held, 0))));
    size_t row = 0;
    forEachNameRecord([&](int32_t platform, int32_t encodingId, int32_t language, int32_t id,
                          int64_t text, int32_t length) {
        // A text larger than what is left of the budget is passed over, but a shorter one after it
        // can still be taken. Records passed over leave empty rows at the end of the list.
        if ((nameId >= 0 && id != nameId) || length > nameBytesLeft)
            return true;
        nameBytesLeft -= length;
        out[row++] = {std::to_string(platform), std::to_string(encodingId),
                      std::to_string(language),
                      readNameText(platform, encodingId, text, length, true)};
        return true;
    });
}

void TTF::parseAllNames() {
    parseNames(-1, allNames);
}

// Reads the metrics of head, hhea, OS/2 and post. The first two are required and come first,
// because fallbacks for the other two are derived from them.
void TTF::fillTables() {
    const TTFTableEntry* headTable = findTable("head");
    if (headTable == nullptr)
        throw "TTF::fillTables ::: table 'head' should exist in TTF";
    if (headTable->length < headLength)
        throw eof;
    seek(headTable->offset + headUnitsPerEm);
    head.flags = readUShort();
    head.unitsPerEm = readUShort();
    // Widths, kerning and descriptor values are all divided by this number, so a zero has to stop
    // the parse here.
    if (head.unitsPerEm == 0)
        throw "TTF::fillTables ::: unitsPerEm is 0";
    // Skips the two 8-byte creation and modification dates.
    skip(16);
    head.xMin = readShort();
    head.yMin = readShort();
    head.xMax = readShort();
    head.yMax = readShort();
    head.macStyle = readUShort();

    const TTFTableEntry* hheaTable = findTable("hhea");
    if (hheaTable == nullptr)
        throw "TTF::fillTables ::: table 'hhea' should exist in TTF";
    if (hheaTable->length < hheaLength)
        throw eof;
    seek(static_cast<int64_t>(hheaTable->offset) + 4);
    hhea.ascender = readShort();
    hhea.descender = readShort();
    hhea.lineGap = readShort();
    hhea.advanceWidthMax = readUShort();
    hhea.minLeftSideBearing = readShort();
    hhea.minRightSideBearing = readShort();
    hhea.xMaxExtent = readShort();
    hhea.caretSlopeRise = readShort();
    hhea.caretSlopeRun = readShort();
    // Skips the caret offset, four reserved fields and the metric data format to reach the count
    // that parseGlyphWidths needs.
    skip(12);
    hhea.numberOfHMetrics = readUShort();

    if (const TTFTableEntry* os2Table = findTable("OS/2")) {
        seek(os2Table->offset);
        const int32_t version = readUShort();
        os2.xAvgCharWidth = readShort();
        os2.usWeightClass = readUShort();
        os2.usWidthClass = readUShort();
        os2.fsType = readShort();
        os2.ySubscriptXSize = readShort();
        os2.ySubscriptYSize = readShort();
        os2.ySubscriptXOffset = readShort();
        os2.ySubscriptYOffset = readShort();
        os2.ySuperscriptXSize = readShort();
        os2.ySuperscriptYSize = readShort();
        os2.ySuperscriptXOffset = readShort();
        os2.ySuperscriptYOffset = readShort();
        os2.yStrikeoutSize = readShort();
        os2.yStrikeoutPosition = readShort();
        os2.sFamilyClass = readShort();
        std::vector<unsigned char> panose(os2.panose.size());
        readBytes(panose);
        std::copy(panose.begin(), panose.end(), os2.panose.begin());
        // Skips the four words of Unicode range bits.
        skip(16);
        std::vector<unsigned char> vendor(os2.achVendID.size());
        readBytes(vendor);
        std::copy(vendor.begin(), vendor.end(), os2.achVendID.begin());
        os2.fsSelection = readUShort();
        os2.usFirstCharIndex = readUShort();
        os2.usLastCharIndex = readUShort();
        os2.sTypoAscender = readShort();
        os2.sTypoDescender = readShort();
        os2.sTypoLineGap = readShort();
        os2.usWinAscent = readUShort();
        os2.usWinDescent = readUShort();
        // The table grew with its versions: the code page ranges exist from version 1 on and the
        // cap height from version 2 on, so neither may be read from an older table.
        if (version >= 1) {
            os2.ulCodePageRange1 = readULong();
            os2.ulCodePageRange2 = readULong();
        }
        if (version >= 2) {
            // Skips the x-height, which stands before the cap height.
            skip(2);
            os2.capHeight = readShort();
        } else {
            // An estimate of seven tenths of the em, 1433 for 2048 units.
            os2.capHeight = static_cast<int32_t>(head.unitsPerEm * 0.7);
        }
    } else {
        // Without OS/2 the vertical metrics come from hhea, whose descender is negative while
        // usWinDescent counts downwards as positive.
        os2.sTypoAscender = hhea.ascender;
        os2.sTypoDescender = hhea.descender;
        os2.usWinAscent = hhea.ascender;
        os2.usWinDescent = -hhea.descender;
        os2.capHeight = static_cast<int32_t>(head.unitsPerEm * 0.7);
    }
    // Some fonts store the descender as a positive distance; it is made negative so that users of
    // the value see one sign.
    if (os2.sTypoDescender > 0)
        os2.sTypoDescender = static_cast<int16_t>(-os2.sTypoDescender);

    if (const TTFTableEntry* post = findTable("post")) {
        seek(static_cast<int64_t>(post->offset) + 4);
        const int16_t whole = readShort();
        const int32_t fraction = readUShort();
        // The angle is a 16.16 fixed-point number with the sign in its upper half: -12 and 0x8000
        // give -11.5 degrees.
        italicAngle = whole + fraction / 65536.0;
        underlinePosition = readShort();
        underlineThickness = readShort();
        fixedPitch = readULong() != 0;
    } else {
        // + 0.0: an upright caret gives 0, not -0.
        italicAngle = -std::atan2(static_cast<double>(hhea.caretSlopeRun),
                                  static_cast<double>(hhea.caretSlopeRise)) *
                          180 / std::numbers::pi +
                      0.0;
        underlinePosition = -head.unitsPerEm / 10;
        underlineThickness = head.unitsPerEm / 20;
    }
}

// The glyph ids of this optional table change how widths and format 4 maps are read, and it is
// passed on for the glyph boxes, so it has to be read before all three.
void TTF::parseDttf() {
    if (const TTFTableEntry* table = findTable("dttf"))
        dttf = readDttf(table->offset);
}

// Fills glyphWidths, indexed by glyph id, in thousandths of the em. Without dttf glyph ids there
// is one entry for each full metric record, so the list may be shorter than the number of glyphs.
void TTF::parseGlyphWidths() {
    const TTFTableEntry* hmtx = findTable("hmtx");
    if (hmtx == nullptr)
        throw "TTF::parseGlyphWidths ::: table 'hmtx' should exist in TTF";
    seek(hmtx->offset);
    if (dttf.glyphIds.empty()) {
        // Records of four bytes; the side bearing of the last may lie past the data.
        const int64_t n = hhea.numberOfHMetrics;
        if (n > 0 && !holds(hmtx->offset, 4 * (n - 1) + 2))
            throw eof;
        // The check above covers every width of the loop, so they are read straight from memory.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + hmtx->offset;
        glyphWidths.resize(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            glyphWidths[i] = scaled(static_cast<int32_t>(fontU16(p + 4 * i)), head.unitsPerEm);
        return;
    }
    // With dttf glyph ids the records belong to the listed glyphs, in the order of that list. The
    // widths are spread out to their ids, and glyphs not listed keep width 0.
    glyphWidths.assign(static_cast<size_t>(dttf.highestGlyph()) + 1, 0);
    for (int32_t glyph : dttf.glyphIds) {
        const int32_t width = scaled(readUShort(), head.unitsPerEm);
        skip(2);
        if (static_cast<size_t>(glyph) < glyphWidths.size())
            glyphWidths[glyph] = width;
    }
}

// Adds one code with its glyph and width. Glyphs the font does not have, codes outside Unicode and
// anything beyond the cap are dropped without an error, so the format readers need not check for
// them.
void TTF::mapCode(CMapEntries& out, int32_t code, int32_t glyph) {
    if (glyph >= numGlyphs || code < 0 || code > lastCode || out.size() >= maxMappedCodes)
        return;
    out.push_back({code, PdfGlyphMetrics{glyph, getGlyphWidth(glyph)}});
}

// Reads the subtable directory in full before any subtable, since reading a subtable moves the
// position and format 4 depends on fontSpecific being settled. If several records suit the same
// purpose, the last one counts.
void TTF::parseCMaps() {
    const TTFTableEntry* cmap = findTable("cmap");
    if (cmap == nullptr)
        throw "TTF::parseCMaps ::: table 'cmap' does not exist in TTF";
    seek(static_cast<int64_t>(cmap->offset) + 2);
    const int32_t numTables = readUShort();
    fontSpecific = false;
    uint32_t symbolOffset = 0, unicodeOffset = 0, ucs4Offset = 0, macOffset = 0;
    for (int32_t i = 0; i < numTables; ++i) {
        const int32_t platform = readUShort();
        const int32_t encodingId = readUShort();
        const uint32_t offset = readULong();
        // A Windows symbol subtable is what makes the font font-specific, even when a Unicode one
        // is present too.
        if (platform == 3 && encodingId == 0) {
            fontSpecific = true;
            symbolOffset = offset;
        } else if (platform == 3 && (encodingId == 1 || (encodingId >= 2 && encodingId <= 6))) {
            // The CJK subtables keep their codes as they stand.
            unicodeOffset = offset;
        } else if (platform == 3 && encodingId == 10) {
            ucs4Offset = offset;
        } else if (platform == 1 && encodingId == 0) {
            macOffset = offset;
        }
    }
    // The subtable's format, or -1 for a subtable the font does not have.
    const auto formatAt = [&](uint32_t offset) {
        if (offset == 0)
            return -1;
        seek(static_cast<int64_t>(cmap->offset) + offset);
        return readUShort();
    };
    // Reads the subtable at offset with the reader of its format, when it is one of those
    // allowed, into the map.
    const auto read = [&](uint32_t offset, TTFCMap& map, std::initializer_list<int32_t> formats) {
        // formatAt leaves the position just after the format field, where each reader begins. For
        // a missing subtable it gives -1, which is in none of the lists, so the map stays as it
        // is.
        const int32_t format = formatAt(offset);
        if (std::find(formats.begin(), formats.end(), format) == formats.end())
            return;
        CMapEntries entries;
        switch (format) {
        case 0:
            parseCMapFormat0(entries);
            break;
        case 4:
            parseCMapFormat4(entries);
            break;
        case 6:
            parseCMapFormat6(entries);
            break;
        default:
            parseCMapFormat12(entries);
            break;
        }
        map.merge(std::move(entries), maxMappedCodes);
    };
    // The Macintosh and symbol subtables both fill symbolCMap.
    read(macOffset, symbolCMap, {0, 4, 6});
    read(symbolOffset, symbolCMap, {4});
    read(unicodeOffset, unicodeCMap, {4});
    read(ucs4Offset, ucs4CMap, {0, 4, 6, 12});
}

// Skips the length and language; then one byte for each of the 256 codes gives its glyph.
void TTF::parseCMapFormat0(CMapEntries& out) {
    skip(4);
    for (int32_t code = 0; code < 256; ++code)
        mapCode(out, code, readUByte());
}

// Reads the segment form: parallel arrays give each segment its last code, first code, delta and
// range offset, and a glyph comes either from the delta alone or through the glyph id array behind
// them.
void TTF::parseCMapFormat4(CMapEntries& out) {
    const int32_t length = readUShort();
    skip(2);
    // The field holds twice the number of segments. The search fields skipped next are not needed,
    // as all segments are walked.
    const int32_t segCount = readUShort() / 2;
    skip(6);
    std::vector<int32_t> endCount(segCount), startCount(segCount), idDelta(segCount),
        idRangeOffset(segCount);
    for (int32_t& v : endCount)
        v = readUShort();
    // Skips the padding word between the end codes and the start codes.
    skip(2);
    for (int32_t& v : startCount)
        v = readUShort();
    for (int32_t& v : idDelta)
        v = readUShort();
    for (int32_t& v : idRangeOffset)
        v = readUShort();
    const bool withDttf = !dttf.glyphIds.empty();
    std::vector<int32_t> glyphIdArray;
    if (withDttf) {
        glyphIdArray = dttf.glyphIds;
    } else {
        // The fixed fields take 8 words and the four arrays one word per segment each, so a length
        // of 64 bytes with 3 segments leaves 32 - 8 - 12 = 12 glyph ids. A length too small for
        // its segments leaves none.
        glyphIdArray.resize(static_cast<size_t>(std::max(0, length / 2 - 8 - 4 * segCount)));
        for (int32_t& v : glyphIdArray)
            v = readUShort();
    }
    const int64_t arraySize = static_cast<int64_t>(glyphIdArray.size());
    // Segments that are not ascending, or that overlap an earlier one, are skipped; the others
    // hold at most 65536 codes together.
    std::vector<bool> taken(segCount, false);
    // Counts the codes of the segments kept, so that the entries can be reserved in one step.
    size_t codes = 0;
    int32_t previousEnd = -1;
    for (int32_t i = 0; i < segCount; ++i) {
        if (startCount[i] > endCount[i] || startCount[i] <= previousEnd)
            continue;
        taken[i] = true;
        previousEnd = endCount[i];
        codes += static_cast<size_t>(endCount[i] - startCount[i] + 1);
    }
    out.reserve(std::min(codes, maxMappedCodes));
    for (int32_t i = 0; i < segCount; ++i) {
        if (!taken[i])
            continue;
        const int32_t start = startCount[i], end = endCount[i];
        // Code 0xFFFF belongs to the segment that closes the table and is not mapped.
        for (int32_t c = start; c <= end && c != 0xFFFF; ++c) {
            int32_t glyph;
            if (idRangeOffset[i] == 0) {
                // Deltas work modulo 65536, so a negative one can be read as unsigned: code 65
                // with delta 65507 (-29) gives 65572, and the mask leaves glyph 36.
                glyph = (c + idDelta[i]) & 0xFFFF;
            } else if (idDelta[i] == 0 && withDttf) {
                glyph = readUShort();
            } else {
                // The range offset counts bytes from its own place in its array, so the rest of
                // that array is subtracted to get an index into the glyph ids. With 3 segments,
                // segment 1, offset 8 and the third code of the segment, this is 4 + 1 - 3 + 2 =
                // 4.
                const int64_t index = idRangeOffset[i] / 2 + i - segCount + (c - start);
                // An index outside the array leaves only this code unmapped.
                if (index < 0 || index >= arraySize)
                    continue;
                glyph = (glyphIdArray[index] + idDelta[i]) & 0xFFFF;
            }
            // Symbol fonts keep their codes in the private range from 0xF000; they are folded to
            // one byte, so 0xF041 is found as 0x41.
            const int32_t code = fontSpecific && (c & 0xFF00) == 0xF000 ? c & 0xFF : c;
            mapCode(out, code, glyph);
        }
    }
}

// One dense run of codes: glyph i of the list belongs to firstCode + i.
void TTF::parseCMapFormat6(CMapEntries& out) {
    skip(4);
    const int32_t firstCode = readUShort();
    const int32_t entryCount = readUShort();
    for (int32_t i = 0; i < entryCount; ++i)
        mapCode(out, firstCode + i, readUShort());
}

// Reads groups of consecutive codes that map to consecutive glyphs, which can reach beyond the
// BMP. The values are held in 64 bits because each field is an unsigned 32-bit number and sums of
// them could overflow.
void TTF::parseCMapFormat12(CMapEntries& out) {
    skip(2);
    const int64_t length = readULong();
    skip(4);
    // The group count is limited to what the declared length has room for after the 16-byte
    // header, at 12 bytes a group.
    const int64_t nGroups =
        std::min<int64_t>(readULong(), std::max<int64_t>(0, (length - 16) / 12));
    // Groups above the last code, not ascending, or overlapping an earlier one are skipped;
    // codes past the last glyph are not mapped.
    struct Group {
        int64_t first, last, glyph;
    };
    std::vector<Group> groups;
    int64_t previousEnd = -1;
    size_t codes = 0;
    for (int64_t i = 0; i < nGroups; ++i) {
        Group g;
        g.first = readULong();
        g.last = std::min<int64_t>(readULong(), lastCode);
        g.glyph = readULong();
        if (g.first > g.last || g.first <= previousEnd)
            continue;
        // Taken before the group is shortened to the glyphs that exist, so a later group is
        // compared with the full range of codes.
        previousEnd = g.last;
        // With 100 glyphs, a group of codes 65 to 90 starting at glyph 90 is cut to 65 to 74, the
        // codes of glyphs 90 to 99. A group starting past the last glyph ends before it begins and
        // is dropped below.
        g.last = std::min(g.last, g.first + (numGlyphs - 1 - g.glyph));
        if (g.last < g.first)
            continue;
        groups.push_back(g);
        codes += static_cast<size_t>(g.last - g.first + 1);
    }
    out.reserve(std::min(codes, maxMappedCodes));
    for (const Group& g : groups)
        for (int64_t c = g.first; c <= g.last && out.size() < maxMappedCodes; ++c)
            mapCode(out, static_cast<int32_t>(c), static_cast<int32_t>(g.glyph + (c - g.first)));
}

// Reads the horizontal pair kerning of format 0 subtables into the map that getKerning searches,
// in thousandths of the em. The table is optional, and a pair that occurs again replaces the
// earlier value.
void TTF::parseKerning() {
    const TTFTableEntry* kern = findTable("kern");
    if (kern == nullptr)
        return;
    const int64_t end = static_cast<int64_t>(kern->offset) + kern->length;
    seek(static_cast<int64_t>(kern->offset) + 2);
    const int32_t nTables = readUShort();
    int64_t start = static_cast<int64_t>(kern->offset) + 4;
    for (int32_t t = 0; t < nTables && start + kernSubtableHeader <= end; ++t) {
        seek(start);
        skip(2);
        const int32_t length = readUShort();
        const int32_t coverage = readUShort();
        // A length shorter than the subtable's own header cannot lead to the next subtable, so the
        // walk ends.
        if (length < kernSubtableHeader)
            break;
        const int64_t subtableEnd = std::min<int64_t>(start + length, end);
        // Accepts format 0 with the horizontal bit set; the override bit is masked out, so 0x0001
        // and 0x0009 pass. Minimum values, cross-stream and vertical kerning are passed over.
        if ((coverage & ~0x8) == 1 && start + kernFormat0Header <= subtableEnd) {
            // A subtable of 38 bytes has room for (38 - 14) / 6 = 4 pairs, whatever count it
            // declares.
            const int64_t held = (subtableEnd - start - kernFormat0Header) / kernPairSize;
            const int64_t nPairs = std::min<int64_t>(readUShort(), held);
            skip(6);
            for (int64_t p = 0; p < nPairs; ++p) {
                const uint32_t left = static_cast<uint32_t>(readUShort());
                const uint32_t right = static_cast<uint32_t>(readUShort());
                const int32_t value = readShort();
                if (left < static_cast<uint32_t>(numGlyphs) &&
                    right < static_cast<uint32_t>(numGlyphs))
                    // Pairs come sorted by key: the hint makes each insertion cheap.
                    kerning.insert_or_assign(kerning.end(), kerningKey(left, right),
                                             scaled(value, head.unitsPerEm));
            }
        }
        start += length;
    }
}

// Prepares access to the glyph boxes in glyf through the offsets in loca. A font without loca, as
// with CFF outlines, simply has no boxes, but loca without glyf is an error.
void TTF::parseBoundingBoxes() {
    const TTFTableEntry* headTable = findTable("head");
    if (headTable == nullptr)
        throw "TTF::parseBoundingBoxes ::: table 'head' should exist in TTF";
    seek(static_cast<int64_t>(headTable->offset) + headIndexToLocFormat);
    // The format says whether loca holds 16-bit offsets, stored halved, or 32-bit ones.
    const bool shortFormat = readShort() == 0;
    const TTFTableEntry* loca = findTable("loca");
    if (loca == nullptr)
        return;
    const TTFTableEntry* glyf = findTable("glyf");
    if (glyf == nullptr)
        throw "TTF::parseBoundingBoxes ::: table 'glyf' should exist in TTF";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // loca has one entry more than there are glyphs, because each glyph ends where the next
    // begins. The boxes refer to the font's own data, so they are valid only as long as it is.
    glyphBoxes = TTFGlyphBoxes(readGlyphSlots(loca->offset, loca->length, shortFormat, dttf,
                                              int64_t{numGlyphs} + 1, glyf->length),
                               data + glyf->offset);
}
