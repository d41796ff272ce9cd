// The bitmap class as a host would use it: the test registers the class's metatable and
// method table in a Lua 5.1 state and pushes bitmap records allocated with malloc as
// userdata; the scripts call the methods. The sanitizer build checks that every record is
// freed exactly once and that no pixel is read outside its block.
#include "plugin/LBitmapData.h"

#include "LuaTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using Texts = std::vector<std::string>;

namespace {

class LBitmapDataTest : public ::testing::Test {
protected:
    LuaTestHost host;
    lua_State* L = host.L;

    void SetUp() override {
        luaL_newmetatable(L, bitmapDataClassName);
        luaL_openlib(L, nullptr, bitmapDataMetaMethods, 0);
        lua_newtable(L);
        luaL_openlib(L, nullptr, bitmapDataMethods, 0);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        // Every result of a call as one text: "none" for no result, tables as {c0,c1,c2}.
        host.run(R"(
            function show(...)
              local n = select('#', ...)
              if n == 0 then return "none" end
              local parts = {}
              for i = 1, n do
                local v = select(i, ...)
                if type(v) == "table" then v = "{" .. table.concat(v, ",") .. "}" end
                parts[#parts + 1] = tostring(v)
              end
              return table.concat(parts, " ")
            end)");
    }

    // A record as the host makes one, with a pixel block of stride x height bytes (or none),
    // filled with the bytes given and zeros after them.
    static HostBitmap* record(uint32_t width, uint32_t height, uint32_t stride, int32_t format,
                              const std::vector<unsigned char>& bytes = {}, bool pixels = true) {
        auto* b = static_cast<HostBitmap*>(std::calloc(1, sizeof(HostBitmap)));
        b->width = width;
        b->height = height;
        b->stride = stride;
        b->format = format;
        b->resolution = 300;
        if (pixels) {
            const size_t size = static_cast<size_t>(stride) * height;
            b->pixels = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
            std::memset(b->pixels, 0, size);
            std::copy_n(bytes.begin(), std::min(bytes.size(), size), b->pixels);
        }
        return b;
    }

    // The record as the userdata of a global; the state owns it from then on.
    void push(const char* global, HostBitmap* b) {
        auto** slot = static_cast<HostBitmap**>(lua_newuserdata(L, sizeof(HostBitmap*)));
        *slot = b;
        luaL_getmetatable(L, bitmapDataClassName);
        lua_setmetatable(L, -2);
        lua_setglobal(L, global);
    }

    // The results of the expression, through show().
    std::string eval(const std::string& expression) {
        host.run("out = show(" + expression + ")");
        lua_getglobal(L, "out");
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
};

} // namespace

TEST_F(LBitmapDataTest, EveryPixelFormat) {
    // Row 1 of a 4 x 2 bitmap with stride 16; pixel x = 1 of it is read.
    const std::vector<unsigned char> bytes = {0,    0,    0,    0,    0,    0,    0,    0,
                                              0,    0,    0,    0,    0,    0,    0,    0,
                                              0x40, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
    struct Row {
        int32_t format;
        const char* bpp;
        const char* padding;    // 16 - bpp * 4 / 8 + 1
        const char* predicates; // IsRGB, IsGray, IsIndexed, IsBW
        const char* color;
    };
    const Row rows[] = {
        {0, "32", "1", "false false false false", "{0,0,0}"},
        {1, "32", "1", "false false false false", "{0,0,0}"},
        {2, "32", "1", "false false false false", "{0,0,0}"},
        {3, "24", "5", "true false false false", "{67,84,101}"}, // bytes 3, 4, 5
        {4, "24", "5", "false false false false", "{0,0,0}"},
        {5, "8", "13", "false true false false", "{33,33,33}"},    // byte 1
        {6, "1", "17", "false false false true", "{255,255,255}"}, // bit 6 of byte 0
        {7, "0", "17", "false false false false", "{0,0,0}"},
        {8, "8", "13", "false false true false", "{1,2,254}"}, // palette entry 0x21
        {9, "0", "17", "false false false false", "{0,0,0}"},
        {-1, "0", "17", "false false false false", "{0,0,0}"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        HostBitmap* b = record(4, 2, 16, r.format, bytes);
        b->paletteCount = 256;
        b->palette[0x21][0] = 1;
        b->palette[0x21][1] = 2;
        b->palette[0x21][2] = 254;
        push("bmp", b);
        EXPECT_EQ(eval("bmp:Width(), bmp:Height(), bmp:Stride(), bmp:Resolution()"), "4 2 16 300");
        EXPECT_EQ(eval("bmp:Bpp()"), r.bpp);
        EXPECT_EQ(eval("bmp:Padding()"), r.padding);
        EXPECT_EQ(eval("bmp:IsRGB(), bmp:IsGray(), bmp:IsIndexed(), bmp:IsBW()"), r.predicates);
        EXPECT_EQ(eval("bmp:GetColor(1, 1)"), r.color);
    }
    EXPECT_TRUE(host.reports().empty());
}

TEST_F(LBitmapDataTest, RowLayoutAndBilevelBits) {
    // 10 pixels of 24 bits in a row of 32 bytes: 32 - 30 + 1.
    push("rgb", record(10, 1, 32, 3));
    EXPECT_EQ(eval("rgb:Padding(), rgb:Bpp()"), "3 24");
    // Computed in unsigned 32-bit arithmetic, as the host does.
    push("narrow", record(10, 1, 0, 3, {}, false));
    EXPECT_EQ(eval("narrow:Padding()"), "4294967267");
    HostBitmap* big = record(1, 1, 1, 5);
    big->width = 0xFFFFFFFFu;
    big->resolution = 0xFFFFFFFFu;
    push("big", big);
    EXPECT_EQ(eval("big:Width(), big:Resolution()"), "4294967295 4294967295");

    // x = 9 reads bit 6 of the row's second byte, most significant bit first.
    push("bw", record(16, 2, 2, 6, {0x80, 0x40, 0x00, 0x01}));
    EXPECT_EQ(eval("bw:GetColor(9, 0), bw:GetColor(8, 0), bw:GetColor(0, 0), bw:GetColor(15, 1)"),
              "{255,255,255} {0,0,0} {255,255,255} {255,255,255}");
    EXPECT_EQ(eval("bw:GetColor(14, 1), bw:GetColor(0, 1)"), "{0,0,0} {0,0,0}");
}

TEST_F(LBitmapDataTest, PixelsOutsideTheBitmap) {
    push("gray", record(4, 3, 4, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(eval("gray:GetColor(3, 2)"), "{12,12,12}");
    // 24-bit pixels in rows of 6 bytes: the third pixel of a row would be in the next.
    push("short", record(4, 2, 6, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(eval("short:GetColor(1, 1)"), "{10,11,12}");
    const char* outside[] = {"gray:GetColor(-1, 0)",   "gray:GetColor(4, 0)",
                             "gray:GetColor(0, -1)",   "gray:GetColor(0, 3)",
                             "gray:GetColor(2^40, 0)", "gray:GetColor(0, -2^40)",
                             "short:GetColor(2, 0)",   "short:GetColor(3, 1)"};
    for (const char* call : outside) {
        SCOPED_TRACE(call);
        host.clearReports();
        EXPECT_EQ(eval(call), "none");
        EXPECT_EQ(host.reports(), Texts{"Error in function GetColor - Out of range"});
    }
}

TEST_F(LBitmapDataTest, NullPixelBlock) {
    push("empty", record(4, 2, 4, 5, {}, false));
    push("plain", record(4, 2, 4, 0, {}, false));
    push("empty2", record(4, 2, 4, 5, {}, false));
    push("full", record(4, 2, 4, 5));
    EXPECT_EQ(eval("empty:Width(), empty:Height(), empty:Bpp(), empty:IsGray()"), "4 2 8 true");
    EXPECT_EQ(eval("empty:GetColor(0, 0)"), "none");
    EXPECT_EQ(host.reports(), Texts{"Error in function GetColor - No image"});
    // A format whose pixels are not read needs no block.
    EXPECT_EQ(eval("plain:GetColor(3, 1)"), "{0,0,0}");
    // Two bitmaps without pixels are alike; one with and one without are not.
    EXPECT_EQ(eval("empty:IsEqual(empty2), empty:IsEqual(full), full:IsEqual(empty)"),
              "true false false");
}

TEST_F(LBitmapDataTest, Equality) {
    const std::vector<unsigned char> pixels = {9, 8, 7, 6, 5, 4, 3, 2};
    auto indexed = [&](uint32_t count) {
        HostBitmap* b = record(4, 2, 4, 8, pixels);
        b->paletteCount = count;
        for (int i = 0; i < 256; ++i)
            b->palette[i][0] = b->palette[i][1] = b->palette[i][2] = static_cast<unsigned char>(i);
        return b;
    };
    push("a", record(4, 2, 4, 5, pixels));
    push("same", record(4, 2, 4, 5, pixels));
    EXPECT_EQ(eval("a:IsEqual(same), same:IsEqual(a), a:IsEqual(a)"), "true true true");

    struct Row {
        const char* what;
        void (*change)(HostBitmap&);
    };
    const Row differences[] = {
        {"width", [](HostBitmap& b) { b.width = 3; }},
        {"height", [](HostBitmap& b) { b.height = 1; }},
        {"stride", [](HostBitmap& b) { b.stride = 8; }},
        {"resolution", [](HostBitmap& b) { b.resolution = 301; }},
        {"format", [](HostBitmap& b) { b.format = 8; }},
        {"last byte", [](HostBitmap& b) { b.pixels[7] = 0; }},
        {"first byte", [](HostBitmap& b) { b.pixels[0] = 0; }},
    };
    for (const Row& r : differences) {
        SCOPED_TRACE(r.what);
        HostBitmap* b = record(4, 2, 4, 5, pixels);
        r.change(*b);
        push("other", b);
        EXPECT_EQ(eval("a:IsEqual(other), other:IsEqual(a)"), "false false");
    }

    // Indexed bitmaps compare the palette entries in use by the first, three bytes each; a
    // count beyond the palette compares the whole palette and no byte after it.
    struct PaletteRow {
        uint32_t count, otherCount;
        int changed; // the entry of the other's palette that differs, or -1
        const char* equal;
    };
    const PaletteRow palettes[] = {
        {16, 16, 16, "true"}, {16, 16, 15, "false"},       {16, 300, 200, "true"},
        {0, 16, 0, "true"},   {100000, 256, 255, "false"}, {100000, 0xFFFFFFFFu, -1, "true"},
    };
    for (const PaletteRow& r : palettes) {
        SCOPED_TRACE(r.count);
        SCOPED_TRACE(r.changed);
        HostBitmap* other = indexed(r.otherCount);
        if (r.changed >= 0)
            other->palette[r.changed][1] = 0;
        push("first", indexed(r.count));
        push("other", other);
        EXPECT_EQ(eval("first:IsEqual(other)"), r.equal);
    }
    EXPECT_TRUE(host.reports().empty());
}

TEST_F(LBitmapDataTest, DeleteFreesOnceAndCollects) {
    push("bmp", record(4, 2, 4, 5, {7}));
    push("other", record(4, 2, 4, 5, {7}));
    // An unreachable bitmap, seen through a weak table, which lets go of it once its
    // finalizer has run: Delete's full collection frees it.
    host.run("weak = setmetatable({}, {__mode = 'v'}) weak[1] = other other = nil");
    EXPECT_EQ(eval("weak[1] ~= nil"), "true");
    EXPECT_EQ(eval("bmp:Delete()"), "none");
    EXPECT_EQ(eval("weak[1]"), "nil");

    // After Delete every method sees no bitmap.
    for (const char* method : {"Width", "Height", "Padding", "Stride", "Bpp", "Resolution", "IsRGB",
                               "IsGray", "IsIndexed", "IsBW"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(eval(std::string("bmp:") + method + "()"), "none");
    }
    push("live", record(4, 2, 4, 5, {7}));
    EXPECT_EQ(eval("bmp:IsEqual(live), live:IsEqual(bmp)"), "false false");
    EXPECT_EQ(eval("bmp:GetColor(0, 0)"), "none");
    EXPECT_EQ(host.reports(),
              (Texts{"Error in function IsEqual - No image", "Error in function IsEqual - No image",
                     "Error in function GetColor - No image"}));
    // A second Delete frees nothing; the value still prints.
    EXPECT_EQ(eval("bmp:Delete()"), "none");
    EXPECT_EQ(eval("tostring(bmp):match('^LBitmapData: ') ~= nil"), "true");
}

TEST_F(LBitmapDataTest, ForeignValuesAreRefused) {
    push("bmp", record(4, 2, 4, 5, {7}));
    struct Row {
        const char* call;
        const char* message;
    };
    const Row rows[] = {
        // A userdata of another class is neither read nor freed.
        {"bmp.Width(io.stdout)", "LBitmapData expected, got userdata"},
        {"bmp.Delete(io.stdout)", "LBitmapData expected, got userdata"},
        {"getmetatable(bmp).__gc(io.stdout)", "LBitmapData expected, got userdata"},
        {"getmetatable(bmp).__tostring(io.stdout)", "LBitmapData expected, got userdata"},
        {"bmp:IsEqual(io.stdout)", "LBitmapData expected, got userdata"},
        {"bmp.IsEqual(io.stdout, bmp)", "LBitmapData expected, got userdata"},
        {"bmp.GetColor(io.stdout, 0, 0)", "LBitmapData expected, got userdata"},
        {"bmp.Height(5)", "userdata expected, got number"},
        {"bmp.IsRGB()", "userdata expected, got no value"},
        {"bmp:IsEqual()", "userdata expected, got no value"},
        {"bmp:GetColor('x', 0)", "number expected, got string"},
        {"bmp:GetColor(0)", "number expected, got no value"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.call);
        const std::string result = eval(std::string("pcall(function() return ") + r.call + " end)");
        EXPECT_EQ(result.rfind("false ", 0), 0u) << result;
        EXPECT_NE(result.find(r.message), std::string::npos) << result;
    }
    EXPECT_EQ(eval("io.type(io.stdout), bmp:Width()"), "file 4");
    EXPECT_TRUE(host.reports().empty());
}

TEST_F(LBitmapDataTest, TextForm) {
    push("bmp", record(1, 1, 1, 5));
    lua_getglobal(L, "bmp");
    char expected[64];
    std::snprintf(expected, sizeof expected, "LBitmapData: %p", lua_touserdata(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(eval("tostring(bmp)"), expected);
}
