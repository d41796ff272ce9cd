// The script class LBitmapData: a full userdata holding one pointer to a bitmap record of
// the host, through which a script reads its size, row layout, resolution and pixel format,
// single pixels, and equality with another bitmap, and frees it. The module registers
// neither the method table nor the metatable and makes no value of the class: a host that
// wants it creates the registry metatable "LBitmapData" with bitmapDataMetaMethods, sets its
// __index to a table of bitmapDataMethods, and pushes its records as such userdata.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

// The bitmap record, a format shared with the host, which allocates the record and its
// pixel block with malloc.
struct HostBitmap {
    uint32_t width;
    uint32_t height;
    uint32_t stride; // row y starts at pixels + y * stride
    int32_t format;  // pixel format code, see LBitmapData::bitsPerPixel
    unsigned char* pixels;
    uint32_t resolution;
    uint32_t paletteCount;
    unsigned char palette[256][3];
};

// Frees the pixel block (when there is one) and then the record.
void freeHostBitmap(HostBitmap* bitmap);

// The name of the registry metatable of the class.
inline constexpr const char* bitmapDataClassName = "LBitmapData";

class LBitmapData {
public:
    // Pixel format codes that have a predicate.
    static constexpr int32_t formatRGB = 3;
    static constexpr int32_t formatGray = 5;
    static constexpr int32_t formatBW = 6;
    static constexpr int32_t formatIndexed = 8;

    // Formats 0 to 2: 32; 3 and 4: 24; 5 and 8: 8; 6: 1; every other: 0.
    static uint32_t bitsPerPixel(int32_t format);
    // Same size, stride, resolution and format, the same palette entries in use (indexed
    // bitmaps) and the same bytes in the stride x height of the two pixel blocks.
    static bool compare(const HostBitmap& a, const HostBitmap& b);

    // The methods, each with the bitmap as argument 1. Numbers and predicates give no result
    // once the bitmap is freed.
    static int Width(lua_State* L);
    static int Height(lua_State* L);
    static int Padding(lua_State* L);
    static int Stride(lua_State* L);
    static int Bpp(lua_State* L);
    static int Resolution(lua_State* L);
    static int Delete(lua_State* L);
    static int IsEqual(lua_State* L);
    static int IsRGB(lua_State* L);
    static int IsGray(lua_State* L);
    static int IsIndexed(lua_State* L);
    static int IsBW(lua_State* L);
    static int GetColor(lua_State* L);
};

// The userdata at the index, which must have the class's metatable (else a script error);
// it holds the record or null once freed.
HostBitmap** checkBitmapData(lua_State* L, int index);

int bitmapDataGc(lua_State* L);
int bitmapDataToString(lua_State* L);

// Width ... GetColor under their script names, in this order, then the end mark.
extern const luaL_Reg bitmapDataMethods[];
// "__gc" and "__tostring", then the end mark.
extern const luaL_Reg bitmapDataMetaMethods[];
