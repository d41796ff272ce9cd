// The TrueType subsetter. Every size of the output comes from bytes that were actually copied
// from slots that lie in glyf, so an inconsistent loca can only empty glyphs, never make the
// output larger than the source's glyph data.
#include "pdf/font/TTFSubSet.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

// Cuts a font down to the requested glyphs and the components they are built from. Glyph ids stay
// as they were: a dropped glyph becomes an empty slot in loca, so composite references, hmtx and
// cmap can be copied unchanged. subset() first reads the directory and loca, then grows the glyph
// list, plans the copies and their sizes, and only then allocates and writes the output. A font
// whose dttf table lists glyph ids takes its own branch in these steps: the listed glyphs are all
// kept, and hmtx is rebuilt.
constexpr uint32_t sfntTrueType = 0x00010000;
// The 32-bit sum of a finished font file, with head's adjustment in place, has to come to this
// value.
constexpr uint32_t checksumMagic = 0xB1B0AFBA;
// Lengths and field positions in bytes, counted from the start of the table concerned.
constexpr int64_t headLength = 54;
constexpr int64_t headIndexToLocFormat = 50;
constexpr int64_t headCheckSumAdjustment = 8;
constexpr int64_t maxpNumGlyphs = 4;
constexpr int64_t maxpLength = 6;
constexpr int64_t hheaNumberOfHMetrics = 34;
constexpr int64_t hheaLength = 36;
// Short loca entries store half the offset in 16 bits, so the limit is 2 * 0xFFFF = 131070.
constexpr uint32_t longestShortOffset = 0x1FFFE;

constexpr int32_t moreComponents = 0x0020;
constexpr int32_t argsAreWords = 0x0001;
constexpr int32_t haveScale = 0x0008;
constexpr int32_t haveXYScale = 0x0040;
constexpr int32_t haveTwoByTwo = 0x0080;

// Each list in ascending byte order, as a font's table directory must be.
constexpr std::array<std::string_view, 9> glyphTables = {"cvt ", "fpgm", "glyf", "head", "hhea",
                                                         "hmtx", "loca", "maxp", "prep"};
constexpr std::array<std::string_view, 10> glyphTablesWithCmap = {
    "cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"};
constexpr std::array<std::string_view, 12> glyphTablesWithNames = {
    "OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "prep"};

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
uint32_t padded(uint32_t length) {
    return (length + 3) & ~3u;
}

void putUShort(unsigned char* p, uint32_t value) {
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value);
}

void putULong(unsigned char* p, uint32_t value) {
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

unsigned char* outputAt(std::string& output, int64_t position) {
    return reinterpret_cast<unsigned char*>(output.data()) + position;
}

} // namespace

TTFSubSet::TTFSubSet(const std::string& fontPath, std::string fontData, int64_t startPosition,
                     const PdfGlyphMap& glyphs, uint32_t face, bool cmap, bool names)
    : TTFSubSet(fontPath, std::string_view(), startPosition, glyphs, face, cmap, names) {
    // The constructor delegated to only records glyph ids and reads no font data, so the bytes can
    // be handed over after it.
    own(std::move(fontData));
}

// glyphDepth has one entry per 16-bit glyph id; -1 marks a glyph not kept, any other value the
// composite depth at which it was first added.
TTFSubSet::TTFSubSet(const std::string& fontPath, std::string_view fontData, int64_t startPosition,
                     const PdfGlyphMap& glyphs, uint32_t face, bool cmap, bool names)
    : path(fontPath), keepCmap(cmap), keepNames(names), glyphDepth(65536, -1), faceOffset(face) {
    borrow(fontData);
    pos = startPosition;
    for (const auto& entry : glyphs)
        addGlyph(entry.first, 0);
}

