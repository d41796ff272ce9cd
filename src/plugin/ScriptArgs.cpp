/*
 * Takes the arguments of a script call off the Lua stack into C++ values and checks the files they
 * name. Reading goes from the top of the stack down, so a caller first settles the count with
 * fitArguments and then asks for its last argument first. Failures come back as false or as a
 * reason text, with null for success, and reporting them is left to the caller.
 */
#include "plugin/ScriptArgs.h"

#include "platform/ImageProbe.h"
#include "platform/NumberParse.h"
#include "platform/RegularFile.h"
#include "plugin/ConversionOptions.h"
#include "plugin/HostReports.h"
#include "util/StringUtil.h"

#include <lua.hpp>

#include <charconv>

// Fourteen significant digits, whatever the locale: 3.0 gives "3" and 0.1 gives "0.1". The longest
// such text is far shorter than the buffer, so the conversion cannot run out of room.
std::string luaNumberText(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 14);
    return std::string(buf, res.ptr);
}

bool takeText(lua_State* L, std::string& out) {
    if (lua_gettop(L) == 0)
        return false;
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING) {
        // A string's text is there already: lua_tolstring allocates only for numbers.
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        out.assign(s, len);
    } else if (type == LUA_TNUMBER) {
        out = luaNumberText(lua_tonumber(L, -1));
    } else {
        return false;
    }
    // Popped only after the copy: Lua may free the string once it leaves the stack.
    lua_settop(L, -2);
    return true;
}

// With required 2 and declared 2, (a, b, nil) is cut to two values, while (a, b, c) keeps c on
// top, where it is read first.
void fitArguments(lua_State* L, int required, int declared) {
    int top = lua_gettop(L);
    while (top > declared && lua_isnil(L, top))
        --top;
    // A C function has room for LUA_MINSTACK more values: filling in never grows the stack.
    lua_settop(L, top < required ? required : top);
}

void takeDocumentTexts(lua_State* L, int floor, std::string& author, std::string& keywords,
                       std::string& subject) {
    author.clear();
    keywords.clear();
    subject.clear();
    std::string* slots[] = {&subject, &keywords, &author};
    for (std::string* slot : slots) {
        if (lua_gettop(L) <= floor)
            break;
        // A nil uses up its slot: above the floor, "a", nil, "s" give author "a", no keywords and
        // subject "s". A value of another type ends the reading and stays on the stack.
        if (lua_isnil(L, -1))
            lua_settop(L, -2);
        else if (!takeText(L, *slot))
            break;
    }
}

const char* readSecureTable(lua_State* L, ConversionOptions& options) {
    std::vector<std::string> list;
    if (!readStringTable(L, list))
        return "no security params";
    if (list.size() != 8 || list[0] != "secure")
        return "invalid security parameters";
    options.method = std::move(list[1]);
    options.userPassword = std::move(list[2]);
    options.ownerPassword = std::move(list[3]);
    options.printLevel = parseInt(list[4].c_str());
    options.changesLevel = parseInt(list[5].c_str());
    options.copy = list[6] == "1";
    options.accessibility = list[7] == "1";
    return nullptr;
}

const char* readPdfaTable(lua_State* L, ConversionOptions& options) {
    std::vector<std::string> list;
    if (!readStringTable(L, list))
        return "no pdfa params";
    // createPdfDoc compares this text to pick the one failure that also returns false to the
    // script.
    if (list.size() != 2 || list[0] != "pdfa")
        return malformedPdfaTable;
    options.profile = std::move(list[1]);
    return nullptr;
}

const char* checkSourceFile(const std::string& utf8Path) {
    std::string head;
    RegularFile::Stage stage;
    int error;
    if (!RegularFile::readHead(utf8Path, 8, head, stage, error))
        return "invalid source file path";
    if (!ImageProbe::isTiffSignature(head) && !ImageProbe::isJpegSignature(head))
        return "invalid source jpeg file";
    return nullptr;
}

bool canReadProfile(const std::string& utf8Path) {
    std::string head;
    RegularFile::Stage stage;
    int error;
    return RegularFile::readHead(utf8Path, 0, head, stage, error);
}

bool isOneOf(const std::string& utf8Destination, const std::vector<std::string>& utf8Paths) {
    // Empty paths are skipped, so an option left unset matches no destination.
    for (const std::string& path : utf8Paths)
        if (!path.empty() &&
            (path == utf8Destination || RegularFile::sameFile(path, utf8Destination)))
            return true;
    return false;
}

std::string enginePath(const std::string& utf8Path) {
    return wideToUtf8(utf8ToWide(utf8Path));
}
