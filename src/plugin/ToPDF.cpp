#include "plugin/ToPDF.h"

#include "platform/NumberParse.h"
#include "plugin/ConversionOptions.h"
#include "plugin/HostReports.h"
#include "plugin/OrvalisPdfEngine.h"
#include "plugin/PdfEngineLuaImpl.h"
#include "plugin/ScriptArgs.h"
#include "util/StringUtil.h"

#include <lua.hpp>

std::pair<int32_t, int32_t> toPdfPageSize{0, 0};

namespace {

constexpr const char* toPdfName = "ToPDF";
constexpr const char* sizeName = "SetPDFDocumentSize";

bool failWith(lua_State* L, const char* reason) {
    reportFailText(L, toPdfName, reason);
    return false;
}

// Reads and checks every argument, then converts. Reports every failure itself.
bool toPdf(lua_State* L) {
    std::string author, keywords, subject;
    takeDocumentTexts(L, 0, author, keywords, subject);

    ConversionOptions options;
    if (const char* reason = options.readSecure(L))
        return failWith(L, reason);
    if (const char* reason = options.readPdfa(L))
        return failWith(L, reason);
    if (options.wantsPdfA() && !canReadProfile(enginePath(options.profile())))
        return failWith(L, "invalid icc profile path");

    std::vector<std::string> sources;
    if (!readStringTable(L, sources))
        return failWith(L, "no sources");
    for (std::string& source : sources) {
        source = enginePath(source);
        if (const char* reason = checkSourceFile(source))
            return failWith(L, reason);
    }

    std::string destination;
    if (!takeText(L, destination))
        return failWith(L, "no destination");
    // Refused before the destination is created: writing it would destroy an input.
    const std::string target = enginePath(destination);
    if (isOneOf(target, sources))
        return failWith(L, "destination is one of the sources");
    if (isOneOf(target, {enginePath(options.profile())}))
        return failWith(L, "destination is the icc profile");
    if (isOpenDocument(target))
        return failWith(L, "destination is an open document");

    const bool done =
        runToPdf(L, utf8ToWide(destination), sources, options, author, keywords, subject);
    if (done)
        reportOk(L, toPdfName);
    else
        reportFail(L, toPdfName);
    return done;
}

} // namespace

bool runToPdf(lua_State* L, const std::u16string& destination,
              const std::vector<std::string>& sources, const ConversionOptions& options,
              const std::string& author, const std::string& keywords, const std::string& subject) {
    bool complete = true;
    {
        OrvalisPdfEngine facade;
        if (facade.openDocument(destination) != 1)
            return false;
        // A document without the PDF/A or the encryption asked for is not kept.
        if (!options.apply(facade)) {
            facade.discardDocument();
            return false;
        }
        const auto [width, height] = toPdfPageSize;
        const uint64_t n = sources.size();
        for (uint64_t i = 0; i < n; ++i) {
            const std::u16string path = utf8ToWide(sources[i]);
            const int32_t r = width > 0 && height > 0
                                  ? facade.addImagePageSized(path, 0, 0, width, height)
                                  : facade.addImagePage(path, 0, 0);
            if (r != 1)
                complete = false;
            // Cancelled: the file keeps what was written so far.
            if (!reportProgress(L, toPdfName, static_cast<int32_t>((i + 1) * 80 / n + 10)))
                return false;
        }
        if (facade.setDocumentInfo(u"", utf8ToWide(author), utf8ToWide(subject),
                                   utf8ToWide(keywords), u"Orvalis") != 0)
            complete = false;
        if (facade.closeDocument() != 1)
            complete = false;
    }
    return reportProgress(L, toPdfName, 100) && complete;
}

bool setDocumentSize(lua_State* L, int32_t width, int32_t height) {
    toPdfPageSize = {width, height};
    return reportProgress(L, sizeName, 100);
}

int ToPDF(lua_State* L) {
    bool done = false;
    try {
        done = toPdf(L);
    } catch (...) {
        reportFail(L, toPdfName);
    }
    lua_pushboolean(L, done);
    return 1;
}

int SetPDFDocumentSize(lua_State* L) {
    bool done = false;
    try {
        std::string text;
        const int32_t height = takeText(L, text) ? parseInt(text.c_str()) : 0;
        const int32_t width = takeText(L, text) ? parseInt(text.c_str()) : 0;
        done = setDocumentSize(L, width, height);
        if (done)
            reportOk(L, sizeName);
        else
            reportFail(L, sizeName);
    } catch (...) {
        reportFail(L, sizeName);
    }
    lua_pushboolean(L, done);
    return 1;
}