// Each step uses what the ones before it left in members, so the order is fixed. Meant for one
// call per object: the steps move or change that state and the result is moved out.
std::string TTFSubSet::subset() {
    gen_subTabDir();
    readLoca();
    flatGlyphs();
    gen_newGlyfLoca();
    gen_DttfHmtxTab();
    gen_locaBytes();
    assembleFont();
    output.resize(static_cast<size_t>(outputPos));
    return std::move(output);
}

int64_t TTFSubSet::readBytesAt(std::vector<unsigned char>& buffer, size_t index, int64_t n) {
    if (pos < 0 || pos >= size() || index >= buffer.size() || n <= 0)
        return 0;
    // The least of the request, the data left and the room left: 100 bytes asked with 30 left and
    // room for 50 give 30.
    n = std::min({n, size() - pos, static_cast<int64_t>(buffer.size() - index)});
    std::copy_n(take(n), n, buffer.begin() + static_cast<std::ptrdiff_t>(index));
    return n;
}

// Writes into space that must already exist: output is sized once in assembleFont and does not
// grow here.
void TTFSubSet::writeUShort(int32_t value) {
    putUShort(outputAt(output, outputPos), static_cast<uint32_t>(value));
    outputPos += 2;
}

void TTFSubSet::writeULong(uint32_t value) {
    putULong(outputAt(output, outputPos), value);
    outputPos += 4;
}

void TTFSubSet::writeTag(const std::string& tag) {
    std::copy(tag.begin(), tag.end(), output.begin() + outputPos);
    outputPos += static_cast<int64_t>(tag.size());
}

// Sums big-endian 32-bit words modulo 2^32. One to three bytes left over count as if followed by
// zeros: 01 02 adds 0x01020000. The sum of a table is therefore the same with or without its zero
// padding.
uint32_t TTFSubSet::calcChecksum(const unsigned char* bytes, size_t length) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
        sum += fontU32(bytes + i);
    uint32_t last = 0;
    for (size_t k = 0; i + k < length; ++k)
        last |= static_cast<uint32_t>(bytes[i + k]) << (24 - 8 * k);
    return sum + last;
}

const TTFSubSet::TableRecord* TTFSubSet::findTable(const std::string& tag) const {
    const auto it = tables.find(tag);
    return it == tables.end() ? nullptr : &it->second;
}

// A glyph enters the list once, at the depth it is first met. That also ends the walk in
// flatGlyphs when composites refer to each other in a circle.
void TTFSubSet::addGlyph(int32_t glyph, int32_t depth) {
    if (glyph < 0 || glyph >= static_cast<int32_t>(glyphDepth.size()) || glyphDepth[glyph] >= 0)
        return;
    glyphDepth[glyph] = static_cast<int8_t>(depth);
    glyphList.push_back(glyph);
}

void TTFSubSet::gen_subTabDir() {
    // For a collection this is the directory of the chosen face; the table offsets in it still
    // count from the start of the data.
    seek(faceOffset);
    if (readULong() != sfntTrueType)
        throw "TTFSubSet::gen_subTabDir ::: wrong true type file";
    const int32_t numTables = readUShort();
    // Passes searchRange, entrySelector and rangeShift, which assembleFont computes afresh.
    skip(6);
    for (int32_t i = 0; i < numTables; ++i) {
        std::string tag = readTag(4);
        TableRecord record;
        record.checkSum = readULong();
        record.offset = readULong();
        record.length = readULong();
        // assembleFont copies tables straight from these offsets and lengths, so a table reaching
        // past the data has to stop here.
        if (!holds(record.offset, record.length))
            throw eof;
        tables[std::move(tag)] = record;
    }
}

