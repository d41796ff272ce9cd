#include "platform/CancelEvent.h"

#include <charconv>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The semaphore of the name mapped as glibc's sem_open maps it, or null when there is none or
// when it is not the process's own user's alone.
void* openTrusted(const std::string& name) {
    if (name.size() < 2 || name[0] != '/' || name.find('/', 1) != std::string::npos ||
        name.find('\0') != std::string::npos)
        return nullptr;
    const std::string path = "/dev/shm/sem." + name.substr(1);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    void* mapped = nullptr;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
        st.st_size >= static_cast<off_t>(sizeof(sem_t))) {
        mapped = ::mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED)
            mapped = nullptr;
    }
    ::close(fd);
    return mapped;
}

void unmap(void* mapped) {
    if (mapped != nullptr)
        ::munmap(mapped, sizeof(sem_t));
}

// An event is set or clear: several posts still ask for one cancellation.
bool drain(void* mapped) {
    bool taken = false;
    while (::sem_trywait(static_cast<sem_t*>(mapped)) == 0)
        taken = true;
    return taken;
}

} // namespace

std::string CancelEvent::nameFor(int32_t pid) {
    char digits[16];
    auto res = std::to_chars(digits, digits + sizeof digits, pid);
    return "/ZUVIDIDI_CANCELED_EVENT_" + std::string(digits, res.ptr);
}

std::string CancelEvent::nameForThisProcess() {
    return nameFor(static_cast<int32_t>(getpid()));
}

bool CancelEvent::takeSignal(const std::string& name) {
    void* mapped = openTrusted(name);
    if (mapped == nullptr)
        return false;
    const bool taken = drain(mapped);
    unmap(mapped);
    return taken;
}

CancelEvent::CancelEvent(std::string n) : name(std::move(n)) {}

CancelEvent::~CancelEvent() {
    unmap(mapped);
}

bool CancelEvent::take() {
    if (mapped == nullptr)
        mapped = openTrusted(name);
    return mapped != nullptr && drain(mapped);
}
