// The built qel_PDF.so loaded the way a C host loads it: dlopen from the build folder
// (QEL_BUILD_DIR), then register_in_engine found by name. The module resolves the Lua API from
// this process.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

struct lua_State;

using RegisterFn = int (*)(lua_State*);

// Null, with a test failure for a module that does not load, when there is none.
inline RegisterFn loadRegister() {
    const char* build = std::getenv("QEL_BUILD_DIR");
    if (!build)
        return nullptr;
    const std::string path = std::string(build) + "/qel_PDF.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    return reinterpret_cast<RegisterFn>(dlsym(module, "register_in_engine"));
}
