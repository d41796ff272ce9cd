// Reports to the host and the host's cancel request. Every script function tells the host
// how it went through the host's global Lua function CallBack, called with one text:
// "<name>:OK", "<name>:FAIL", "<name>:FAIL - <reason>", progress "<name>:%<percent>", or
// "Error in function <name> - <text>". Also the reader of the string lists that the script
// functions take as table arguments. Everything runs under the script call lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CancelEvent;
struct lua_State;

// The longest report text the host receives; a longer one is not sent.
inline constexpr size_t maxReportLength = 1987;

// Percent of the last progress report sent, by whatever function; 0 when loaded.
extern int32_t lastProgressPercent;

// Calls CallBack(text) in a protected call. A text of 1988 bytes or more does not fit the
// 2000-byte report limit: "String too long" goes to standard error and the host gets nothing.
// Every failure to deliver (no CallBack, an error in it) is ignored; the stack is unchanged.
void runHostCallBack(lua_State* L, const char* text);

void reportOk(lua_State* L, const char* name);
void reportFail(lua_State* L, const char* name);
void reportFailText(lua_State* L, const char* name, const char* reason);
void reportError(lua_State* L, const char* name, const char* text);
// A page that was not added: name + ":FAIL - " + source + ": " + message. A source path too
// long for the report loses its beginning to "...", so the report still reaches the host.
void reportPageFail(lua_State* L, const char* name, const std::string& source,
                    const std::string& message);

// False when the host has asked to cancel (nothing is sent then). A percent equal to the
// last one sent is not sent again.
bool reportProgress(lua_State* L, const char* name, int32_t percent);
// The same for a call that is not a conversion (SetPDFDocumentSize). Made from a CallBack of a
// ToPDF conversion, it takes the requests that conversion takes, and a request it takes stays
// that conversion's too: the conversion stops at its next report.
bool reportCallProgress(lua_State* L, const char* name, int32_t percent);

// True when the host has asked to cancel; the request is cleared on the way. Never waits.
// Within a ToPDF conversion only the requests posted since it began count.
bool pollCancelEvent();

// A ToPDF conversion from its beginning to its end, as the host's cancel requests see it: it
// takes only the requests posted after it began. A request pending when it begins (the user
// pressed Cancel as the previous call ended, or an earlier process of the same id left its
// semaphore posted) is cleared; in a conversion started from a CallBack of another one, it is
// kept for that one, for which it was posted. The host's semaphore stays open while the
// outermost conversion runs, so that a progress report that finds no request costs nothing.
class ConversionCancelScope {
public:
    ConversionCancelScope();
    ~ConversionCancelScope();
    ConversionCancelScope(const ConversionCancelScope&) = delete;
    ConversionCancelScope& operator=(const ConversionCancelScope&) = delete;

    // True when the host asked to cancel since the conversion began; the request is taken.
    bool take();
    // The same for a call from one of its CallBacks; the request is left to the conversion too.
    bool share();

private:
    ConversionCancelScope* const outer;
    std::unique_ptr<CancelEvent> own;
    CancelEvent* event;
    bool owed = false;
};

// Reads the list on top of the stack (entries 1, 2, ... up to the first that is neither a
// string nor a number) and pops it. False, with the value popped, when it is not a table.
bool readStringTable(lua_State* L, std::vector<std::string>& out);
