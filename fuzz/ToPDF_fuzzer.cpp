// libFuzzer target for the argument layer of the script functions, driven through a real Lua 5.1
// state as the host drives it: the input is a small program that pushes Lua values (nil,
// booleans, numbers, strings, nested tables, a function, a userdata) and then calls ToPDF,
// SetPDFDocumentSize or a pdfengine function with them through a protected call. The functions
// must never raise a script error, must leave exactly their documented results, and may only
// throw a message text inside, never out.
//
// Every path a value can name lies in a scratch folder of small fixtures (a TIFF scan, a JPEG
// and one large enough for the encryption workers, an ICC profile, an empty file, a truncated
// TIFF, a GIF, a folder, a FIFO): strings from the input lose their slashes, and the fixtures
// are restored and every other file removed after each input, so that no run can touch
// anything outside the folder or depend on an earlier one.
// The target works in that folder: give it the corpus and the artifact prefix as absolute paths.
#include "plugin/PdfEngineLuaImpl.h"
#include "plugin/ToPDF.h"

#include "ScratchFolder.h"
#include "TiffPrintsAbort.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" int register_in_engine(lua_State* L);

namespace {

namespace fs = std::filesystem;

std::string readFixture(const char* name) {
    std::ifstream in(std::string(QEL_FUZZ_CORPUS) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (s.str().empty()) {
        std::fprintf(stderr, "ToPDF_fuzzer: fixture %s is missing\n", name);
        std::abort();
    }
    return s.str();
}

// The fixtures by name, written anew before every input.
const std::map<std::string, std::string>& fixtures() {
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> f;
        f["scan.tif"] = readFixture("tiff_handle/gs_tiffg4.tif");
        f["photo.jpg"] = readFixture("image_probe/baseline_jfif.jpg");
        f["gray.icc"] = readFixture("iccprof/Gray.icc");
        f["picture.gif"] = readFixture("image_probe/gif.gif");
        f["empty.jpg"] = "";
        f["soi.jpg"] = "\xFF\xD8";
        f["cut.tif"] = f["scan.tif"].substr(0, f["scan.tif"].size() / 2);
        // Large enough that an encrypted conversion hands its stream to the worker threads:
        // the photo behind two comment segments.
        std::string large = f["photo.jpg"].substr(0, 2);
        for (int i = 0; i < 2; ++i)
            large += std::string("\xFF\xFE\xFF\xFF") + std::string(65533, 'c');
        f["large.jpg"] = large + f["photo.jpg"].substr(2);
        return f;
    }();
    return files;
}

// Names the input may use besides its own strings.
const std::vector<std::string> dictionary = {"scan.tif",
                                             "photo.jpg",
                                             "gray.icc",
                                             "picture.gif",
                                             "empty.jpg",
                                             "soi.jpg",
                                             "cut.tif",
                                             "folder.tif",
                                             "fifo.jpg",
                                             "missing.tif",
                                             "out.pdf",
                                             "secure",
                                             "pdfa",
                                             "",
                                             "AESV3 (AES256 SHA256)",
                                             "AESV2 (AES128 RC4 MD5)",
                                             "V2 (RC4 MD5)",
                                             "1",
                                             "2",
                                             "4",
                                             "user",
                                             "owner",
                                             "\xC3\x28.pdf",
                                             "300",
                                             "-1",
                                             "large.jpg"};

const std::string scratch = [] {
    const std::string folder = makeScratchFolder("/tmp/qel_topdf_fuzz.XXXXXX");
    if (chdir(folder.c_str()) != 0)
        std::abort();
    // Registration writes its line on every input; libFuzzer reports on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return folder;
}();

void resetScratch() {
    const auto& files = fixtures();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scratch, ec)) {
        const std::string name = entry.path().filename().string();
        if (!files.count(name) && name != "folder.tif" && name != "fifo.jpg")
            fs::remove_all(entry.path(), ec);
    }
    for (const auto& [name, bytes] : files) {
        std::ofstream out(scratch + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ::mkdir((scratch + "/folder.tif").c_str(), 0700);
    ::mkfifo((scratch + "/fifo.jpg").c_str(), 0600);
}

// Reads the input's program.
struct Program {
    const uint8_t* p;
    const uint8_t* end;
    bool more() const { return p < end; }
    uint8_t byte() { return p < end ? *p++ : 0; }
};

constexpr int kMaxValues = 12;
constexpr int kMaxDepth = 4;

// Pushes one value; false at the end of the input or of a table.
bool pushValue(lua_State* L, Program& in, int depth) {
    if (!in.more())
        return false;
    switch (in.byte() % 9) {
    case 0:
        lua_pushnil(L);
        break;
    case 1:
        lua_pushboolean(L, in.byte() & 1);
        break;
    case 2: {
        uint8_t raw[8];
        for (uint8_t& b : raw)
            b = in.byte();
        double d;
        std::memcpy(&d, raw, sizeof d);
        lua_pushnumber(L, d);
        break;
    }
    case 3:
        lua_pushinteger(L, static_cast<int8_t>(in.byte()) * 37);
        break;
    case 4: {
        const std::string& s = dictionary[in.byte() % dictionary.size()];
        lua_pushlstring(L, s.data(), s.size());
        break;
    }
    case 5: {
        // The input's own bytes, without slashes: a name in the scratch folder at most.
        std::string s(in.byte() % 40, '\0');
        for (char& c : s) {
            c = static_cast<char>(in.byte());
            if (c == '/')
                c = '_';
        }
        lua_pushlstring(L, s.data(), s.size());
        break;
    }
    case 6: {
        // A list; a few entries under other keys, so the walk meets them in any order.
        lua_newtable(L);
        if (depth >= kMaxDepth)
            break;
        const int n = in.byte() % 10;
        for (int i = 1; i <= n; ++i) {
            if (!pushValue(L, in, depth + 1))
                break;
            const uint8_t key = in.byte();
            if (key % 8 == 0)
                lua_setfield(L, -2, "k");
            else if (key % 8 == 1)
                lua_rawseti(L, -2, i + 100);
            else
                lua_rawseti(L, -2, i);
        }
        break;
    }
    case 7:
        lua_pushcfunction(L, [](lua_State*) { return 0; });
        break;
    default:
        lua_newuserdata(L, 8);
        break;
    }
    return true;
}

// The host's CallBack: takes every report; some inputs make it raise an error instead.
int callBack(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING)
        std::abort(); // a report is always a text
    if (lua_toboolean(L, lua_upvalueindex(1)))
        return luaL_error(L, "host error");
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)tiffPrintsAbort;
    resetScratch();
    Program in{data, data + size};
    const uint8_t selector = in.byte();

    lua_State* L = luaL_newstate();
    if (L == nullptr)
        return 0;
    luaL_openlibs(L);
    if (selector & 0x80) {
        lua_pushboolean(L, (selector & 0x40) != 0);
        lua_pushcclosure(L, callBack, 1);
        lua_setglobal(L, "CallBack");
    }
    register_in_engine(L);
    lua_settop(L, 0);

    static const char* const functions[][2] = {
        {nullptr, "ToPDF"},        {nullptr, "SetPDFDocumentSize"}, {"pdfengine", "CreatePdfDoc"},
        {"pdfengine", "AddImage"}, {"pdfengine", "ClosePdfDoc"},
    };
    // Several calls in one input, so that documents opened by CreatePdfDoc meet AddImage.
    for (int call = 0; call < 4 && in.more(); ++call) {
        const auto& f = functions[in.byte() % 5];
        if (f[0] != nullptr) {
            lua_getglobal(L, f[0]);
            lua_getfield(L, -1, f[1]);
            lua_remove(L, -2);
        } else {
            lua_getglobal(L, f[1]);
        }
        const int count = in.byte() % (kMaxValues + 1);
        int pushed = 0;
        while (pushed < count && pushValue(L, in, 0))
            ++pushed;
        if (lua_pcall(L, pushed, LUA_MULTRET, 0) != 0)
            std::abort(); // a script function raised an error
        const int results = lua_gettop(L);
        const bool oneBoolean = results == 1 && lua_type(L, 1) == LUA_TBOOLEAN;
        if (f[0] == nullptr && !oneBoolean)
            std::abort(); // ToPDF and SetPDFDocumentSize give exactly one boolean
        if (f[0] != nullptr && results != 0 && !(oneBoolean && !lua_toboolean(L, 1)))
            std::abort(); // the pdfengine functions give nothing, or false for bad pdfa
        lua_settop(L, 0);
    }
    lua_close(L);
    // The next input starts from a loaded module's state.
    openDocuments.clear();
    documentPageSizes.clear();
    toPdfPageSize = {0, 0};
    return 0;
}