void TTFSubSet::readLoca() {
    const TableRecord* head = findTable("head");
    if (head == nullptr)
        throw "TTFSubSet::readLoca ::: table 'head' should exist in TTF";
    // Covers the read of the loca format at byte 50 and the later write of the checksum adjustment
    // at byte 8.
    if (head->length < headLength)
        throw eof;
    seek(head->offset + headIndexToLocFormat);
    shortOffsets = readShort() == 0;
    loca = findTable("loca");
    if (loca == nullptr)
        throw "TTFSubSet::readLoca ::: table 'loca' should exist in TTF";
    if (const TableRecord* table = findTable("dttf"))
        dttf = readDttf(table->offset);
    if (const TableRecord* maxp = findTable("maxp"))
        numGlyphs = readNumGlyphs(maxp->offset, maxp->length);
    // An ordinary font has its loca read in flatGlyphs, once the length of glyf is known.
    if (dttf.glyphIds.empty())
        return;
    // One entry more than there are glyphs, as the last marks the end of the last glyph. The sum
    // is made in 64 bits so that it cannot overflow.
    dttfOffsets =
        readLocaOffsets(loca->offset, loca->length, shortOffsets, dttf, int64_t{numGlyphs} + 1);
    // A zero inside the list takes the offset before it, so the offsets do not fall back to 0: 0,
    // 0, 120, 0, 0, 300 becomes 0, 0, 120, 120, 120, 300. The first and last entries are left
    // alone.
    for (size_t i = 1; i + 1 < dttfOffsets.size(); ++i)
        if (dttfOffsets[i] == 0)
            dttfOffsets[i] = dttfOffsets[i - 1];
}

void TTFSubSet::flatGlyphs() {
    const TableRecord* glyf = findTable("glyf");
    if (glyf == nullptr)
        throw "TTFSubSet::flatGlyphs ::: table 'glyf' should exist in TTF";
    glyfOffset = glyf->offset;
    glyfLength = glyf->length;
    if (dttf.glyphIds.empty())
        slots = readGlyphSlots(loca->offset, loca->length, shortOffsets, dttf,
                               int64_t{numGlyphs} + 1, glyfLength);
    else
        slots = TTFGlyphSlots(std::move(dttfOffsets), glyfLength);
    // Glyph 0, the missing glyph, is kept whatever was asked for, as a TrueType font needs it.
    addGlyph(0, 0);
    // The list grows while it is walked: components of components are kept too.
    for (size_t i = 0; i < glyphList.size(); ++i)
        checkGlyphComposite(glyphList[i], glyphDepth[glyphList[i]]);
}

void TTFSubSet::checkGlyphComposite(int32_t glyph, int32_t depth) {
    const uint32_t length = slots.length(static_cast<size_t>(glyph));
    if (length == 0)
        return;
    const int64_t start = int64_t{glyfOffset} + slots.offset(static_cast<size_t>(glyph));
    // Components are read inside the glyph's own slot only.
    const int64_t end = start + length;
    seek(start);
    // A negative contour count marks a composite; a simple glyph has no components to follow. The
    // 2 bytes read here and the 8 of the box skipped next make up the 10-byte header.
    if (end - start < 10 || readShort() >= 0)
        return;
    skip(8);
    // A component record starts with 4 bytes, flags and glyph id, which must still lie in the
    // slot.
    while (tell() + 4 <= end) {
        const int32_t flags = readUShort();
        const int32_t component = readUShort();
        // A glyph at the depth limit is kept, but its own components are not added through it.
        if (depth < maxCompositeDepth)
            addGlyph(component, depth + 1);
        if ((flags & moreComponents) == 0)
            break;
        // The arguments and the optional transform have to be skipped by exact size, or the next
        // record would be read from the wrong place. Flags 0x0029 mean word arguments, one scale
        // and more to come: 4 + 2 = 6 bytes.
        int64_t arguments = (flags & argsAreWords) != 0 ? 4 : 2;
        if ((flags & haveScale) != 0)
            arguments += 2;
        else if ((flags & haveXYScale) != 0)
            arguments += 4;
        if ((flags & haveTwoByTwo) != 0)
            arguments += 8;
        skip(arguments);
    }
}

