// What the font-kind tests share: the standard-font folder made of fonts-urw-base35's AFM
// files copied under the fourteen standard names, the Adobe glyph list as fontTools carries it
// (written at test time), Debian's font files, and a document whose font objects are read
// back from its object table (dictionaries as text, streams inflated).
#pragma once

#include "RunTool.h"
#include "TempDir.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/font/GlyphList.h"
#include "pdf/font/PdfBaseFont.h"
#include "pdf/font/PdfDocFontInfo.h"
#include "pdf/font/T1F.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfIdentifier.h"
#include "pdf/objects/PdfStream.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fonts {

inline const std::string dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string droidFallback =
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
inline const std::string wqyCollection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline const std::string symbola = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
inline const std::string urwFolder = "/usr/share/fonts/type1/urw-base35/";
inline const std::string nimbusSansOtf =
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

// The URW font that stands in for each standard name.
inline const std::vector<std::pair<std::string, std::string>>& standardStandIns() {
    static const std::vector<std::pair<std::string, std::string>> list = {
        {"Courier", "NimbusMonoPS-Regular"},
        {"Courier-Bold", "NimbusMonoPS-Bold"},
        {"Courier-Oblique", "NimbusMonoPS-Italic"},
        {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
        {"Helvetica", "NimbusSans-Regular"},
        {"Helvetica-Bold", "NimbusSans-Bold"},
        {"Helvetica-Oblique", "NimbusSans-Italic"},
        {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
        {"Symbol", "StandardSymbolsPS"},
        {"Times-Roman", "NimbusRoman-Regular"},
        {"Times-Bold", "NimbusRoman-Bold"},
        {"Times-Italic", "NimbusRoman-Italic"},
        {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
        {"ZapfDingbats", "D050000L"},
    };
    return list;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The Adobe glyph list (name;hex lines), from fontTools.
inline const std::string& adobeGlyphList() {
    static const std::string text = [] {
        ToolResult r = runTool("/usr/bin/python3 -c \"import sys; from fontTools import agl; "
                               "sys.stdout.write(agl._aglText)\"");
        return r.status == 0 ? r.output : std::string();
    }();
    return text;
}

// The standard-font folder, set for T1F while the object lives, and the glyph list loaded;
// both are put back afterwards.
class StandardFonts {
public:
    StandardFonts() : previous(T1F::getStandardFontFolder()) {
        for (const auto& [name, urw] : standardStandIns())
            dir.write(name + ".afm", readFile(urwFolder + urw + ".afm"));
        T1F::setStandardFontFolder(dir.path().string() + "/");
        GlyphList::loadText(adobeGlyphList());
    }
    ~StandardFonts() {
        T1F::setStandardFontFolder(previous);
        GlyphList::loadText(std::string());
    }
    StandardFonts(const StandardFonts&) = delete;
    StandardFonts& operator=(const StandardFonts&) = delete;

    const TempDir& folder() const { return dir; }

private:
    TempDir dir;
    std::string previous;
};

// The table tags of a font file's directory, in order.
inline std::vector<std::string> tableTags(const std::string& font) {
    std::vector<std::string> tags;
    if (font.size() < 12)
        return tags;
    const size_t n = static_cast<unsigned char>(font[4]) << 8 | static_cast<unsigned char>(font[5]);
    for (size_t i = 0; i < n && 12 + 16 * i + 16 <= font.size(); ++i)
        tags.push_back(font.substr(12 + 16 * i, 4));
    return tags;
}

// The glyph ids whose loca slot holds data, in a TrueType font file.
inline std::vector<int32_t> glyphsWithData(const std::string& font) {
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(font.at(at)) << 8 |
                                     static_cast<unsigned char>(font.at(at + 1)));
    };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    size_t head = 0, loca = 0, locaLength = 0;
    const std::vector<std::string> tags = tableTags(font);
    for (size_t i = 0; i < tags.size(); ++i) {
        const size_t record = 12 + 16 * i;
        if (tags[i] == "head")
            head = u32(record + 8);
        if (tags[i] == "loca") {
            loca = u32(record + 8);
            locaLength = u32(record + 12);
        }
    }
    const bool shortFormat = u16(head + 50) == 0;
    std::vector<uint32_t> offsets;
    for (size_t at = loca; at < loca + locaLength; at += shortFormat ? 2 : 4)
        offsets.push_back(shortFormat ? 2 * u16(at) : u32(at));
    std::vector<int32_t> glyphs;
    for (size_t g = 0; g + 1 < offsets.size(); ++g)
        if (offsets[g + 1] > offsets[g])
            glyphs.push_back(static_cast<int32_t>(g));
    return glyphs;
}

inline std::string written(const PdfElem& e) {
    std::string out;
    e.write(&out, nullptr);
    return out;
}

inline std::string inflate(const std::string& z) {
    std::string out;
    z_stream s{};
    if (inflateInit(&s) != Z_OK)
        return out;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
    s.avail_in = static_cast<uInt>(z.size());
    char buffer[65536];
    int r = Z_OK;
    while (r == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(buffer);
        s.avail_out = sizeof buffer;
        r = ::inflate(&s, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - s.avail_out);
    }
    inflateEnd(&s);
    return out;
}

// A new document in memory; the font writers' objects stay in its table to be read.
struct FontDocument {
    PdfEngine engine;
    FontDocument() { engine.newDocument(); }

    // A record of the font under "F1" and a reserved reference.
    std::unique_ptr<PdfDocFontInfo> record(std::shared_ptr<PdfBaseFont> font) {
        return std::make_unique<PdfDocFontInfo>(std::make_unique<PdfIdentifier>("F1", true),
                                                engine.newReference(), std::move(font));
    }

    PdfElem* object(int32_t number) const { return engine.getObject(number); }
    std::string text(int32_t number) const {
        PdfElem* e = object(number);
        return e != nullptr ? written(*e) : std::string();
    }
    // The dictionary of a stream object, without its data.
    std::string streamDict(int32_t number) const {
        auto* s = dynamic_cast<PdfStream*>(object(number));
        if (s == nullptr)
            return std::string();
        std::string out;
        s->writeDict(&out, nullptr);
        return out;
    }
    // The data of a stream object, inflated when it is compressed.
    std::string streamData(int32_t number) const {
        auto* s = dynamic_cast<PdfStream*>(object(number));
        if (s == nullptr)
            return std::string();
        std::string data;
        s->appendData(data);
        return s->isZipped() ? inflate(data) : data;
    }
    // The number of the object that the value under key of object number refers to ("12 0 R"),
    // or 0.
    int32_t refOf(int32_t number, const std::string& key) const {
        const auto* dict = dynamic_cast<const PdfFrame*>(object(number));
        if (dict == nullptr)
            return 0;
        const auto* ref = dynamic_cast<const PdfRef*>(dict->get(PdfIdentifier(key, true)));
        return ref != nullptr ? ref->getObjectNumber() : 0;
    }
};

} // namespace fonts
