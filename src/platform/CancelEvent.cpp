#include "platform/CancelEvent.h"

#include <cerrno>
#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

std::string CancelEvent::nameFor(int32_t pid) {
    char digits[16];
    auto res = std::to_chars(digits, digits + sizeof digits, pid);
    return "/ZUVIDIDI_CANCELED_EVENT_" + std::string(digits, res.ptr);
}

std::string CancelEvent::nameForThisProcess() {
    return nameFor(static_cast<int32_t>(getpid()));
}

bool CancelEvent::takeSignal(const std::string& name, int timeoutMs) {
    sem_t* sem = sem_open(name.c_str(), 0);
    if (sem == SEM_FAILED)
        return false;

    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }

    int rc;
    do {
        rc = sem_clockwait(sem, CLOCK_MONOTONIC, &deadline);
    } while (rc != 0 && errno == EINTR);

    const bool signalled = rc == 0;
    if (signalled) {
        // An event is set or clear; several posts still ask for one cancellation.
        while (sem_trywait(sem) == 0) {
        }
    }
    sem_close(sem);
    return signalled;
}
