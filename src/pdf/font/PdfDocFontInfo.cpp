/*
 * Turns text into the bytes a content stream shows for one font, and keeps a tally of what was
 * shown so that the font can be written with just that. Simple kinds leave the conversion to the
 * font and flag the resulting bytes in usedCodes; the Unicode kind looks up metrics per character,
 * collects glyph ids and fills glyphMap. embedToPdfDoc hands that tally to the font, so it belongs
 * after the last conversion: a code used later would not be in the range already passed on.
 */
#include "pdf/font/PdfDocFontInfo.h"

#include "pdf/font/PdfEnc.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfIdentifier.h"

namespace {

// Kinds that only the record knows: converted like simple fonts, nothing recorded.
constexpr int32_t kindSimpleUnrecorded1 = 4;
constexpr int32_t kindSimpleUnrecorded2 = 5;

void appendGlyphBytes(const std::vector<int32_t>& glyphs, std::vector<unsigned char>& out) {
    out.clear();
    out.reserve(2 * glyphs.size());
    for (int32_t g : glyphs) {
        out.push_back(static_cast<unsigned char>((g >> 8) & 0xFF));
        out.push_back(static_cast<unsigned char>(g & 0xFF));
    }
}

} // namespace

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The bounds are tested first, in signed arithmetic, so a negative index or a high surrogate that
// ends the text gives false without reading past either end.
bool isSurrogatePair(const std::u16string& text, int64_t index) {
    return index >= 0 && index + 2 <= static_cast<int64_t>(text.size()) &&
           isHighSurrogate(text[static_cast<size_t>(index)]) &&
           isLowSurrogate(text[static_cast<size_t>(index) + 1]);
}

// Folds the offsets of the UTF-16 formula into one constant: 0x2400 is 0x10000 - 0xDC00. D83D DE00
// gives (0x3D << 10) + 0xDE00 + 0x2400 = 0x1F600. Nothing is checked here, so isSurrogatePair must
// have accepted the index.
int32_t surrogatePairToCodePoint(const std::u16string& text, size_t index) {
    return ((static_cast<int32_t>(text[index]) - 0xD800) << 10) +
           static_cast<int32_t>(text[index + 1]) + 0x2400;
}

PdfDocFontInfo::PdfDocFontInfo(std::unique_ptr<PdfIdentifier> name,
                               std::unique_ptr<PdfEngineRef> ref, std::shared_ptr<PdfBaseFont> f)
    : fontRef(std::move(ref)), fontName(std::move(name)), font(std::move(f)),
      glyphMap(std::make_shared<PdfGlyphMap>()) {
    if (font == nullptr)
        throw "PdfDocFontInfo::PdfDocFontInfo ::: no font";
    if (fontName == nullptr || fontRef == nullptr)
        throw "PdfDocFontInfo::PdfDocFontInfo ::: no resource name or reference";
    fontType = font->getFontType();
    // usedCodes stays empty for the other kinds; charsToBytes and embedToPdfDoc index it only
    // under these same two.
    if (fontType == PdfBaseFont::kindType1 || fontType == PdfBaseFont::kindTrueType)
        usedCodes.assign(256, 0);
    if (fontType == PdfBaseFont::kindUnicodeTrueType) {
        symbolicFont = font->isFontSpecific();
        // One flag for each id that two bytes can hold, so an id that useGlyph finds markable
        // needs no further check against the size.
        recorded.assign(0x10000, false);
    }
}

PdfDocFontInfo::~PdfDocFontInfo() = default;

void PdfDocFontInfo::useGlyph(const PdfGlyphMetrics& m, int32_t unicode,
                              std::vector<int32_t>& glyphs) {
    // Entries are never taken out of the map, so a glyph marked is in it.
    const bool markable = m.glyph >= 0 && m.glyph <= 0xFFFF;
    if (!markable || !recorded[static_cast<size_t>(m.glyph)]) {
        // try_emplace leaves an existing entry alone: when two characters share a glyph, the first
        // one's Unicode value stays. An entry made by glyphsToBytes is kept the same way and
        // merely gets its flag.
        auto [entry, added] = glyphMap->try_emplace(m.glyph);
        if (added)
            entry->second = {m.glyph, m.width, unicode};
        if (markable)
            recorded[static_cast<size_t>(m.glyph)] = true;
    }
    glyphs.push_back(m.glyph);
}

