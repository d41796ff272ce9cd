// Reads the charset of a CFF font program: header, Name INDEX, Top DICT INDEX (the charset,
// CharStrings and ROS operators of the first font), String INDEX, the CharStrings count, and
// the charset in format 0, 1 or 2 or by the id of a predefined one.
#include "pdf/font/CffCharset.h"

#include <array>

namespace {

// The strings every CFF program knows by id, and the string ids of the predefined Expert and
// Expert Subset charsets (the ISOAdobe charset is ids 0 to 228 in order).
// clang-format off
constexpr std::array<std::string_view, 391> standardStrings = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quoteright", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "colon", "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E",
    "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
    "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "quoteleft",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
    "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
    "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency",
    "quotesingle", "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl",
    "endash", "dagger", "daggerdbl", "periodcentered", "paragraph", "bullet", "quotesinglbase",
    "quotedblbase", "quotedblright", "guillemotright", "ellipsis", "perthousand", "questiondown",
    "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "ring",
    "cedilla", "hungarumlaut", "ogonek", "caron", "emdash", "AE", "ordfeminine", "Lslash",
    "Oslash", "OE", "ordmasculine", "ae", "dotlessi", "lslash", "oslash", "oe", "germandbls",
    "onesuperior", "logicalnot", "mu", "trademark", "Eth", "onehalf", "plusminus", "Thorn",
    "onequarter", "divide", "brokenbar", "degree", "thorn", "threequarters", "twosuperior",
    "registered", "minus", "eth", "multiply", "threesuperior", "copyright", "Aacute",
    "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex",
    "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute",
    "Ocircumflex", "Odieresis", "Ograve", "Otilde", "Scaron", "Uacute", "Ucircumflex", "Udieresis",
    "Ugrave", "Yacute", "Ydieresis", "Zcaron", "aacute", "acircumflex", "adieresis", "agrave",
    "aring", "atilde", "ccedilla", "eacute", "ecircumflex", "edieresis", "egrave", "iacute",
    "icircumflex", "idieresis", "igrave", "ntilde", "oacute", "ocircumflex", "odieresis", "ograve",
    "otilde", "scaron", "uacute", "ucircumflex", "udieresis", "ugrave", "yacute", "ydieresis",
    "zcaron", "exclamsmall", "Hungarumlautsmall", "dollaroldstyle", "dollarsuperior",
    "ampersandsmall", "Acutesmall", "parenleftsuperior", "parenrightsuperior", "twodotenleader",
    "onedotenleader", "zerooldstyle", "oneoldstyle", "twooldstyle", "threeoldstyle",
    "fouroldstyle", "fiveoldstyle", "sixoldstyle", "sevenoldstyle", "eightoldstyle",
    "nineoldstyle", "commasuperior", "threequartersemdash", "periodsuperior", "questionsmall",
    "asuperior", "bsuperior", "centsuperior", "dsuperior", "esuperior", "isuperior", "lsuperior",
    "msuperior", "nsuperior", "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "ffi",
    "ffl", "parenleftinferior", "parenrightinferior", "Circumflexsmall", "hyphensuperior",
    "Gravesmall", "Asmall", "Bsmall", "Csmall", "Dsmall", "Esmall", "Fsmall", "Gsmall", "Hsmall",
    "Ismall", "Jsmall", "Ksmall", "Lsmall", "Msmall", "Nsmall", "Osmall", "Psmall", "Qsmall",
    "Rsmall", "Ssmall", "Tsmall", "Usmall", "Vsmall", "Wsmall", "Xsmall", "Ysmall", "Zsmall",
    "colonmonetary", "onefitted", "rupiah", "Tildesmall", "exclamdownsmall", "centoldstyle",
    "Lslashsmall", "Scaronsmall", "Zcaronsmall", "Dieresissmall", "Brevesmall", "Caronsmall",
    "Dotaccentsmall", "Macronsmall", "figuredash", "hypheninferior", "Ogoneksmall", "Ringsmall",
    "Cedillasmall", "questiondownsmall", "oneeighth", "threeeighths", "fiveeighths",
    "seveneighths", "onethird", "twothirds", "zerosuperior", "foursuperior", "fivesuperior",
    "sixsuperior", "sevensuperior", "eightsuperior", "ninesuperior", "zeroinferior", "oneinferior",
    "twoinferior", "threeinferior", "fourinferior", "fiveinferior", "sixinferior", "seveninferior",
    "eightinferior", "nineinferior", "centinferior", "dollarinferior", "periodinferior",
    "commainferior", "Agravesmall", "Aacutesmall", "Acircumflexsmall", "Atildesmall",
    "Adieresissmall", "Aringsmall", "AEsmall", "Ccedillasmall", "Egravesmall", "Eacutesmall",
    "Ecircumflexsmall", "Edieresissmall", "Igravesmall", "Iacutesmall", "Icircumflexsmall",
    "Idieresissmall", "Ethsmall", "Ntildesmall", "Ogravesmall", "Oacutesmall", "Ocircumflexsmall",
    "Otildesmall", "Odieresissmall", "OEsmall", "Oslashsmall", "Ugravesmall", "Uacutesmall",
    "Ucircumflexsmall", "Udieresissmall", "Yacutesmall", "Thornsmall", "Ydieresissmall", "001.000",
    "001.001", "001.002", "001.003", "Black", "Bold", "Book", "Light", "Medium", "Regular",
    "Roman", "Semibold",
};

