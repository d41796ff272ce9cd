// The host's side of the cancel event, for tests: the host creates the named semaphore
// (mode 0600) and posts it to ask for cancellation; tests also read its value and remove it.
#pragma once

#include <fcntl.h>
#include <semaphore.h>

#include <string>

// Creates the semaphore when it is absent and posts it `times` times.
inline bool postCancelEvent(const std::string& name, int times = 1) {
    sem_t* sem = sem_open(name.c_str(), O_CREAT, 0600, 0);
    if (sem == SEM_FAILED)
        return false;
    bool ok = true;
    for (int i = 0; i < times; ++i)
        ok = sem_post(sem) == 0 && ok;
    sem_close(sem);
    return ok;
}

// Creates the semaphore, not posted.
inline bool createCancelEvent(const std::string& name) {
    return postCancelEvent(name, 0);
}

// The semaphore's count, or -1 when it does not exist.
inline int cancelEventValue(const std::string& name) {
    sem_t* sem = sem_open(name.c_str(), 0);
    if (sem == SEM_FAILED)
        return -1;
    int value = -1;
    sem_getvalue(sem, &value);
    sem_close(sem);
    return value;
}

inline void removeCancelEvent(const std::string& name) {
    sem_unlink(name.c_str());
}