void TTFSubSet::gen_newGlyfLoca() {
    const size_t entries = slots.entries();
    // A dttf font keeps all its listed glyphs, whatever was requested. The ids are sorted and made
    // unique because writeLoca fills its entries in ascending order.
    std::vector<int32_t> glyphs = dttf.glyphIds.empty() ? glyphList : dttf.glyphIds;
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());

    // The length of each glyph to copy; the copies together never exceed glyf. Glyph ids past
    // loca have no entry to take them.
    copiedLengths.clear();
    glyfPieces.clear();
    extraLocaEntry = false;
    // 64 bits, so that adding a length cannot wrap before it is compared with glyfLength.
    uint64_t total = 0;
    // Where the reader stands after the copies so far.
    int64_t position = tell();
    for (const int32_t glyph : glyphs) {
        const size_t g = static_cast<size_t>(glyph);
        // The ids ascend, so all that follow are out of range too.
        if (g >= entries)
            break;
        uint32_t length = slots.length(g);
        // With glyphs 2 and 5 listed and offsets 0, 0, 120, 120, 120, 300, the slot of glyph 2
        // looks empty because entry 3 was filled in. Its real end is the offset of glyph 5, which
        // gives it 300 - 120 = 180 bytes.
        if (!dttf.glyphIds.empty() && g + 1 < entries && slots.offset(g) == slots.offset(g + 1)) {
            // The slot of a dttf glyph runs to the offset of the glyph after it in the list.
            const auto it = std::find(dttf.glyphIds.begin(), dttf.glyphIds.end(), glyph);
            if (it != dttf.glyphIds.end() && it + 1 != dttf.glyphIds.end() &&
                static_cast<size_t>(*(it + 1)) < entries &&
                slots.offset(*(it + 1)) > slots.offset(g) && slots.offset(*(it + 1)) <= glyfLength)
                length = slots.offset(*(it + 1)) - slots.offset(g);
        }
        // Overlapping slots could add up to more than glyf holds; a glyph that would pass that
        // limit is emptied instead.
        if (total + length > glyfLength)
            length = 0;
        copiedLengths.emplace_back(g, length);
        if (length > 0) {
            position = int64_t{glyfOffset} + slots.offset(g);
            glyfPieces.push_back({position, length});
            position += length;
        } else if (!dttf.glyphIds.empty() && g + 1 == entries && total < glyfLength) {
            // The last glyph of a dttf font takes the rest of glyf, from where the last copy
            // ended, and one more loca entry.
            const uint32_t rest = glyfLength - static_cast<uint32_t>(total);
            // Cut to what the data still holds from position on, since assembleFont copies the
            // piece without a further check.
            const int64_t n =
                position >= 0 && position < size() ? std::min<int64_t>(rest, size() - position) : 0;
            if (n > 0)
                glyfPieces.push_back({position, static_cast<uint32_t>(n)});
            copiedLengths.back().second = static_cast<uint32_t>(n);
            // This glyph sits on the last loca entry, which gives only its start; the extra entry
            // gives its end.
            extraLocaEntry = true;
            total += static_cast<uint64_t>(n);
            seek(position + n);
            // total already includes these bytes, so the addition at the end of the loop must not
            // run.
            continue;
        }
        total += length;
    }
    // Fits 32 bits, as total was kept within glyfLength.
    newGlyfLength = static_cast<uint32_t>(total);
}

void TTFSubSet::gen_DttfHmtxTab() {
    const TableRecord* hmtx = findTable("hmtx");
    if (hmtx == nullptr)
        throw "TTFSubSet::gen_DttfHmtxTab ::: table 'hmtx' should exist in TTF";
    // The hmtx of an ordinary font is copied as it stands, since glyph ids do not change.
    if (dttf.glyphIds.empty())
        return;
    const size_t entries = static_cast<size_t>(dttf.highestGlyph()) + 1;
    std::vector<int32_t> advances(entries, 0), bearings(entries, 0);
    seek(hmtx->offset);
    // The source holds one advance and bearing pair per listed glyph, in list order; here each
    // moves to the place of its glyph id. With ids 3 and 7, the second pair goes to byte 28 of a
    // 32-byte table, and the glyphs not listed get zeros.
    for (int32_t glyph : dttf.glyphIds) {
        const int32_t advance = readUShort();
        const int32_t bearing = readUShort();
        if (static_cast<size_t>(glyph) < entries) {
            advances[glyph] = advance;
            bearings[glyph] = bearing;
        }
    }
    newHmtxLength = static_cast<uint32_t>(4 * entries);
    newHmtx.assign(padded(newHmtxLength), 0);
    for (size_t g = 0; g < entries; ++g) {
        putUShort(&newHmtx[4 * g], static_cast<uint32_t>(advances[g]));
        putUShort(&newHmtx[4 * g + 2], static_cast<uint32_t>(bearings[g]));
    }
}

