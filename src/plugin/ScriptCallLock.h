// The lock around every script function. Several Lua states of one process, each used by a
// thread of its own, share the module's state: the page size of ToPDF, the pdfengine documents,
// the last percent sent, the conversions in progress, and below them the random generator and
// the file identifiers. Each script function holds this one process-wide lock from its start to
// its end, so calls from several threads wait for each other and never run side by side. It is
// recursive: a CallBack on the same thread may call the module again.
#pragma once

class ScriptCallLock {
public:
    ScriptCallLock();
    ~ScriptCallLock();
    ScriptCallLock(const ScriptCallLock&) = delete;
    ScriptCallLock& operator=(const ScriptCallLock&) = delete;
};
