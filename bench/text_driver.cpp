// Writes the lines of a text file into a PDF, one line a page, through the text road of the
// facade's addText: the font from the factory, the document font record's codes, a text page
// each, the font written at the end (subset to what was shown, or whole). For profilers and
// for the reader tests, without a host.
//   text_driver [--encoding NAME] [--whole] [--size PT] [--lines N] [--pdfa ICC]
//               [--aes256 USER OWNER] [--standard-fonts DIR] [--glyph-list FILE]
//               out.pdf FONT TEXTFILE
// With --lines N the lines go N a page through the content builder instead: a page of the
// document's page list (newPage), a text object with the font named by the document's record,
// one line below the other at 1.2 times the size, and the page's contents and resources from
// the builder (addContents). The document subsets the font then, so --whole does not go with it.
// FONT: a font file (".ttf", ".otf", "file.ttc,N"), an ".afm" file or a standard-14 name.
// Without --encoding a font file goes the Identity-H road (a Unicode font) and a Type 1 font
// "1252". The pages are written to the file 64 at a time. Exits non-zero with the message text
// on failure.
#include "pdf/document/PdfEngine.h"
#include "pdf/font/GlyphList.h"
#include "pdf/font/PdfBaseFont.h"
#include "pdf/font/PdfDocFontInfo.h"
#include "pdf/font/PdfFontNames.h"
#include "pdf/font/T1F.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/objects/PdfIdentifier.h"
#include "platform/RegularFile.h"
#include "plugin/OrvalisPdfEngine.h"
#include "util/FileUtil.h"
#include "util/StringUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int32_t a4Width = 595;
constexpr int32_t a4Height = 842;
constexpr int32_t margin = 36;
// Text pages are small: they are written a batch at a time.
constexpr size_t pagesPerWrite = 64;

int fail(const std::string& message) {
    std::fprintf(stderr, "text_driver: %s\n", message.c_str());
    return 1;
}

int usage() {
    std::fprintf(stderr, "usage: text_driver [--encoding NAME] [--whole] [--size PT] [--lines N] "
                         "[--pdfa ICC] [--aes256 USER OWNER] [--standard-fonts DIR] [--glyph-list "
                         "FILE] out.pdf FONT TEXTFILE\n");
    return 2;
}

bool isType1Name(const std::string& font) {
    for (std::string_view name : PdfFontNames::standardFonts)
        if (font == name)
            return true;
    return strEndsWith(font, ".afm");
}

// The lines of the UTF-8 text, without their line ends; a last line end adds no line.
bool readLines(const std::string& path, std::vector<std::u16string>& lines, std::string& error) {
    std::string data;
    try {
        data = readFileString(path);
    } catch (...) {
        error = "cannot read " + path;
        return false;
    }
    size_t start = 0;
    size_t number = 1;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string_view line(data.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::u16string text = utf8ToWide(line);
        if (text.empty() && !line.empty()) {
            error = path + ": line " + std::to_string(number) + " is not UTF-8";
            return false;
        }
        lines.push_back(std::move(text));
        start = end + 1;
        ++number;
    }
    return true;
}

struct Options {
    std::string encoding;
    bool whole = false;
    int32_t size = 12;
    int32_t linesPerPage = 0; // 0: a page a line through the facade's text road
    std::string icc;
    bool aes256 = false;
    std::string user, owner;
    std::string out, font, textFile;
};

// A page a line through the facade's text road, with a font record of the driver's own.
bool textPages(PdfEngine& engine, const std::shared_ptr<PdfBaseFont>& font,
               const std::vector<std::u16string>& lines, const Options& o) {
    const std::string resource = "F1";
    PdfDocFontInfo record(std::make_unique<PdfIdentifier>(resource, true), engine.newReference(),
                          font);
    record.setSubset(!o.whole);
    const int32_t y = a4Height - margin - o.size;
    std::vector<unsigned char> codes;
    for (size_t i = 0; i < lines.size(); ++i) {
        codes.clear();
        record.charsToBytes(lines[i], codes);
        engine.addTextPage2(std::string(codes.begin(), codes.end()), record.getRef()->clone(),
                            resource, margin, y, o.size);
        // The pages go to the file in batches: memory stays at one batch, whatever the length.
        if ((i + 1) % pagesPerWrite == 0 && !engine.flushObjects())
            return false;
    }
    record.embedToPdfDoc(engine);
    return true;
}

