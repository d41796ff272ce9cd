// The font factory: the kind from the name and the encoding, the process-wide cache, the
// names of a font file, and subset tags. The kinds themselves come through PdfFontKinds.
#include "pdf/font/PdfBaseFont.h"

#include "pdf/font/PdfFontKinds.h"
#include "pdf/font/PdfFontNames.h"
#include "util/StringUtil.h"

#include <chrono>
#include <random>
#include <set>
#include <string_view>

namespace {

// Fonts by "name LF encoding LF TRUE|FALSE". Entries stay until the process ends; a failed
// construction leaves a null entry, so that a later call tries again.
std::map<std::string, std::shared_ptr<PdfBaseFont>>& fontCache() {
    static std::map<std::string, std::shared_ptr<PdfBaseFont>> cache;
    return cache;
}

bool isStandardFont(const std::string& name) {
    static const std::set<std::string_view> names(PdfFontNames::standardFonts.begin(),
                                                  PdfFontNames::standardFonts.end());
    return names.count(name) != 0;
}

bool isIdentity(const std::string& enc) {
    return enc == PdfFontNames::identityH || enc == PdfFontNames::identityV;
}

// A path of a collection face: ".ttc," after at least one character.
bool hasCollectionFace(const std::string& base) {
    const size_t at = base.find(".ttc,");
    return at != std::string::npos && at > 0;
}

bool isTrueTypeName(const std::string& base) {
    return strEndsWith(base, ".ttf") || strEndsWith(base, ".otf") || hasCollectionFace(base);
}

// A line feed would make two requests share a cache key; a NUL would shorten a path.
bool acceptableName(const std::string& name) {
    return !name.empty() && name.size() <= PdfBaseFont::maxNameLength &&
           name.find('\0') == std::string::npos && name.find('\n') == std::string::npos;
}

bool acceptableEncoding(const std::string& enc) {
    return enc.size() <= PdfBaseFont::maxEncodingLength && enc.find('\0') == std::string::npos;
}

} // namespace

PdfFontKinds::Makers& PdfFontKinds::makers() {
    static Makers current;
    return current;
}

std::shared_ptr<PdfBaseFont>
PdfBaseFont::createFont(const std::string& name, const std::string& encoding, bool embedded,
                        bool cached, const std::vector<unsigned char>* fontBytes,
                        const std::vector<unsigned char>* secondBytes) {
    try {
        if (!acceptableName(name) || !acceptableEncoding(encoding))
            return nullptr;
        const std::string base = getBaseName(name);
        const std::string enc = normalizeEncoding(encoding);
        const bool standard = isStandardFont(name);
        if (standard)
            embedded = false;
        else if (isIdentity(enc))
            embedded = true;

        const std::string key = name + '\n' + enc + '\n' + (embedded ? "TRUE" : "FALSE");
        auto& cache = fontCache();
        if (cached) {
            auto it = cache.find(key);
            if (it != cache.end() && it->second != nullptr)
                return it->second;
        }

        const PdfFontRequest request{name, enc, embedded, fontBytes, secondBytes};
        const PdfFontKinds::Makers& makers = PdfFontKinds::makers();
        std::shared_ptr<PdfBaseFont> font;
        try {
            if (standard || strEndsWith(name, ".afm")) {
                font = makers.type1(request);
                if (font != nullptr && enc == PdfFontNames::winAnsi)
                    font->fastWinAnsi = true;
            } else if (isTrueTypeName(base)) {
                if (isIdentity(enc)) {
                    font = makers.unicodeTrueType(request);
                } else {
                    font = makers.trueType(request);
                    if (font != nullptr && enc == PdfFontNames::winAnsi)
                        font->fastWinAnsi = true;
                }
            }
        } catch (...) {
            font = nullptr;
        }

        if (cached) {
            auto it = cache.find(key);
            if (it != cache.end() && it->second != nullptr)
                return it->second;
            cache[key] = font;
        }
        return font;
    } catch (...) {
        // Out of memory while the key or the cache grew: no font, as for a bad one.
        return nullptr;
    }
}

std::shared_ptr<PdfBaseFont> PdfBaseFont::createFont(const std::string& name,
                                                     const std::string& encoding, bool embedded) {
    return createFont(name, encoding, embedded, true, nullptr, nullptr);
}