// Settles the size of loca only; writeLoca fills it in place later. It has to follow
// gen_newGlyfLoca, which decides on the extra entry and the length of glyf. The source's format is
// kept because head is copied with its format field unchanged.
void TTFSubSet::gen_locaBytes() {
    const size_t entries = slots.entries() + (extraLocaEntry ? 1 : 0);
    newLocaLength = static_cast<uint32_t>((shortOffsets ? 2 : 4) * entries);
    // The entries never decrease: the last, the length of the new glyf, is the largest.
    if (shortOffsets && entries > 0 && newGlyfLength > longestShortOffset)
        throw "TTFSubSet::gen_locaBytes ::: glyph data too long for short offsets";
}

void TTFSubSet::writeLoca(unsigned char* out) const {
    // Entries from..to - 1 all hold value.
    const auto fill = [this, out](size_t from, size_t to, uint32_t value) {
        if (shortOffsets)
            for (size_t i = from; i < to; ++i)
                putUShort(out + 2 * i, value / 2);
        else
            for (size_t i = from; i < to; ++i)
                putULong(out + 4 * i, value);
    };
    // Entry i: the length of the glyphs copied before glyph i.
    uint32_t running = 0;
    size_t next = 0;
    // With 5 entries and glyph 0 of 20 bytes and glyph 2 of 40 copied, the offsets are 0, 20, 20,
    // 60, 60: glyphs 1 and 3 start where they end. Short format stores 0, 10, 10, 30, 30. The
    // glyph ids must ascend and lie below slots.entries(), as gen_newGlyfLoca sees to.
    for (const auto& [glyph, length] : copiedLengths) {
        fill(next, glyph + 1, running);
        next = glyph + 1;
        running += length;
    }
    fill(next, slots.entries() + (extraLocaEntry ? 1 : 0), running);
}

