// The smallest fonts the font-layer tests need: a PdfBaseFont whose raw metrics, kerning,
// Unicode glyphs, names and writer are what the test gives it, and stand-in makers for the
// factory's three kinds that record what they were asked for.
#pragma once

#include "pdf/document/PdfEngine.h"
#include "pdf/font/PdfBaseFont.h"
#include "pdf/font/PdfFontKinds.h"
#include "pdf/objects/PdfEngineRef.h"

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class StandInFont : public PdfBaseFont {
public:
    // What one call of writeFont received.
    struct WriteCall {
        int32_t reference = 0;
        bool subsetArgument = false;
        bool fontSubset = false;
        int32_t firstCode = 0;
        int32_t lastCode = 0;
        std::vector<int32_t> usedCodes;
        std::shared_ptr<PdfGlyphMap> glyphMap;
    };

    explicit StandInFont(int32_t kind, std::string enc = "1252", bool specific = false) {
        fontType = kind;
        encoding = std::move(enc);
        fontSpecific = specific;
    }

    // The per-code tables from the raw metrics given so far.
    void build() { createEncoding(); }
    void setEncodingName(const std::string& name) { encoding = name; }
    void setFontSpecific(bool value) { fontSpecific = value; }
    void setFastWinAnsi(bool value) { fastWinAnsi = value; }
    void setEmbedded(bool value) { embedded = value; }
    void setWidth(int code, int32_t width) { widths[static_cast<size_t>(code)] = width; }
    void setBox(int code, std::vector<int32_t> box) {
        charBBoxes[static_cast<size_t>(code)] = std::move(box);
    }

    // Raw metrics by character (or code) value.
    std::map<int32_t, int32_t> rawWidths;
    std::map<int32_t, std::vector<int32_t>> rawBoxes;
    std::vector<std::pair<int32_t, std::string>> rawWidthCalls;

    int32_t getRawWidth(int32_t c, const std::string& glyphName) override {
        rawWidthCalls.emplace_back(c, glyphName);
        auto it = rawWidths.find(c);
        return it != rawWidths.end() ? it->second : 0;
    }
    void getRawCharBBox(int32_t c, const std::string&, std::vector<int32_t>& out) override {
        auto it = rawBoxes.find(c);
        if (it != rawBoxes.end())
            out = it->second;
    }

    // Kerning.
    bool kerning = false;
    std::map<std::pair<int32_t, int32_t>, int32_t> kerningPairs;
    int kerningCalls = 0;

    bool hasKerning() override { return kerning; }
    int32_t getKerning(int32_t first, int32_t second) override {
        ++kerningCalls;
        auto it = kerningPairs.find({first, second});
        return it != kerningPairs.end() ? it->second : 0;
    }

    // Unicode glyphs: the cmap, and what a character outside it gets (glyph 0 with its width
    // in a font that is not font-specific; nothing when that width is 0).
    std::map<int32_t, PdfGlyphMetrics> cmap;
    bool missingIsGlyphZero = false;
    int32_t glyphZeroWidth = 0;
    // Glyphs the font has beyond the cmap's: glyph id to width.
    std::map<int32_t, int32_t> glyphWidths;
    bool throwInMetrics = false;

    PdfGlyphMetrics getMetrics(int32_t c) override {
        if (throwInMetrics)
            throw std::runtime_error("metrics");
        auto it = cmap.find(c);
        if (it != cmap.end())
            return it->second;
        if (missingIsGlyphZero)
            return PdfGlyphMetrics{0, glyphZeroWidth};
        return PdfGlyphMetrics();
    }
    PdfGlyphMetrics getMetricsForGlyph(int32_t glyph, int32_t& character) override {
        for (const auto& [c, m] : cmap) {
            if (m.glyph == glyph) {
                character = c;
                return m;
            }
        }
        auto it = glyphWidths.find(glyph);
        if (it != glyphWidths.end())
            return PdfGlyphMetrics{glyph, it->second};
        return PdfGlyphMetrics();
    }

    // Names and code pages.
    std::string postScriptName;
    std::vector<NameRow> fullNames, allNames, familyNames;
    std::vector<std::string> codePages;

    std::string getPostScriptName() override { return postScriptName; }
    void getFullNames(std::vector<NameRow>& out) override { out = fullNames; }
    void getAllNames(std::vector<NameRow>& out) override { out = allNames; }
    void getFamilyNames(std::vector<NameRow>& out) override { out = familyNames; }
    void getSupportedCodePages(std::vector<std::string>& out) override { out = codePages; }

    // The writer: records the call, then runs `writer` when given (its result is the
    // result), else returns the reference's number.
    std::vector<WriteCall> writeCalls;
    std::function<int32_t(PdfEngine&, PdfEngineRef&, PdfFontUse&)> writer;

    int32_t writeFont(PdfEngine& document, PdfEngineRef& reference, bool subsetArgument,
                      PdfFontUse& use) override {
        WriteCall call;
        call.reference = reference.getObjectNumber();
        call.subsetArgument = subsetArgument;
        call.fontSubset = isSubset();
        call.firstCode = use.firstCode;
        call.lastCode = use.lastCode;
        if (use.usedCodes != nullptr)
            call.usedCodes = *use.usedCodes;
        call.glyphMap = use.glyphMap;
        writeCalls.push_back(call);
        if (writer)
            return writer(document, reference, use);
        return reference.getObjectNumber();
    }
};

// The factory's makers replaced by stand-ins while an instance lives: every request is
// recorded with the kind it reached, and the font made is a StandInFont of that kind in the
// request's encoding. A name in `failing` makes the constructor throw.
class StandInKinds {
public:
    struct Request {
        std::string kind; // "T1F", "TTF", "TTFUni"
        std::string name;
        std::string encoding;
        bool embedded = false;
        const std::vector<unsigned char>* fontBytes = nullptr;
        const std::vector<unsigned char>* secondBytes = nullptr;
    };

    StandInKinds() {
        requests().clear();
        failing().clear();
        onMake() = nullptr;
        PdfFontKinds::Makers& m = PdfFontKinds::makers();
        m.type1 = [](const PdfFontRequest& r) { return make("T1F", PdfBaseFont::kindType1, r); };
        m.trueType = [](const PdfFontRequest& r) {
            return make("TTF", PdfBaseFont::kindTrueType, r);
        };
        m.unicodeTrueType = [](const PdfFontRequest& r) {
            return make("TTFUni", PdfBaseFont::kindUnicodeTrueType, r);
        };
    }
    ~StandInKinds() {
        PdfFontKinds::reset();
        onMake() = nullptr;
    }
    StandInKinds(const StandInKinds&) = delete;
    StandInKinds& operator=(const StandInKinds&) = delete;

    static std::vector<Request>& requests() {
        static std::vector<Request> r;
        return r;
    }
    static std::set<std::string>& failing() {
        static std::set<std::string> f;
        return f;
    }
    // Called on every font made, for a test to fill in what it needs.
    static std::function<void(StandInFont&)>& onMake() {
        static std::function<void(StandInFont&)> f;
        return f;
    }

private:
    static std::unique_ptr<PdfBaseFont> make(const char* kind, int32_t type,
                                             const PdfFontRequest& r) {
        requests().push_back(
            Request{kind, r.name, r.encoding, r.embedded, r.fontBytes, r.secondBytes});
        if (failing().count(r.name) != 0)
            throw "StandInFont ::: cannot be made";
        auto font = std::make_unique<StandInFont>(type, r.encoding);
        font->setEmbedded(r.embedded);
        if (onMake())
            onMake()(*font);
        return font;
    }
};
