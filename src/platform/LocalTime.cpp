#include "platform/LocalTime.h"

#include <ctime>
#include <time.h>

LocalTime LocalTime::now() {
    // tzset first, so that a TZ changed since the last call takes effect.
    tzset();
    std::time_t t = std::time(nullptr);
    struct tm tmv {};
    LocalTime lt;
    if (localtime_r(&t, &tmv) == nullptr)
        return lt;
    lt.year = tmv.tm_year + 1900;
    lt.month = tmv.tm_mon + 1;
    lt.day = tmv.tm_mday;
    lt.hour = tmv.tm_hour;
    lt.minute = tmv.tm_min;
    lt.second = tmv.tm_sec;
    lt.utcOffsetSeconds = tmv.tm_gmtoff;
    return lt;
}