void PdfDocFontInfo::charsToBytes(const std::u16string& text, std::vector<unsigned char>& out) {
    switch (fontType) {
    case PdfBaseFont::kindType1:
    case PdfBaseFont::kindTrueType: {
        std::vector<unsigned char> codes;
        font->convertToBytes(text, codes);
        for (unsigned char b : codes)
            usedCodes[b] = 1;
        out = std::move(codes);
        return;
    }
    case kindSimpleUnrecorded1:
    case kindSimpleUnrecorded2: {
        std::vector<unsigned char> codes;
        font->convertToBytes(text, codes);
        out = std::move(codes);
        return;
    }
    case PdfBaseFont::kindUnicodeTrueType:
        break;
    default:
        return;
    }
    try {
        std::vector<int32_t> glyphs;
        if (symbolicFont) {
            std::vector<unsigned char> bytes;
            PdfEnc::strToBytes(text, "symboltt", bytes);
            for (unsigned char c : bytes) {
                const PdfGlyphMetrics m = font->getMetrics(c);
                if (!m.empty())
                    useGlyph(m, font->getUnicodeDifference(c), glyphs);
            }
        } else {
            for (size_t i = 0; i < text.size(); ++i) {
                int32_t c = text[i];
                if (isSurrogatePair(text, static_cast<int64_t>(i))) {
                    c = surrogatePairToCodePoint(text, i);
                    // The low half was consumed together with the high one; without this step it
                    // would be looked up as a character of its own.
                    ++i;
                }
                const PdfGlyphMetrics m = font->getMetrics(c);
                if (!m.empty())
                    useGlyph(m, c, glyphs);
            }
        }
        appendGlyphBytes(glyphs, out);
    } catch (...) {
        throw "PdfDocFontInfo::charsToBytes :::Error while converting txt to bytes seq";
    }
}

void PdfDocFontInfo::glyphsToBytes(const std::u16string& glyphs, std::vector<unsigned char>& out) {
    std::vector<int32_t> ids;
    ids.reserve(glyphs.size());
    for (char16_t unit : glyphs) {
        const int32_t g = unit;
        int32_t character = 0;
        const PdfGlyphMetrics m = font->getMetricsForGlyph(g, character);
        if (m.empty()) {
            if (glyphMap->count(g) == 0) {
                (*glyphMap)[g] = {g, 0, 0};
                setSubset(false);
            }
        } else if (glyphMap->count(m.glyph) == 0) {
            (*glyphMap)[m.glyph] = {m.glyph, m.width, character};
        }
        // The id goes out as given, known to the font or not, so the output has two bytes for each
        // unit of the input.
        ids.push_back(g);
    }
    appendGlyphBytes(ids, out);
}

int32_t PdfDocFontInfo::embedToPdfDoc(PdfEngine& engine) {
    try {
        PdfFontUse use;
        if (fontType == PdfBaseFont::kindType1 || fontType == PdfBaseFont::kindTrueType) {
            int32_t first = -1;
            int32_t last = -1;
            for (int32_t c = 0; c < 256; ++c) {
                if (usedCodes[static_cast<size_t>(c)] != 0) {
                    if (first < 0)
                        first = c;
                    last = c;
                }
            }
            // With no code used the range becomes 255 to 255 instead of -1 to -1. With just codes
            // 65 and 70 used it is 65 to 70, and usedCodes tells the font about the gap between
            // them.
            use.firstCode = first < 0 ? 255 : first;
            use.lastCode = last < 0 ? 255 : last;
            use.usedCodes = &usedCodes;
        } else if (fontType == PdfBaseFont::kindUnicodeTrueType) {
            use.glyphMap = glyphMap;
        } else {
            return 0;
        }
        return font->writeFont(engine, *fontRef, subset, use);
    } catch (...) {
        throw "PdfDocFontInfo::embedToPdfDoc :::Error while embedding font into doc";
    }
}

void PdfDocFontInfo::setSubset(bool value) {
    subset = value;
    font->setSubset(value);
}
