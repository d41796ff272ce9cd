#include "plugin/ToPDF.h"

#include "platform/NumberParse.h"
#include "plugin/ActiveConversions.h"
#include "plugin/ConversionOptions.h"
#include "plugin/HostReports.h"
#include "plugin/ImageConversion.h"
#include "plugin/PdfEngineLuaImpl.h"
#include "plugin/ScriptArgs.h"
#include "plugin/ScriptCallLock.h"
#include "util/StringUtil.h"

#include <lua.hpp>

#include <tuple>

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
    ConversionCancelScope cancel;
    // Destination, sources, pdfa and secure, then up to three texts.
    fitArguments(L, 4, 7);
    std::string author, keywords, subject;
    takeDocumentTexts(L, 4, author, keywords, subject);

    ConversionOptions options;
    if (const char* reason = readSecureTable(L, options))
        return failWith(L, reason);
    if (const char* reason = readPdfaTable(L, options))
        return failWith(L, reason);
    if (options.wantsPdfA() && !canReadProfile(enginePath(options.profile)))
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
    if (isOneOf(target, {enginePath(options.profile)}))
        return failWith(L, "destination is the icc profile");
    if (isOpenDocument(target))
        return failWith(L, "destination is an open document");
    // A conversion started from a CallBack of another may not replace what that one writes
    // or has still to read.
    if (const char* reason = ActiveConversion::refusal(target))
        return failWith(L, reason);

    // The profile is an input as the scans are: a conversion started meanwhile may not replace it.
    std::vector<std::string> inputs = sources;
    if (options.wantsPdfA())
        inputs.push_back(enginePath(options.profile));
    const ActiveConversion active(target, inputs);
    return runToPdf(L, utf8ToWide(destination), sources, options, author, keywords, subject);
}

} // namespace

bool runToPdf(lua_State* L, const std::u16string& destination,
              const std::vector<std::string>& sources, const ConversionOptions& options,
              const std::string& author, const std::string& keywords, const std::string& subject) {
    ImageConversion conversion;
    conversion.destination = destination;
    for (const std::string& source : sources)
        conversion.sources.push_back(utf8ToWide(source));
    conversion.options = options;
    conversion.author = utf8ToWide(author);
    conversion.keywords = utf8ToWide(keywords);
    conversion.subject = utf8ToWide(subject);
    std::tie(conversion.pageWidth, conversion.pageHeight) = toPdfPageSize;
    bool cancelled = false;
    ConversionFailures failures;
    const bool done = convertImages(
        conversion,
        [L, &cancelled](int32_t percent) {
            cancelled = !reportProgress(L, toPdfName, percent);
            return !cancelled;
        },
        &failures);
    if (done) {
        reportOk(L, toPdfName);
        return true;
    }
    // Each page left out says which and why; a failure that no page tells (the file, a
    // set-up) is the bare report, and so is a cancellation, whatever failed before it.
    if (!cancelled)
        for (const auto& [index, message] : failures.pages)
            reportPageFail(L, toPdfName, sources[index], message);
    if (cancelled || failures.pages.empty() || failures.document)
        reportFail(L, toPdfName);
    return false;
}

bool setDocumentSize(lua_State* L, int32_t width, int32_t height) {
    toPdfPageSize = {width, height};
    return reportCallProgress(L, sizeName, 100);
}

int ToPDF(lua_State* L) {
    bool done = false;
    try {
        const ScriptCallLock lock;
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
        const ScriptCallLock lock;
        fitArguments(L, 0, 2);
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
