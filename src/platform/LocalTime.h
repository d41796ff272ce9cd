// The current local time and its offset from universal time (daylight saving included),
// read from the time-zone settings of the process (TZ) at each call.
#pragma once

#include <cstdint>

struct LocalTime {
    int year = 1970; // e.g. 2024
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Seconds by which local time is ahead of universal time (negative when behind).
    int64_t utcOffsetSeconds = 0;

    static LocalTime now();
};
