// The built qel_PDF.so loaded the way a C host loads it: dlopen, then register_in_engine on
// the host's own state. The module resolves the Lua API from this process.
#include "LoadModule.h"
#include "LuaTestHost.h"

#include <gtest/gtest.h>

TEST(ModuleEntry, LeavesTheModuleTableOnTheHostStackAndReturnsZero) {
    RegisterFn reg = loadRegister();
    ASSERT_NE(reg, nullptr);
    LuaTestHost host;
    lua_pushstring(host.L, "host value");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(reg(host.L), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "registered - PDF plug-in\n");
    ASSERT_EQ(lua_gettop(host.L), 2);
    lua_getglobal(host.L, "pdfengine");
    EXPECT_TRUE(lua_istable(host.L, -1));
    EXPECT_TRUE(lua_rawequal(host.L, -1, 2)) << "the value left is the module table";
    EXPECT_STREQ(lua_tostring(host.L, 1), "host value");

    host.run("ToPDF()");
    EXPECT_EQ(host.reports().size(), 1u);
}
