// The host's request to cancel a conversion. On Linux the host's named event is a POSIX
// named semaphore "/ZUVIDIDI_CANCELED_EVENT_<pid>" that the host creates (mode 0600) and posts;
// the module only opens, takes and drains it, and never creates it. A look never waits: a
// request is taken by the first look after it was posted, and a look that finds none costs a
// few instructions once the semaphore is open.
//
// Only a semaphore owned by the process's own user, and that nobody else may write, is looked
// at: one that another user made, or made writable for others, could cancel the host's work.
// It is reached as the file where glibc keeps it ("/dev/shm/sem." and the name without its
// slash), so that the owner and mode checked are those of the semaphore that is then mapped.
#pragma once

#include <cstdint>
#include <string>

class CancelEvent {
public:
    // "/ZUVIDIDI_CANCELED_EVENT_<pid>" for the given process id.
    static std::string nameFor(int32_t pid);

    // The name for this process, the host that loaded the module.
    static std::string nameForThisProcess();

    // One look at the semaphore of that name: takes every request posted (true when there was
    // one) and closes it again. Absent or not to be trusted: false.
    static bool takeSignal(const std::string& name);

    // A semaphore held open across many looks; it is opened by the first look that finds it.
    explicit CancelEvent(std::string name);
    ~CancelEvent();
    CancelEvent(const CancelEvent&) = delete;
    CancelEvent& operator=(const CancelEvent&) = delete;

    // Takes every request posted so far: true when there was one.
    bool take();

private:
    std::string name;
    // The semaphore mapped, or null while it is not open.
    void* mapped = nullptr;
};