std::shared_ptr<PdfBaseFont> PdfBaseFont::createFont() {
    return createFont(std::string(PdfFontNames::standardFonts[4]),
                      std::string(PdfFontNames::winAnsi), false);
}

std::string PdfBaseFont::getBaseName(const std::string& name) {
    for (std::string_view suffix :
         {",Bold", ",bold", ",Italic", ",italic", ",BoldItalic", ",bolditalic"}) {
        if (strEndsWith(name, suffix))
            return name.substr(0, name.size() - suffix.size());
    }
    return name;
}

std::unique_ptr<PdfBaseFont> PdfBaseFont::newEmptyFont() {
    return std::make_unique<PdfBaseFont>();
}

std::string PdfBaseFont::createSubsetPrefix() {
    // Readers know a subset by six capital letters and "+" before the font's name (pdffonts
    // says "sub" only then): "LU" and four letters. The counter walks the 26^4 tags through
    // a bijection, so consecutive tags differ (and no tag comes back within 456976 draws),
    // from a start drawn once per process.
    static constexpr uint32_t tagCount = 26 * 26 * 26 * 26;
    static uint32_t counter = [] {
        uint32_t seed = 0;
        try {
            seed = std::random_device()();
        } catch (...) {
            seed =
                static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
        return seed % tagCount;
    }();
    counter = (counter + 1) % tagCount;
    // 20011 is prime to 2 and 13, so multiplying by it permutes the tags.
    uint32_t value = static_cast<uint32_t>((uint64_t{counter} * 20011u + 7919u) % tagCount);
    std::string tag = "LU";
    for (int i = 0; i < 4; ++i) {
        tag += static_cast<char>('A' + value % 26);
        value /= 26;
    }
    tag += '+';
    return tag;
}

// ---- Names of a font file ----

namespace {

// The font whose names are read: a TrueType name gets a TrueType font in "1252" whatever
// the encoding; any other goes through the factory, uncached.
std::shared_ptr<PdfBaseFont> namesFont(const std::string& name, const std::string& encoding,
                                       const std::vector<unsigned char>* fontBytes,
                                       bool anyCollection) {
    try {
        if (!acceptableName(name) || !acceptableEncoding(encoding))
            return nullptr;
        const std::string base = PdfBaseFont::getBaseName(name);
        const size_t ttc = base.find(".ttc");
        const bool collection =
            anyCollection ? ttc != std::string::npos && ttc > 0 : hasCollectionFace(base);
        if (strEndsWith(base, ".ttf") || strEndsWith(base, ".otf") || collection) {
            const std::string enc(PdfFontNames::winAnsi);
            return PdfFontKinds::makers().trueType(
                PdfFontRequest{name, enc, false, fontBytes, nullptr});
        }
        return PdfBaseFont::createFont(name, encoding, false, false, fontBytes, nullptr);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void PdfBaseFont::getFullFontNames(const std::string& name, const std::string& encoding,
                                   const std::vector<unsigned char>* fontBytes,
                                   std::vector<NameRow>& out) {
    if (auto font = namesFont(name, encoding, fontBytes, true))
        font->getFullNames(out);
}

void PdfBaseFont::getAllNameEntries(const std::string& name, const std::string& encoding,
                                    const std::vector<unsigned char>* fontBytes,
                                    std::vector<NameRow>& out) {
    if (auto font = namesFont(name, encoding, fontBytes, false))
        font->getAllNames(out);
}

void PdfBaseFont::getAllFontNames(const std::string& name, const std::string& encoding,
                                  const std::vector<unsigned char>* fontBytes,
                                  std::vector<std::string>& out) {
    out.clear();
    auto font = namesFont(name, encoding, fontBytes, false);
    if (font == nullptr)
        return;
    out.push_back(font->getPostScriptName());
    std::vector<NameRow> rows;
    font->getFamilyNames(rows);
    for (const NameRow& row : rows)
        out.insert(out.end(), row.begin(), row.end());
    rows.clear();
    font->getFullNames(rows);
    for (const NameRow& row : rows)
        out.insert(out.end(), row.begin(), row.end());
}