// The index is the glyph id and the value a string id. Slot 0 is ".notdef" and slot 12 holds 13,
// so glyph 12 is "comma". Every value is below 391, which lets glyphNames index standardStrings
// with it unchecked, and 0 appears in slot 0 alone, which frees 0 to mean "no name" for later
// glyphs.
constexpr std::array<uint16_t, 166> expertSids = {
    0, 1, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 13, 14, 15, 99, 239, 240, 241, 242,
    243, 244, 245, 246, 247, 248, 27, 28, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259,
    260, 261, 262, 263, 264, 265, 266, 109, 110, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276,
    277, 278, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295,
    296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314,
    315, 316, 317, 318, 158, 155, 163, 319, 320, 321, 322, 323, 324, 325, 326, 150, 164, 169, 327,
    328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 344, 345, 346,
    347, 348, 349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364, 365,
    366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378,
};

// Laid out like expertSids, by glyph id, so the order matters: slot 2 holds 231, which makes glyph
// 2 "dollaroldstyle". Glyph 87 and those after it have no entry.
constexpr std::array<uint16_t, 87> expertSubsetSids = {
    0, 1, 231, 232, 235, 236, 237, 238, 13, 14, 15, 99, 239, 240, 241, 242, 243, 244, 245, 246,
    247, 248, 27, 28, 249, 250, 251, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264,
    265, 266, 109, 110, 267, 268, 269, 270, 272, 300, 301, 302, 305, 314, 315, 158, 155, 163, 320,
    321, 322, 323, 324, 325, 326, 150, 164, 169, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336,
    337, 338, 339, 340, 341, 342, 343, 344, 345, 346,
};
// clang-format on

constexpr uint32_t isoAdobeLastSid = 228;
// Ids from 391 up to this limit count into the font's own String INDEX; a larger one is refused
// even if that INDEX had room for it.
constexpr uint32_t maxSid = 64999;
// Operands a DICT may stack before an operator.
constexpr size_t maxOperands = 48;
// Operators as readTopDict forms them: a one-byte operator is its own value, and one escaped by
// byte 12 carries 0x0C in the high byte. ROS is thus 0x0C1E and cannot be confused with a one-byte
// operator.
constexpr int32_t opCharset = 15;
constexpr int32_t opCharStrings = 17;
constexpr int32_t opRos = 0x0C00 | 30;

// Throws the pointer itself, so handlers must catch const char* and the text must outlive the
// unwinding. The callers here pass string literals, which do; a buffer built on the spot would
// not.
[[noreturn]] void fail(const char* why) {
    throw why;
}

// Bounded big-endian reads over the program.
class Bytes {
public:
    // Keeps a view and copies nothing, so the viewed bytes must outlive this object and the views
    // it hands out.
    explicit Bytes(std::string_view data) : data(data) {}

