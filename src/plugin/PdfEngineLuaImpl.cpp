#include "plugin/PdfEngineLuaImpl.h"

#include "pdf/document/PdfEngine.h"
#include "platform/ReplacementFile.h"
#include "plugin/ActiveConversions.h"
#include "plugin/ConversionOptions.h"
#include "plugin/HostReports.h"
#include "plugin/OrvalisPdfEngine.h"
#include "plugin/ScriptArgs.h"
#include "plugin/ScriptCallLock.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <lua.hpp>

#include <exception>
#include <string_view>

std::map<std::u16string, std::shared_ptr<OrvalisPdfEngine>> openDocuments;
std::map<std::u16string, std::pair<int32_t, int32_t>> documentPageSizes;

namespace {

constexpr const char* createName = "CreatePdfDoc";
constexpr const char* addName = "AddImage";
constexpr const char* closeName = "ClosePdfDoc";

// The top value as a number (a string that converts counts), popped. False, with nothing
// popped, when there is none.
bool takeNumber(lua_State* L, int32_t& out) {
    if (lua_gettop(L) == 0 || !lua_isnumber(L, -1))
        return false;
    out = clampToInt32(lua_tonumber(L, -1));
    lua_settop(L, -2);
    return true;
}

void forget(const std::u16string& path) {
    openDocuments.erase(path);
    documentPageSizes.erase(path);
}

// The steps of CreatePdfDoc; returns the number of results it pushed.
int createPdfDoc(lua_State* L) {
    auto fail = [L](const char* reason) {
        reportFailText(L, createName, reason);
        return 0;
    };
    fitArguments(L, 5, 5);
    int32_t height = 0, width = 0;
    if (!takeNumber(L, height))
        return fail("no height");
    if (!takeNumber(L, width))
        return fail("no weight");
    ConversionOptions options;
    if (const char* reason = readSecureTable(L, options))
        return fail(reason);
    if (const char* reason = readPdfaTable(L, options)) {
        reportFailText(L, createName, reason);
        // Only a malformed pdfa list answers with false, as hosts have always seen.
        if (std::string_view(reason) == malformedPdfaTable) {
            lua_pushboolean(L, 0);
            return 1;
        }
        return 0;
    }
    if (options.wantsPdfA() && !canReadProfile(enginePath(options.profile)))
        return fail("invalid icc profile path");
    std::string destination;
    if (!takeText(L, destination))
        return fail("no destination");
    const std::u16string path = utf8ToWide(destination);
    const std::string target = enginePath(destination);
    if (openDocuments.count(path) != 0 || isOpenDocument(target))
        return fail("invalid pdf path");
    // Refused before the destination is created: writing it would destroy the profile.
    if (isOneOf(target, {enginePath(options.profile)}))
        return fail("destination is the icc profile");
    if (const char* reason = ActiveConversion::refusal(target))
        return fail(reason);

    try {
        auto facade = std::make_shared<OrvalisPdfEngine>();
        openDocuments[path] = facade;
        documentPageSizes[path] = {width, height};
        bool ready = facade->openDocument(path) == 1;
        // Between its calls the host has control: a document kept open leaves no thread of
        // ours in its process, so its pages are encrypted in turn by the writer.
        if (ready && facade->getEngine() != nullptr)
            facade->getEngine()->setEncryptionWorkers(0);
        if (ready && !options.apply(*facade)) {
            // A document without the PDF/A or the encryption asked for is not kept.
            facade->discardDocument();
            ready = false;
        }
        if (!ready) {
            forget(path);
            reportFail(L, createName);
            lua_pushboolean(L, 0);
            return 1;
        }
    } catch (...) {
        forget(path);
        throw;
    }
    reportOk(L, createName);
    return 0;
}

void addImage(lua_State* L) {
    fitArguments(L, 2, 2);
    std::string source, destination;
    if (!takeText(L, source))
        return reportFailText(L, addName, "no source");
    source = enginePath(source);
    if (const char* reason = checkSourceFile(source)) {
        // A page refused here is a page of the document all the same: one whose every page
        // was refused is not kept.
        if (takeText(L, destination)) {
            const auto found = openDocuments.find(utf8ToWide(destination));
            if (found != openDocuments.end())
                found->second->countRefusedPage();
        }
        return reportFailText(L, addName, reason);
    }
    if (!takeText(L, destination))
        return reportFailText(L, addName, "no destination");
    const std::u16string path = utf8ToWide(destination);
    const auto found = openDocuments.find(path);
    if (found == openDocuments.end())
        return reportFailText(L, addName, "invalid pdf path");
    // Held here too: a CallBack that closes the document cannot pull it from under us.
    const std::shared_ptr<OrvalisPdfEngine> facade = found->second;
    const auto [width, height] = documentPageSizes[path];
    const std::u16string image = utf8ToWide(source);
    const int32_t r = width < 1 || height < 1
                          ? facade->addImagePage(image, 0, 0)
                          : facade->addImagePageSized(image, 0, 0, width, height);
    if (r == 1)
        reportOk(L, addName);
    else
        reportPageFail(L, addName, source, facade->getLastFailure());
}

void closePdfDoc(lua_State* L) {
    std::string author, keywords, subject, destination;
    // The destination is the first argument: the texts are those above it.
    fitArguments(L, 1, 4);
    takeDocumentTexts(L, 1, author, keywords, subject);
    if (lua_gettop(L) > 1)
        lua_settop(L, 1);
    if (!takeText(L, destination))
        return reportFailText(L, closeName, "no destination");
    const std::u16string path = utf8ToWide(destination);
    const auto found = openDocuments.find(path);
    if (found == openDocuments.end())
        return reportFailText(L, closeName, "invalid pdf path");
    const std::shared_ptr<OrvalisPdfEngine> facade = found->second;
    forget(path);
    const bool infoSet = facade->setDocumentInfo(u"", utf8ToWide(author), utf8ToWide(subject),
                                                 utf8ToWide(keywords), u"Orvalis") == 0;
    // A document of no page is one that readers refuse: when every page failed, none is left
    // (each AddImage said why). A document that was given no page still gets its empty file.
    if (facade->getPagesAsked() > 0 && facade->getPagesWritten() == 0) {
        facade->discardDocument();
        return reportFailText(L, closeName, "no page could be written");
    }
    const bool closed = facade->closeDocument() == 1;
    if (infoSet && closed)
        reportOk(L, closeName);
    else
        reportFail(L, closeName);
}

} // namespace

