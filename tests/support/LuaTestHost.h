// A Lua 5.1 state standing in for the host in unit tests: standard libraries open and a
// global CallBack that appends every report text to the global table `reports`.
#pragma once

#include <lua.hpp>

#include <stdexcept>
#include <string>
#include <vector>

class LuaTestHost {
public:
    LuaTestHost() : L(luaL_newstate()) {
        luaL_openlibs(L);
        run("reports = {} function CallBack(text) reports[#reports + 1] = text end");
    }
    ~LuaTestHost() { lua_close(L); }
    LuaTestHost(const LuaTestHost&) = delete;
    LuaTestHost& operator=(const LuaTestHost&) = delete;

    // Runs a chunk; a Lua error becomes a C++ exception with its message.
    void run(const std::string& chunk) {
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
            throw std::runtime_error(message);
        }
    }

    // The report texts CallBack has received so far, exactly as it received them.
    std::vector<std::string> reports() {
        std::vector<std::string> texts;
        lua_getglobal(L, "reports");
        if (lua_istable(L, -1)) {
            const int n = static_cast<int>(lua_objlen(L, -1));
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, -1, i);
                size_t len = 0;
                const char* s = lua_tolstring(L, -1, &len);
                texts.emplace_back(s ? std::string(s, len) : std::string("<not a string>"));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return texts;
    }

    void clearReports() { run("reports = {}"); }

    lua_State* const L;
};