    // Signed, so that offsets which come out negative compare as negative instead of turning into
    // huge unsigned values.
    int64_t size() const { return static_cast<int64_t>(data.size()); }
    // True when the n bytes from at lie in the data. The length is compared with what remains
    // after at, because at + n could overflow. An empty range at the very end counts as held.
    bool holds(int64_t at, int64_t n) const {
        return at >= 0 && n >= 0 && at <= size() && n <= size() - at;
    }
    // Reads n bytes, most significant first: 0x01 0x2C gives 1 * 256 + 44 = 300. The result has 32
    // bits, so n must not exceed 4 or the leading bytes would be shifted out.
    uint32_t card(int64_t at, int32_t n) const {
        if (!holds(at, n))
            fail("CffCharset::glyphNames ::: the font program ends too soon");
        uint32_t v = 0;
        // The cast to unsigned char matters: where char is signed, a byte of 0x80 or more would be
        // sign-extended and set all the higher bits.
        for (int32_t i = 0; i < n; ++i)
            v = v << 8 | static_cast<unsigned char>(data[static_cast<size_t>(at + i)]);
        return v;
    }
    uint32_t u8(int64_t at) const { return card(at, 1); }
    uint32_t u16(int64_t at) const { return card(at, 2); }
    std::string_view view(int64_t at, int64_t n) const {
        if (!holds(at, n))
            fail("CffCharset::glyphNames ::: the font program ends too soon");
        return data.substr(static_cast<size_t>(at), static_cast<size_t>(n));
    }

private:
    std::string_view data;
};

// An INDEX: a count, an offset size and count + 1 offsets into the data that follows them.
// Every offset is checked when it is read: the first is 1, none goes back, none leaves the
// program.
class Index {
public:
    // Checks the offset table and its two ends, and finds where the INDEX stops. With count 2 and
    // offset size 1 at byte 100, the offsets fill 103 to 105 and the data starts at 106; if the
    // last offset is 9, the data is 8 bytes long and end is 114.
    Index(const Bytes& bytes, int64_t at) : bytes(bytes) {
        count = bytes.u16(at);
        // An empty INDEX is its count alone, with no offset size, offsets or data, so the next
        // structure follows after two bytes.
        if (count == 0) {
            end = at + 2;
            return;
        }
        offSize = static_cast<int32_t>(bytes.u8(at + 2));
        if (offSize < 1 || offSize > 4)
            fail("CffCharset::glyphNames ::: an INDEX has a bad offset size");
        offsets = at + 3;
        const int64_t tableLength = (static_cast<int64_t>(count) + 1) * offSize;
        if (!bytes.holds(offsets, tableLength))
            fail("CffCharset::glyphNames ::: the font program ends too soon");
        // Offsets count from 1, so this is the byte before the data, and adding an offset to it
        // gives the position directly.
        dataStart = offsets + tableLength - 1;
        if (offset(0) != 1)
            fail("CffCharset::glyphNames ::: an INDEX does not start at offset 1");
        // The last offset is one more than the data length. If it is 0 the length becomes -1,
        // which holds refuses.
        const int64_t last = offset(count);
        if (!bytes.holds(dataStart + 1, last - 1))
            fail("CffCharset::glyphNames ::: an INDEX runs past the font program");
        end = dataStart + last;
    }

    uint32_t size() const { return count; }
    int64_t endOffset() const { return end; }
    // Element i (< size()), its offsets checked.
    std::string_view element(uint32_t i) const {
        const int64_t from = offset(i);
        const int64_t to = offset(i + 1);
        if (from < 1 || to < from || to > offset(count))
            fail("CffCharset::glyphNames ::: an INDEX has offsets out of order");
        return bytes.view(dataStart + from, to - from);
    }

private:
    int64_t offset(uint32_t i) const {
        return bytes.card(offsets + static_cast<int64_t>(i) * offSize, offSize);
    }

    // A reference, so the Bytes object must outlive the Index; glyphNames declares its reader
    // before any INDEX over it.
    const Bytes& bytes;
    uint32_t count = 0;
    int32_t offSize = 1;
    int64_t offsets = 0;
    int64_t dataStart = 0;
    int64_t end = 0;
};

// The integer operands of the operators a charset needs, from a Top DICT.
struct TopDict {
    // A DICT without the operator leaves 0, which glyphNames takes as the predefined ISOAdobe
    // charset.
    int64_t charset = 0;
    // Stays -1 when the operator is absent, and glyphNames then rejects the font.
    int64_t charStrings = -1;
    bool cidKeyed = false;
};

