#include "plugin/HostReports.h"

#include "platform/CancelEvent.h"
#include "plugin/ScriptArgs.h"
#include "util/BoundedCopy.h"

#include <lua.hpp>

#include <charconv>
#include <cstdio>
#include <cstring>

int32_t lastProgressPercent = 0;

namespace {

constexpr size_t reportBufferSize = 2000;

// The innermost conversion in progress, or null.
ConversionCancelScope* currentConversion = nullptr;

// Runs inside lua_cpcall, so every error of Lua lands there; nothing with a destructor
// lives in this frame.
int callHostCallBack(lua_State* L) {
    const char* text = static_cast<const char*>(lua_touserdata(L, 1));
    lua_getfield(L, LUA_GLOBALSINDEX, "CallBack");
    lua_pushstring(L, text);
    lua_call(L, 1, 0);
    return 0;
}

void sendComposed(lua_State* L, const char* first, const char* second, const char* third) {
    char text[reportBufferSize];
    strlcpy(text, first, sizeof text);
    strlcat(text, second, sizeof text);
    if (third)
        strlcat(text, third, sizeof text);
    runHostCallBack(L, text);
}

} // namespace

void runHostCallBack(lua_State* L, const char* text) {
    // The host once received a chunk "CallBack('<text>')" built in a 2000-byte buffer; the
    // same texts are still refused, so hosts see the same limit.
    char chunk[reportBufferSize];
    strlcpy(chunk, "CallBack('", sizeof chunk);
    bool fits = true;
    if (strlcat(chunk, text, sizeof chunk) >= sizeof chunk) {
        std::fputs("String too long\n", stderr);
        fits = false;
    }
    if (strlcat(chunk, "')", sizeof chunk) >= sizeof chunk) {
        std::fputs("String too long\n", stderr);
        fits = false;
    }
    if (!fits)
        return;

    // lua_cpcall needs two free stack slots, which every C function called from Lua has;
    // lua_checkstack is not used because growing the stack may raise.
    const int top = lua_gettop(L);
    lua_cpcall(L, callHostCallBack, const_cast<char*>(text));
    lua_settop(L, top);
}

void reportOk(lua_State* L, const char* name) {
    sendComposed(L, name, ":OK", nullptr);
}

void reportFail(lua_State* L, const char* name) {
    sendComposed(L, name, ":FAIL", nullptr);
}

void reportFailText(lua_State* L, const char* name, const char* reason) {
    char head[reportBufferSize];
    strlcpy(head, name, sizeof head);
    strlcat(head, ":FAIL", sizeof head);
    sendComposed(L, head, " - ", reason);
}

void reportError(lua_State* L, const char* name, const char* text) {
    char head[reportBufferSize];
    strlcpy(head, "Error in function ", sizeof head);
    strlcat(head, name, sizeof head);
    sendComposed(L, head, " - ", text);
}

void reportPageFail(lua_State* L, const char* name, const std::string& source,
                    const std::string& message) {
    const size_t head = std::strlen(name) + std::strlen(":FAIL - ");
    const size_t tail = std::strlen(": ") + message.size();
    std::string reason;
    if (head + source.size() + tail <= maxReportLength) {
        reason = source;
    } else if (head + std::strlen("...") + tail < maxReportLength) {
        // The end of a path names the file; the cut falls between two characters.
        size_t from = source.size() - (maxReportLength - head - std::strlen("...") - tail);
        while (from < source.size() && (static_cast<unsigned char>(source[from]) & 0xC0) == 0x80)
            ++from;
        reason = "..." + source.substr(from);
    }
    reason += ": ";
    reason += message;
    reportFailText(L, name, reason.c_str());
}

namespace {

// Sends the report unless it equals the last one sent.
void sendProgress(lua_State* L, const char* name, int32_t percent) {
    if (percent == lastProgressPercent)
        return;

    // The name is text, never a format: at most 1995 bytes of it, then ":%" and the number.
    char number[16];
    auto res = std::to_chars(number, number + sizeof number - 1, percent);
    *res.ptr = '\0';
    char text[reportBufferSize];
    strlcpy(text, name, 1996);
    strlcat(text, ":%", sizeof text);
    strlcat(text, number, sizeof text);
    runHostCallBack(L, text);

    lastProgressPercent = percent;
}

} // namespace

bool reportProgress(lua_State* L, const char* name, int32_t percent) {
    if (pollCancelEvent())
        return false;
    sendProgress(L, name, percent);
    return true;
}

bool reportCallProgress(lua_State* L, const char* name, int32_t percent) {
    if (currentConversion != nullptr ? currentConversion->share() : pollCancelEvent())
        return false;
    sendProgress(L, name, percent);
    return true;
}

bool pollCancelEvent() {
    if (currentConversion != nullptr)
        return currentConversion->take();
    return CancelEvent::takeSignal(CancelEvent::nameForThisProcess());
}

ConversionCancelScope::ConversionCancelScope() : outer(currentConversion) {
    if (outer != nullptr) {
        event = outer->event;
    } else {
        own = std::make_unique<CancelEvent>(CancelEvent::nameForThisProcess());
        event = own.get();
    }
    // Posted before this conversion began: for the one in progress, or for none.
    if (event->take() && outer != nullptr)
        outer->owed = true;
    currentConversion = this;
}

ConversionCancelScope::~ConversionCancelScope() {
    currentConversion = outer;
}

bool ConversionCancelScope::share() {
    owed = owed || event->take();
    return owed;
}

bool ConversionCancelScope::take() {
    if (owed) {
        owed = false;
        event->take();
        return true;
    }
    return event->take();
}

bool readStringTable(lua_State* L, std::vector<std::string>& out) {
    out.clear();
    if (!lua_istable(L, -1)) {
        // A missing argument leaves nothing to pop: settop below the base would wreck the stack.
        if (lua_gettop(L) > 0)
            lua_settop(L, -2);
        return false;
    }
    // Raw reads in list order, and numbers formatted here as Lua does ("%.14g") but free of
    // the locale: nothing below can raise a Lua error past the vector.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            out.emplace_back(s, len);
        } else if (type == LUA_TNUMBER) {
            out.push_back(luaNumberText(lua_tonumber(L, -1)));
        } else {
            lua_settop(L, -2);
            break;
        }
        lua_settop(L, -2);
    }
    lua_settop(L, -2);
    return true;
}