// The lines N a page through the content builder on pages of the document's page list; the
// document's record of the font is written when the document ends.
bool builderPages(PdfEngine& engine, PdfBaseFont& font, const std::vector<std::u16string>& lines,
                  const Options& o) {
    const size_t perPage = static_cast<size_t>(o.linesPerPage);
    for (size_t first = 0, page = 0; first < lines.size(); first += perPage, ++page) {
        engine.newPage(a4Width, a4Height);
        PdfCharSeq seq(&engine);
        seq.beginText();
        seq.setFontAndSize(font, o.size);
        seq.setLeading(1.2 * o.size);
        seq.setTextMatrix(margin, a4Height - margin - o.size);
        seq.showPlainText(lines[first]);
        const size_t end = std::min(lines.size(), first + perPage);
        for (size_t i = first + 1; i < end; ++i)
            seq.newlineShowText(lines[i]);
        seq.endText();
        engine.addContents(seq);
        if ((page + 1) % pagesPerWrite == 0 && !engine.flushObjects())
            return false;
    }
    return true;
}

int run(const Options& o) {
    std::vector<std::u16string> lines;
    std::string error;
    if (!readLines(o.textFile, lines, error))
        return fail(error);
    std::string encoding = o.encoding;
    if (encoding.empty())
        encoding = isType1Name(o.font) ? std::string(PdfFontNames::winAnsi)
                                       : std::string(PdfFontNames::identityH);
    std::shared_ptr<PdfBaseFont> font =
        PdfBaseFont::createFont(o.font, encoding, true, false, nullptr, nullptr);
    if (font == nullptr)
        return fail("no font can be made of " + o.font + " with the encoding " + encoding);

    OrvalisPdfEngine facade;
    if (facade.openDocument(utf8ToWide(o.out)) != 1) {
        facade.discardDocument();
        return fail("cannot write " + o.out);
    }
    // A document that fails is not left behind.
    struct Discard {
        OrvalisPdfEngine& facade;
        bool done = false;
        ~Discard() {
            if (!done)
                facade.discardDocument();
        }
    } discard{facade};
    if (!o.icc.empty()) {
        facade.setPdfA();
        if (const int32_t r = facade.setOutputIntentProfile(utf8ToWide(o.icc)); r != 0)
            return fail("the output intent " + o.icc + " cannot be set (" + std::to_string(r) +
                        ")");
    }
    if (o.aes256) {
        // Print and copy: the text is to be read back.
        facade.setPermissions(2, 0, true, true);
        if (const int32_t r = facade.setEncryption("AESV3 (AES256 SHA256)", o.user, o.owner);
            r != 0)
            return fail("the encryption cannot be set up (" + std::to_string(r) + ")");
    }
    PdfEngine& engine = *facade.getEngine();

    const bool written = o.linesPerPage > 0 ? builderPages(engine, *font, lines, o)
                                            : textPages(engine, font, lines, o);
    if (!written)
        return fail("cannot write " + o.out);
    // After the pages, as a conversion sets it: the XMP packet of PDF/A is made from it.
    facade.setDocumentInfo(u"", u"", u"", u"", u"Orvalis");
    discard.done = true;
    if (facade.closeDocument() != 1) {
        facade.discardDocument();
        return fail("the document cannot be ended");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string arg = argv[i];
        const int left = argc - i - 1;
        if (arg == "--encoding" && left >= 1) {
            o.encoding = argv[++i];
        } else if (arg == "--whole") {
            o.whole = true;
        } else if (arg == "--size" && left >= 1) {
            o.size = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
            if (o.size <= 0 || o.size > 800)
                return usage();
        } else if (arg == "--lines" && left >= 1) {
            o.linesPerPage = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
            if (o.linesPerPage <= 0 || o.linesPerPage > 1000)
                return usage();
        } else if (arg == "--pdfa" && left >= 1) {
            o.icc = argv[++i];
        } else if (arg == "--aes256" && left >= 2) {
            o.aes256 = true;
            o.user = argv[++i];
            o.owner = argv[++i];
        } else if (arg == "--standard-fonts" && left >= 1) {
            std::string folder = argv[++i];
            if (!folder.empty() && folder.back() != '/')
                folder += '/';
            T1F::setStandardFontFolder(folder);
        } else if (arg == "--glyph-list" && left >= 1) {
            const std::string path = argv[++i];
            std::string text;
            RegularFile::Stage stage;
            int error = 0;
            if (!RegularFile::readAll(path, text, stage, error))
                return fail("cannot read the glyph list " + path);
            GlyphList::loadText(text);
        } else {
            return usage();
        }
    }
    if (argc - i != 3)
        return usage();
    // The lines of a page fit between the margins; the document subsets the builder's font.
    if (o.linesPerPage > 0 &&
        ((o.linesPerPage - 1) * 1.2 * o.size + o.size > a4Height - 2 * margin || o.whole))
        return usage();
    o.out = argv[i];
    o.font = argv[i + 1];
    o.textFile = argv[i + 2];
    try {
        return run(o);
    } catch (const char* message) {
        return fail(message);
    } catch (const std::exception& e) {
        return fail(e.what());
    } catch (...) {
        return fail("unknown failure");
    }
}