// Walks the DICT byte by byte. Operands come before their operator, so numbers are stacked until
// an operator byte takes them. If an operator is repeated, the last one wins. A number cut off by
// the end of the DICT fails in the Bytes reads, whose bounds are those of the DICT and not of the
// whole program.
TopDict readTopDict(std::string_view dict) {
    TopDict top;
    std::array<int64_t, maxOperands> operands{};
    size_t stacked = 0;
    // Every operand goes through here, so damaged data cannot write past the fixed array.
    auto push = [&](int64_t v) {
        if (stacked == maxOperands)
            fail("CffCharset::glyphNames ::: a DICT stacks too many operands");
        operands[stacked++] = v;
    };
    const Bytes bytes(dict);
    for (int64_t at = 0; at < bytes.size();) {
        const uint32_t b0 = bytes.u8(at++);
        if (b0 <= 21) {
            int32_t op = static_cast<int32_t>(b0);
            // Byte 12 is an escape: the operator is named by the byte after it.
            if (b0 == 12)
                op = 0x0C00 | static_cast<int32_t>(bytes.u8(at++));
            if (op == opCharset || op == opCharStrings) {
                // The operand wanted is the one on top, the last stacked; any below it are
                // ignored.
                if (stacked == 0)
                    fail("CffCharset::glyphNames ::: a DICT operator lacks its operand");
                (op == opCharset ? top.charset : top.charStrings) = operands[stacked - 1];
            } else if (op == opRos) {
                top.cidKeyed = true;
            }
            // Every operator empties the stack, also those skipped here; otherwise their operands
            // would pile up to the limit or be taken by a later operator.
            stacked = 0;
        } else if (b0 == 28) {
            // The cast restores the sign: 0xFF38 becomes -200. The read leaves the position alone,
            // so it is advanced separately.
            push(static_cast<int16_t>(bytes.u16(at)));
            at += 2;
        } else if (b0 == 29) {
            push(static_cast<int32_t>(bytes.card(at, 4)));
            at += 4;
        } else if (b0 == 30) {
            // A real number: nibbles up to the end nibble 0xF; its value matters to no
            // operator read here.
            for (;;) {
                // The end nibble may be in either half of a byte, so both are tested: 0x5F and
                // 0xFF each end the number.
                const uint32_t b = bytes.u8(at++);
                if ((b & 0x0F) == 0x0F || (b >> 4) == 0x0F)
                    break;
            }
            // A placeholder, so that a real still counts as one operand.
            push(0);
        } else if (b0 >= 32 && b0 <= 246) {
            // One-byte integers from -107 (byte 32) to 107 (byte 246); byte 139 is 0.
            push(static_cast<int64_t>(b0) - 139);
        } else if (b0 >= 247 && b0 <= 250) {
            // Two-byte integers that continue above 107: 247 then 0 is 108, and 250 then 255 is 3
            // * 256 + 255 + 108 = 1131.
            push((static_cast<int64_t>(b0) - 247) * 256 + bytes.u8(at++) + 108);
        } else if (b0 >= 251 && b0 <= 254) {
            // The negative mirror: 251 then 0 is -108, and 254 then 255 is -1131.
            push(-(static_cast<int64_t>(b0) - 251) * 256 - bytes.u8(at++) - 108);
        } else {
            // Bytes 22 to 27, 31 and 255 end here. Their length is unknown, so reading could not
            // go on in step.
            fail("CffCharset::glyphNames ::: a DICT holds a reserved byte");
        }
    }
    return top;
}

} // namespace

// An id past the table gives an empty view instead of a failure, unlike the name lookup in
// glyphNames.
std::string_view CffCharset::standardString(uint32_t sid) {
    return sid < standardStrings.size() ? standardStrings[sid] : std::string_view();
}

