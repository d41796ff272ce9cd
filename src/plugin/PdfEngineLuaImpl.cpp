#include "plugin/PdfEngineLuaImpl.h"

#include "plugin/HostReports.h"

#include <lua.hpp>

// The documents behind these functions are not built yet: each call answers with a failure.

int CreatePdfDoc(lua_State* L) {
    try {
        reportFail(L, "CreatePdfDoc");
    } catch (...) {
    }
    return 0;
}

int AddImage(lua_State* L) {
    try {
        reportFail(L, "AddImage");
    } catch (...) {
    }
    return 0;
}

int ClosePdfDoc(lua_State* L) {
    try {
        reportFail(L, "ClosePdfDoc");
    } catch (...) {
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
