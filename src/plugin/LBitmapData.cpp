// The methods of LBitmapData. Every method finds its bitmap with luaL_checkudata, so a
// userdata of another class is refused with a script error and never read or freed. No C++
// object with a destructor is alive here while a Lua call can raise.
#include "plugin/LBitmapData.h"

#include "plugin/HostReports.h"

#include <cstdlib>
#include <cstring>

namespace {

// The palette has 256 entries of 3 bytes, so this is 768 / 3 = 256. It counts entries, not bytes,
// and serves as the upper limit for paletteCount.
constexpr size_t paletteSize = sizeof(HostBitmap::palette) / sizeof(HostBitmap::palette[0]);

// Null means that the bitmap was freed while the script still holds its userdata, so each caller
// tests the result before reading a field.
HostBitmap* bitmapAt(lua_State* L, int index) {
    return *checkBitmapData(L, index);
}

// The getters pass lambdas without captures, which convert to this plain function pointer. That
// leaves no C++ object to destroy if the argument check leaves by a Lua error.
int pushNumber(lua_State* L, uint32_t (*value)(const HostBitmap&)) {
    const HostBitmap* b = bitmapAt(L, 1);
    if (b == nullptr)
        return 0;
    lua_pushnumber(L, static_cast<lua_Number>(value(*b)));
    return 1;
}

// The codes are compared exactly: format 4 has 24 bits per pixel like formatRGB, yet IsRGB is
// false for it.
int pushFormatIs(lua_State* L, int32_t format) {
    const HostBitmap* b = bitmapAt(L, 1);
    if (b == nullptr)
        return 0;
    lua_pushboolean(L, b->format == format);
    return 1;
}

// Bytes of the pixel block that the row layout covers; false when size_t cannot hold them.
bool blockSize(const HostBitmap& b, size_t& size) {
    return !__builtin_mul_overflow(static_cast<size_t>(b.stride), static_cast<size_t>(b.height),
                                   &size);
}

// The table must be on top of the stack on entry. Key and value are pushed above it, which puts it
// at -3, and lua_rawset pops both, so calls can follow one another.
void setChannel(lua_State* L, int key, unsigned char value) {
    lua_pushnumber(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

} // namespace

// The pixel pointer lives in the record, so the block goes first. Null is accepted, but a caller
// that keeps its pointer must clear it, or the next call would free the same memory twice.
void freeHostBitmap(HostBitmap* bitmap) {
    if (bitmap == nullptr)
        return;
    std::free(bitmap->pixels);
    std::free(bitmap);
}

uint32_t LBitmapData::bitsPerPixel(int32_t format) {
    switch (format) {
    case 0:
    case 1:
    case 2:
        return 32;
    case 3:
    case 4:
        return 24;
    case 5:
    case 8:
        return 8;
    case 6:
        return 1;
    default:
        return 0;
    }
}

bool LBitmapData::compare(const HostBitmap& a, const HostBitmap& b) {
    // Equal stride and height let the one size computed from a serve for both blocks below.
    if (a.width != b.width || a.height != b.height || a.stride != b.stride ||
        a.resolution != b.resolution || a.format != b.format)
        return false;
    if (a.format == formatIndexed) {
        // A count beyond the palette means the whole palette.
        const size_t count = a.paletteCount < paletteSize ? a.paletteCount : paletteSize;
        if (std::memcmp(a.palette, b.palette, count * sizeof a.palette[0]) != 0)
            return false;
    }
    size_t size = 0;
    if (!blockSize(a, size))
        return false;
    if (size == 0 || a.pixels == b.pixels)
        return true;
    // Without a pixel block on one side there are no bytes to be equal.
    if (a.pixels == nullptr || b.pixels == nullptr)
        return false;
    // Whole rows are compared, including bytes past the last pixel, so bitmaps that differ only in
    // row padding are unequal.
    return std::memcmp(a.pixels, b.pixels, size) == 0;
}

HostBitmap** checkBitmapData(lua_State* L, int index) {
    // A light userdata has a type of its own in Lua and is refused here, before its address could
    // be taken for a slot.
    luaL_checktype(L, index, LUA_TUSERDATA);
    void* data = luaL_checkudata(L, index, bitmapDataClassName);
    if (data == nullptr)
        luaL_typerror(L, index, bitmapDataClassName);
    // The address of the slot is returned rather than the record, so that Delete and the collector
    // can set it to null.
    return static_cast<HostBitmap**>(data);
}

int LBitmapData::Width(lua_State* L) {
    return pushNumber(L, [](const HostBitmap& b) { return b.width; });
}

int LBitmapData::Height(lua_State* L) {
    return pushNumber(L, [](const HostBitmap& b) { return b.height; });
}

int LBitmapData::Padding(lua_State* L) {
    return pushNumber(
        L, [](const HostBitmap& b) { return b.stride - bitsPerPixel(b.format) * b.width / 8 + 1; });
}

int LBitmapData::Stride(lua_State* L) {
    return pushNumber(L, [](const HostBitmap& b) { return b.stride; });
}

int LBitmapData::Bpp(lua_State* L) {
    return pushNumber(L, [](const HostBitmap& b) { return bitsPerPixel(b.format); });
}

int LBitmapData::Resolution(lua_State* L) {
    return pushNumber(L, [](const HostBitmap& b) { return b.resolution; });
}

int LBitmapData::Delete(lua_State* L) {
    HostBitmap** slot = checkBitmapData(L, 1);
    // Clearing the slot makes a second Delete and the later __gc find null and free nothing.
    if (*slot != nullptr) {
        freeHostBitmap(*slot);
        *slot = nullptr;
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

int LBitmapData::IsEqual(lua_State* L) {
    // Argument 2 is checked first, so when both are wrong the script error names the second.
    const HostBitmap* other = bitmapAt(L, 2);
    const HostBitmap* self = bitmapAt(L, 1);
    if (self == nullptr || other == nullptr) {
        reportError(L, "IsEqual", "No image");
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, compare(*self, *other));
    return 1;
}

int LBitmapData::IsRGB(lua_State* L) {
    return pushFormatIs(L, formatRGB);
}

int LBitmapData::IsGray(lua_State* L) {
    return pushFormatIs(L, formatGray);
}

int LBitmapData::IsIndexed(lua_State* L) {
    return pushFormatIs(L, formatIndexed);
}

int LBitmapData::IsBW(lua_State* L) {
    return pushFormatIs(L, formatBW);
}

int LBitmapData::GetColor(lua_State* L) {
    const HostBitmap* b = bitmapAt(L, 1);
    const lua_Integer x = luaL_checkinteger(L, 2);
    const lua_Integer y = luaL_checkinteger(L, 3);
    if (b == nullptr) {
        reportError(L, "GetColor", "No image");
        return 0;
    }
    // Negative values are refused before the casts, which would turn them into huge unsigned
    // numbers. The 64-bit comparison cuts off no high bits of a coordinate.
    if (x < 0 || y < 0 || static_cast<uint64_t>(x) >= b->width ||
        static_cast<uint64_t>(y) >= b->height) {
        reportError(L, "GetColor", "Out of range");
        return 0;
    }
    const size_t column = static_cast<size_t>(x);
    // Where the pixel lies in its row and how many bytes it takes; none for the formats
    // whose channels are not read.
    size_t offset = 0;
    size_t span = 0;
    // For column 10, formatRGB reads bytes 30 to 32 of the row, formatGray and formatIndexed byte
    // 10, and formatBW byte 1.
    switch (b->format) {
    case formatRGB:
        offset = 3 * column;
        span = 3;
        break;
    case formatGray:
    case formatIndexed:
        offset = column;
        span = 1;
        break;
    case formatBW:
        offset = column / 8;
        span = 1;
        break;
    default:
        break;
    }
    unsigned char c[3] = {0, 0, 0};
    // Formats without a case above skip the layout and pixel checks and give 0, 0, 0.
    if (span != 0) {
        // A row layout too narrow for its width would reach into the next row or past the
        // block.
        if (offset + span > b->stride) {
            reportError(L, "GetColor", "Out of range");
            return 0;
        }
        if (b->pixels == nullptr) {
            reportError(L, "GetColor", "No image");
            return 0;
        }
        // The factors are widened before multiplying, since a product of two 32-bit values may not
        // fit in 32 bits.
        const unsigned char* p =
            b->pixels + static_cast<size_t>(y) * static_cast<size_t>(b->stride) + offset;
        switch (b->format) {
        case formatRGB:
            c[0] = p[0];
            c[1] = p[1];
            c[2] = p[2];
            break;
        case formatGray:
            c[0] = c[1] = c[2] = p[0];
            break;
        case formatIndexed:
            // A byte is at most 255 and the palette has 256 entries, so every index stays inside
            // the array whatever paletteCount says.
            std::memcpy(c, b->palette[p[0]], 3);
            break;
        case formatBW:
            // The leftmost pixel is the highest bit: column 10 shifts byte 1 right by 7 - 2 = 5. A
            // set bit gives 255 in all three channels, a clear one 0.
            c[0] = c[1] = c[2] = (p[0] >> (7 - column % 8)) & 1 ? 255 : 0;
            break;
        default:
            break;
        }
    }
    lua_createtable(L, 3, 0);
    setChannel(L, 1, c[0]);
    setChannel(L, 2, c[1]);
    setChannel(L, 3, c[2]);
    return 1;
}

// Frees the record of a userdata that the script dropped without calling Delete; after Delete the
// slot is null and nothing is left to free.
int bitmapDataGc(lua_State* L) {
    HostBitmap** slot = checkBitmapData(L, 1);
    freeHostBitmap(*slot);
    *slot = nullptr;
    return 0;
}

int bitmapDataToString(lua_State* L) {
    // The address printed is that of the userdata's slot, not of the record, so the text stays the
    // same after Delete.
    lua_pushfstring(L, "LBitmapData: %p", static_cast<void*>(checkBitmapData(L, 1)));
    return 1;
}

const luaL_Reg bitmapDataMethods[] = {
    {"Width", LBitmapData::Width},
    {"Height", LBitmapData::Height},
    {"Padding", LBitmapData::Padding},
    {"Stride", LBitmapData::Stride},
    {"Bpp", LBitmapData::Bpp},
    {"Resolution", LBitmapData::Resolution},
    {"Delete", LBitmapData::Delete},
    {"IsEqual", LBitmapData::IsEqual},
    {"IsRGB", LBitmapData::IsRGB},
    {"IsGray", LBitmapData::IsGray},
    {"IsIndexed", LBitmapData::IsIndexed},
    {"IsBW", LBitmapData::IsBW},
    {"GetColor", LBitmapData::GetColor},
    {nullptr, nullptr},
};

const luaL_Reg bitmapDataMetaMethods[] = {
    {"__gc", bitmapDataGc},
    {"__tostring", bitmapDataToString},
    {nullptr, nullptr},
};
