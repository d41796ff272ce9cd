// libFuzzer target for the font kinds: an AFM file read by T1F, or a font file read by TTF
// (a simple font) and TTFUni (a Unicode font), then text converted through a document font
// record and the font written into a document. Input: one byte of options, then the file.
// Options: bit 0 an AFM file (else a font file); bit 1 a PDF/A document; bit 2 subset;
// bit 3 the other encoding ("1250" for simple fonts, Identity-V for Unicode ones); bit 4 a
// face of a collection, bits 5-6 its index. The documented refusals are the constructors'
// message texts and the record's, which stands for any failure of a font writer; a crash, a
// hang, a sanitizer report, another exception, or a written object that cannot write itself
// is a finding.
#include "ScratchFolder.h"

#include "pdf/document/PdfEngine.h"
#include "pdf/font/PdfDocFontInfo.h"
#include "pdf/font/T1F.h"
#include "pdf/font/TTF.h"
#include "pdf/font/TTFUni.h"
#include "pdf/objects/PdfEngineRef.h"
#include "pdf/objects/PdfIdentifier.h"
#include "pdf/objects/PdfStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Latin with accents, a code of the symbol area, CJK, and a character beyond the BMP.
const std::u16string sample = u"Az \u00E9\u20AC(\\)\uF041\u4E2D\U0001F600\uFFFF";

// Converts the sample, writes the font, and has every object written write itself.
void writeThrough(std::shared_ptr<PdfBaseFont> font, bool pdfa, bool subset) {
    PdfEngine engine;
    engine.newDocument();
    if (pdfa)
        engine.setConformanceA();
    PdfDocFontInfo record(std::make_unique<PdfIdentifier>("F1", true), engine.newReference(),
                          std::move(font));
    std::vector<unsigned char> codes;
    record.charsToBytes(sample, codes);
    record.glyphsToBytes(u"\u0001\u0003\uFFFF", codes);
    record.getFont()->getTextWidth(sample);
    record.getFont()->getWidthPointKerned(sample, 12);
    record.setSubset(subset);
    try {
        record.embedToPdfDoc(engine);
    } catch (const char* text) {
        check(std::strcmp(text, "PdfDocFontInfo::embedToPdfDoc :::Error while embedding font "
                                "into doc") == 0);
        return;
    }
    for (int32_t n = 1; n < engine.getNextNumber(); ++n) {
        const PdfElem* object = engine.getObject(n);
        if (object == nullptr)
            continue;
        std::string out;
        if (const auto* stream = dynamic_cast<const PdfStream*>(object)) {
            stream->writeDict(&out, nullptr);
            stream->appendData(out);
        } else {
            object->write(&out, nullptr);
        }
        check(!out.empty());
    }
}

const std::string& scratch() {
    static const std::string folder = makeScratchFolder("/tmp/qel_fuzz_fonts_XXXXXX");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    const bool pdfa = (options & 2) != 0;
    const bool subset = (options & 4) != 0;
    const bool other = (options & 8) != 0;
    if ((options & 1) != 0) {
        const std::string path = scratch() + "/fuzz.afm";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data + 1),
                      static_cast<std::streamsize>(size - 1));
        }
        std::shared_ptr<PdfBaseFont> font;
        try {
            font = std::make_shared<T1F>(path, other ? "1250" : "1252", false, nullptr, nullptr);
        } catch (const char* text) {
            check(std::strcmp(text, "T1F::T1F ::: error while creating std T1F") == 0);
            return 0;
        }
        font->getKerning('A', 'V');
        writeThrough(font, pdfa, subset);
        return 0;
    }
    const std::vector<unsigned char> bytes(data + 1, data + size);
    const std::string name = (options & 16) != 0 ? "fuzz.ttc," + std::to_string((options >> 5) & 3)
                                                 : std::string("fuzz.ttf");
    try {
        writeThrough(std::make_shared<TTF>(name, other ? "1250" : "1252", true, bytes), pdfa,
                     subset);
    } catch (const char* text) {
        check(startsWith(text, "TTF::ParseFontInToTables :::"));
        return 0;
    }
    try {
        writeThrough(
            std::make_shared<TTFUni>(name, other ? "Identity-V" : "Identity-H", true, bytes), pdfa,
            subset);
    } catch (const char* text) {
        check(startsWith(text, "TTF::ParseFontInToTables :::"));
    }
    return 0;
}
