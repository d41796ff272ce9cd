// The host's request to cancel a conversion. On Linux the host's named event is a POSIX
// named semaphore "/ZUVIDIDI_CANCELED_EVENT_<pid>" that the host creates and posts; the
// module only opens, waits on and drains it, and never creates it.
#pragma once

#include <cstdint>
#include <string>

class CancelEvent {
public:
    // "/ZUVIDIDI_CANCELED_EVENT_<pid>" for the given process id.
    static std::string nameFor(int32_t pid);

    // The name for this process, the host that loaded the module.
    static std::string nameForThisProcess();

    // Opens the semaphore without creating it (absent: false), waits at most timeoutMs on
    // the monotonic clock, and when it was posted drains it so that the next poll is clear.
    // The semaphore is closed again before returning.
    static bool takeSignal(const std::string& name, int timeoutMs);
};
