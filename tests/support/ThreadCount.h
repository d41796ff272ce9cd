// Threads of this process, counted in /proc/self/task, for tests that check no worker outlives
// its job.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

inline size_t threadCount() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

// The count once joined threads have left /proc: a joined thread's task can still be listed for a
// moment after pthread_join returns, so wait (a bounded time) for it to settle.
inline size_t threadCountAfterJoin(size_t expected) {
    size_t n = threadCount();
    for (int i = 0; i < 500 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = threadCount();
    }
    return n;
}

// The count with no joined thread still listed, for a test's baseline: the lowest of the counts
// seen until they stay the same for a while (bounded), since a lingering task only adds to it.
inline size_t settledThreadCount() {
    size_t lowest = threadCount();
    size_t last = lowest;
    for (int i = 0, same = 0; i < 100 && same < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const size_t n = threadCount();
        same = n == last ? same + 1 : 0;
        last = n;
        if (n < lowest)
            lowest = n;
    }
    return lowest;
}
