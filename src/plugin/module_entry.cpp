// The module's one export. The host loads qel_PDF.so beside its Lua 5.1 interpreter, which
// provides the Lua API (the module does not link liblua), and calls register_in_engine once
// per script state.
#include "plugin/PdfEngineLuaImpl.h"
#include "plugin/ToPDF.h"

#include <lua.hpp>

#include <cstdio>

extern "C" __attribute__((visibility("default"))) int register_in_engine(lua_State* L) {
    lua_pushcclosure(L, ToPDF, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "ToPDF");
    lua_pushcclosure(L, SetPDFDocumentSize, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, "SetPDFDocumentSize");
    // The module table stays on the stack, one value above the host's.
    registerPdfEngineModule(L);
    std::fputs("registered - PDF plug-in\n", stdout);
    std::fflush(stdout);
    return 0;
}
