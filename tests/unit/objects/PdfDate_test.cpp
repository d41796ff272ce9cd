/*
 * Checks how a PDF date is made from the current time and how PDF date strings turn into XMP form.
 * The first test switches the process time zone through a guard, creates a date and compares its
 * digits and suffix with values worked out independently from universal time. The second feeds
 * fixed strings, many of them cut short, to the static converter. The time zone is process-wide
 * state, so the guard has to outlive the date's construction.
 */
#include "pdf/objects/PdfDate.h"

#include "WriteText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

namespace {

// Sets TZ for one test and restores it afterwards.
class TzGuard {
public:
    explicit TzGuard(const char* tz) {
        const char* old = std::getenv("TZ");
        hadOld = old != nullptr;
        // The text is copied before setenv runs, because the pointer from getenv may no longer be
        // valid after the environment changes.
        if (hadOld)
            previous = old;
        setenv("TZ", tz, 1);
        // The C library caches the zone, so it has to be told to read TZ again, here and after the
        // restore.
        tzset();
    }
    ~TzGuard() {
        if (hadOld)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld = false;
    std::string previous;
};

// The fourteen digits of universal time shifted by the offset, at time t.
std::string digitsAt(std::time_t t, long offsetSeconds) {
    // Shifting first and then formatting as universal time gives the local wall clock without
    // consulting TZ, so the expected value does not depend on the setting under test.
    std::time_t shifted = t + offsetSeconds;
    std::tm tmv{};
    gmtime_r(&shifted, &tmv);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tmv);
    return buf;
}

} // namespace

TEST(PdfDate, LocalTimeAndZone) {
    struct Row {
        const char* tz;
        long offset;
        const char* suffix;
    };
    // POSIX TZ counts hours west of Greenwich, so its sign is the reverse of the PDF suffix:
    // "UTC+5:30" means -(5 * 3600 + 30 * 60) = -19800 seconds and "-05'30'".
    const Row rows[] = {
        {"UTC0", 0, "Z"},
        {"UTC-1", 3600, "+01'00'"},      // one hour ahead of universal time
        {"UTC+5:30", -19800, "-05'30'"}, // five and a half hours behind
        {"UTC-13:45", 49500, "+13'45'"},
    };
    for (const Row& r : rows) {
        TzGuard tz(r.tz);
        // The clock is read on both sides of the construction, as a second may tick over in
        // between; either reading is accepted.
        std::time_t before = std::time(nullptr);
        PdfDate d;
        std::time_t after = std::time(nullptr);
        std::string v = d.getValue();
        ASSERT_TRUE(std::regex_match(v, std::regex(R"(D:\d{14}(Z|[+-]\d\d'\d\d'))"))) << v;
        // "D:" takes two characters and the digits fourteen, so the zone suffix starts at index
        // 16.
        std::string digits = v.substr(2, 14);
        EXPECT_TRUE(digits == digitsAt(before, r.offset) || digits == digitsAt(after, r.offset))
            << r.tz << ": " << v;
        EXPECT_EQ(v.substr(16), r.suffix) << r.tz;
        EXPECT_EQ(d.getKind(), 2);
        EXPECT_EQ(writeText(d), "(" + v + ")");
        EXPECT_EQ(d.toXmpDate(), PdfDate::pdfDateToXmp(v));
    }
}

TEST(PdfDate, PdfDateToXmp) {
    struct Row {
        const char* pdf;
        const char* xmp;
    };
    // Parts that are absent shorten the result down to the year, but an hour without minutes gets
    // ":00" and a time without a zone gets "Z". Fewer than four year digits give "0000".
    const Row rows[] = {
        {"D:20240611123456Z", "2024-06-11T12:34:56Z"},
        {"D:20240611123456+01'00'", "2024-06-11T12:34:56+01:00"},
        {"D:20240611123456-05'30'", "2024-06-11T12:34:56-05:30"},
        {"D:20240611123456-05", "2024-06-11T12:34:56-05:00"},
        {"D:20240611123456+", "2024-06-11T12:34:56+00:00"},
        {"D:20240611123456", "2024-06-11T12:34:56Z"},
        {"D:2024", "2024"},
        {"D:202406", "2024-06"},
        {"D:20240611", "2024-06-11"},
        {"D:2024061112", "2024-06-11T12:00Z"},
        {"D:202406111234", "2024-06-11T12:34Z"},
        {"D:12", "0000"},
        {"D:", "0000"},
        {"", "0000"},
        {"20240611123456Z", "2024-06-11T12:34:56Z"}, // without the D: prefix
        {"D:2024061", "2024-06"},                    // a dangling digit is dropped
    };
    for (const Row& r : rows)
        EXPECT_EQ(PdfDate::pdfDateToXmp(r.pdf), r.xmp) << r.pdf;
}
