#include "plugin/ScriptCallLock.h"

#include <mutex>

namespace {

// Constant-initialised, so it exists before any script state can call in.
std::recursive_mutex scriptCalls;

} // namespace

ScriptCallLock::ScriptCallLock() {
    scriptCalls.lock();
}

ScriptCallLock::~ScriptCallLock() {
    scriptCalls.unlock();
}