bool isOpenDocument(const std::string& utf8Path) {
    for (const auto& entry : openDocuments) {
        if (ReplacementFile::sameDestination(wideToUtf8(entry.first), utf8Path))
            return true;
    }
    return false;
}

int CreatePdfDoc(lua_State* L) {
    try {
        const ScriptCallLock lock;
        return createPdfDoc(L);
    } catch (const std::exception& e) {
        reportFailText(L, createName, e.what());
    } catch (...) {
        reportFail(L, createName);
    }
    return 0;
}

int AddImage(lua_State* L) {
    try {
        const ScriptCallLock lock;
        addImage(L);
    } catch (...) {
        reportFail(L, addName);
    }
    return 0;
}

int ClosePdfDoc(lua_State* L) {
    try {
        const ScriptCallLock lock;
        closePdfDoc(L);
    } catch (...) {
        reportFail(L, closeName);
    }
    return 0;
}

int pdfEngineGc(lua_State*) {
    return 0;
}

int pdfEngineToString(lua_State* L) {
    lua_pushfstring(L, "PdfEngineLuaImpl: %p", lua_touserdata(L, 1));
    return 1;
}

int registerPdfEngineModule(lua_State* L) {
    static const luaL_Reg moduleFunctions[] = {
        {"CreatePdfDoc", CreatePdfDoc},
        {"ClosePdfDoc", ClosePdfDoc},
        {"AddImage", AddImage},
        {nullptr, nullptr},
    };
    static const luaL_Reg metaFunctions[] = {
        {"__gc", pdfEngineGc},
        {"__tostring", pdfEngineToString},
        {nullptr, nullptr},
    };
    luaL_openlib(L, "pdfengine", moduleFunctions, 0);
    luaL_newmetatable(L, "pdfengine");
    luaL_openlib(L, nullptr, metaFunctions, 0);
    lua_pushlstring(L, "__index", 7);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pushlstring(L, "__metatable", 11);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_settop(L, -2);
    return 1;
}