// The three INDEXes follow one another without stored positions, so each can be found only after
// the one before it has been measured. The Top DICT then gives the offsets of the CharStrings,
// whose count is the number of glyphs, and of the charset, which names them.
std::vector<std::string_view> CffCharset::glyphNames(std::string_view program) {
    const Bytes bytes(program);
    if (bytes.u8(0) != 1)
        fail("CffCharset::glyphNames ::: not a CFF font program of version 1");
    // The header states its own length, so a longer one is skipped whole and the Name INDEX is
    // found behind it.
    const int64_t headerSize = bytes.u8(2);
    if (headerSize < 4)
        fail("CffCharset::glyphNames ::: the CFF header is too short");
    const Index names(bytes, headerSize);
    const Index topDicts(bytes, names.endOffset());
    const Index strings(bytes, topDicts.endOffset());
    if (names.size() == 0 || topDicts.size() == 0)
        fail("CffCharset::glyphNames ::: the font program holds no font");
    // Only the first font is read, even if the program holds several.
    const TopDict top = readTopDict(topDicts.element(0));
    if (top.cidKeyed)
        fail("CffCharset::glyphNames ::: a CID-keyed font has no glyph names");
    // Offset 0 would be the header, and the missing operator's -1 is caught here too.
    if (top.charStrings <= 0 || top.charStrings >= bytes.size())
        fail("CffCharset::glyphNames ::: the CharStrings lie outside the font program");
    const uint32_t glyphs = Index(bytes, top.charStrings).size();
    if (glyphs == 0)
        fail("CffCharset::glyphNames ::: the font program has no glyphs");

    // Turns a string id into a name: below 391 from the standard table, above from the font's
    // strings, so id 391 is element 0 and 393 is element 2. The early return also keeps the
    // subtraction from wrapping below zero.
    auto name = [&](uint32_t sid) {
        if (sid < standardStringCount)
            return standardStrings[sid];
        if (sid > maxSid || sid - standardStringCount >= strings.size())
            fail("CffCharset::glyphNames ::: a glyph name is past the strings");
        return strings.element(sid - standardStringCount);
    };

    std::vector<std::string_view> out;
    // The count is a 16-bit field, so damaged data can reserve 65535 entries at the most.
    out.reserve(glyphs);
    // A charset does not store glyph 0, which is why the loops below start at glyph 1 and the
    // ranges fill up from there.
    out.push_back(standardStrings[0]);
    // Values 0 to 2 are ids, not offsets; as offsets they would point into the header.
    if (top.charset >= 0 && top.charset <= 2) {
        for (uint32_t g = 1; g < glyphs; ++g) {
            // 0 stands for "past the end of the charset" and becomes an empty name: with ISOAdobe,
            // glyph 228 is "zcaron" and glyph 229 has none.
            uint32_t sid = 0;
            if (top.charset == 0)
                sid = g <= isoAdobeLastSid ? g : 0;
            else if (top.charset == 1)
                sid = g < expertSids.size() ? expertSids[g] : 0;
            else
                sid = g < expertSubsetSids.size() ? expertSubsetSids[g] : 0;
            out.push_back(sid != 0 ? standardStrings[sid] : std::string_view());
        }
        return out;
    }
    // DICT integers are signed, so a damaged charset offset can be negative.
    if (top.charset < 0 || top.charset >= bytes.size())
        fail("CffCharset::glyphNames ::: the charset lies outside the font program");
    int64_t at = top.charset;
    const uint32_t format = bytes.u8(at++);
    if (format == 0) {
        // Format 0 holds one 16-bit id per glyph; data that ends early fails in the read.
        for (uint32_t g = 1; g < glyphs; ++g, at += 2)
            out.push_back(name(bytes.u16(at)));
        return out;
    }
    if (format != 1 && format != 2)
        fail("CffCharset::glyphNames ::: the charset has an unknown format");
    // Each range names at least one glyph, so the ranges end within the glyph count.
    const int32_t leftSize = format == 1 ? 1 : 2;
    // A range is a first id and the number of ids that follow it. First 34 with left 25 covers ids
    // 34 to 59, "A" to "Z", for the next 26 glyphs.
    while (out.size() < glyphs) {
        const uint32_t first = bytes.u16(at);
        const uint32_t left = bytes.card(at + 2, leftSize);
        at += 2 + leftSize;
        // The bound is inclusive, so left 0 still names one glyph. The second test cuts off a last
        // range that is longer than the glyphs remaining.
        for (uint32_t k = 0; k <= left && out.size() < glyphs; ++k)
            out.push_back(name(first + k));
    }
    return out;
}