void TTFSubSet::assembleFont() {
    std::vector<std::string_view> list;
    // keepNames wins over keepCmap, and its list includes cmap as well.
    if (keepNames)
        list.assign(glyphTablesWithNames.begin(), glyphTablesWithNames.end());
    else if (keepCmap)
        list.assign(glyphTablesWithCmap.begin(), glyphTablesWithCmap.end());
    else
        list.assign(glyphTables.begin(), glyphTables.end());

    // What each kept table is made of: a new buffer, the source bytes, or (glyf and loca)
    // what is written in place.
    struct Kept {
        std::string tag;
        // Null for glyf and loca; otherwise borrowed from the source data or newHmtx, both of
        // which must stay unchanged until the copy below.
        const unsigned char* bytes;
        uint32_t length;
        uint32_t offset = 0;
    };
    const bool withDttf = !dttf.glyphIds.empty();
    const auto* source = reinterpret_cast<const unsigned char*>(bytes.data());
    std::vector<Kept> kept;
    for (std::string_view tag : list) {
        const TableRecord* record = findTable(std::string(tag));
        // A table the font lacks is left out of the directory, as cvt, fpgm and prep may well be.
        if (record == nullptr)
            continue;
        if (tag == "glyf")
            kept.push_back({std::string(tag), nullptr, newGlyfLength});
        else if (tag == "loca")
            kept.push_back({std::string(tag), nullptr, newLocaLength});
        else if (tag == "hmtx" && withDttf)
            kept.push_back({std::string(tag), newHmtx.data(), newHmtxLength});
        else
            kept.push_back({std::string(tag), source + record->offset, record->length});
    }

    const auto numTables = static_cast<int32_t>(kept.size());
    // The offset table takes 12 bytes and each directory entry 16, so with 9 tables the first one
    // starts at 156. Each table then begins at a multiple of 4.
    uint64_t total = 12 + 16 * static_cast<uint64_t>(numTables);
    for (Kept& table : kept) {
        table.offset = static_cast<uint32_t>(total);
        total += padded(table.length);
    }
    // Offsets were cut to 32 bits above; the 64-bit total shows whether that lost anything before
    // one of them is used.
    if (total > UINT32_MAX)
        throw "TTFSubSet::assembleFont ::: font too large";
    // Filling with zeros also supplies the padding between tables.
    output.assign(static_cast<size_t>(total), '\0');
    outputPos = 0;

    // Ends as the base 2 logarithm of numTables, rounded down. For 9 tables it is 3, searchRange
    // is 16 * 8 = 128 and the last field 144 - 128 = 16.
    int32_t selector = 0;
    while ((2 << selector) <= numTables)
        ++selector;
    const int32_t searchRange = 16 << selector;
    writeULong(sfntTrueType);
    writeUShort(numTables);
    writeUShort(searchRange);
    writeUShort(selector);
    writeUShort(16 * numTables - searchRange);

    unsigned char* head = nullptr;
    // The tables go in before their directory entries, because the checksums need the final bytes.
    // They are placed by offset, so outputPos stays at 12, where the directory begins.
    for (const Kept& table : kept) {
        unsigned char* at = outputAt(output, table.offset);
        if (table.tag == "glyf") {
            unsigned char* to = at;
            for (const GlyphCopy& piece : glyfPieces)
                to = std::copy_n(source + piece.from, piece.length, to);
        } else if (table.tag == "loca") {
            writeLoca(at);
        } else {
            std::copy_n(table.bytes, table.length, at);
        }
        if (table.tag == "head") {
            head = at;
            // The checksum of head is defined with this field at zero, and the sum of the file is
            // taken the same way.
            putULong(head + headCheckSumAdjustment, 0);
        } else if (withDttf && table.tag == "maxp") {
            if (table.length < maxpLength)
                throw eof;
            // The rebuilt hmtx has one full pair for each glyph up to the highest listed, so the
            // glyph count here and the metrics count in hhea must both say that number.
            putUShort(at + maxpNumGlyphs, static_cast<uint32_t>(dttf.highestGlyph() + 1));
        } else if (withDttf && table.tag == "hhea") {
            if (table.length < hheaLength)
                throw eof;
            putUShort(at + hheaNumberOfHMetrics, static_cast<uint32_t>(dttf.highestGlyph() + 1));
        }
    }
    // The file's sum is that of its offset table and directory plus the tables' sums: each
    // table starts on a 4-byte boundary and its padding is zero.
    uint32_t fileSum = 0;
    for (const Kept& table : kept) {
        const uint32_t sum = calcChecksum(outputAt(output, table.offset), table.length);
        fileSum += sum;
        writeTag(table.tag);
        writeULong(sum);
        writeULong(table.offset);
        writeULong(table.length);
    }
    // outputPos now stands at the end of the directory, so this adds just the header and the
    // entries.
    fileSum += calcChecksum(outputAt(output, 0), static_cast<size_t>(outputPos));
    // Has to come after all sums are taken. The subtraction wraps modulo 2^32 as intended, and the
    // directory keeps the sum of head made with the field at zero.
    if (head != nullptr)
        putULong(head + headCheckSumAdjustment, checksumMagic - fileSum);
    // subset() cuts output to outputPos, which until now covered only the header and directory.
    outputPos = static_cast<int64_t>(output.size());
}
