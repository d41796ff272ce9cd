#include "plugin/ToPDF.h"

#include "plugin/HostReports.h"

#include <lua.hpp>

// The conversion behind these functions is not built yet: both answer with a failure.

int ToPDF(lua_State* L) {
    try {
        reportFail(L, "ToPDF");
    } catch (...) {
    }
    lua_pushboolean(L, 0);
    return 1;
}

int SetPDFDocumentSize(lua_State* L) {
    try {
        reportFail(L, "SetPDFDocumentSize");
    } catch (...) {
    }
    lua_pushboolean(L, 0);
    return 1;
}
