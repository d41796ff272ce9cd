// Runs a program as the host process of a conversion, for bench/compare_peers.py:
//   host_exec [--cancel-event] program [argument...]
// With --cancel-event the host's cancel semaphore of the program's process is created first
// (mode 0600, never posted), as a real host creates it before it converts, and removed when the
// program has ended. Without it the program runs the same way (one fork, one wait), so that the
// two differ only by the semaphore. The exit status is the program's.
#include "platform/CancelEvent.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const bool cancelEvent = argc > 1 && std::strcmp(argv[1], "--cancel-event") == 0;
    const int first = cancelEvent ? 2 : 1;
    if (first >= argc) {
        std::fputs("usage: host_exec [--cancel-event] program [argument...]\n", stderr);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("host_exec: fork");
        return 1;
    }
    if (child == 0) {
        // The program keeps this process's id, which names the semaphore.
        if (cancelEvent) {
            sem_t* sem = sem_open(CancelEvent::nameFor(static_cast<int32_t>(getpid())).c_str(),
                                  O_CREAT, 0600, 0);
            if (sem == SEM_FAILED) {
                std::perror("host_exec: sem_open");
                _exit(126);
            }
            sem_close(sem);
        }
        execvp(argv[first], argv + first);
        std::perror("host_exec: exec");
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("host_exec: waitpid");
            return 1;
        }
    }
    if (cancelEvent)
        sem_unlink(CancelEvent::nameFor(static_cast<int32_t>(child)).c_str());
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
