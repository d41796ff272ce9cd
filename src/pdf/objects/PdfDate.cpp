/*
 * Turns the local time into PDF date text and PDF date text into XMP form. The constructor reads
 * the clock once and stores the text, so toXmpDate() converts that same moment. The parser
 * consumes its input from the front and does not check that the characters are digits.
 */
#include "pdf/objects/PdfDate.h"

#include "platform/LocalTime.h"
#include "util/StringUtil.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string pdfDateText(const LocalTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "D:%.4d%.2d%.2d%.2d%.2d%.2d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    std::string s(buf);
    if (t.utcOffsetSeconds == 0)
        return s + "Z";
    // The sign is written separately, so the parts come from the absolute value: -12600 seconds
    // gives 3 hours and 210 % 60 = 30 minutes, written -03'30'.
    long long size = std::llabs(static_cast<long long>(t.utcOffsetSeconds));
    std::snprintf(buf, sizeof buf, "%c%.2lld'%.2lld'", t.utcOffsetSeconds > 0 ? '+' : '-',
                  size / 3600, size / 60 % 60);
    return s + buf;
}

} // namespace

PdfDate::PdfDate() : PdfStr(pdfDateText(LocalTime::now())) {}

PdfDate::~PdfDate() = default;

std::string PdfDate::toXmpDate() const {
    return pdfDateToXmp(getValue());
}

std::string PdfDate::pdfDateToXmp(std::string d) {
    if (strStartsWith(d, "D:"))
        d.erase(0, 2);
    if (d.size() < 4)
        return "0000";
    std::string r = d.substr(0, 4);
    d.erase(0, 4);
    // Month, day, hour, minute, second: each joins with its separator while two
    // characters are left.
    static const char* const separators[] = {"-", "-", "T", ":", ":"};
    static const char* const shortEndings[] = {"", "", "", ":00Z", "Z"};
    for (int i = 0; i < 5; ++i) {
        // The ending depends on where the text stops: D:20240315 gives 2024-03-15, while
        // D:2024031509 stops before the minutes and gives 2024-03-15T09:00Z.
        if (d.size() < 2)
            return r + shortEndings[i];
        r += separators[i];
        r += d.substr(0, 2);
        d.erase(0, 2);
    }
    if (!d.empty() && (d[0] == '-' || d[0] == '+')) {
        char sign = d[0];
        d.erase(0, 1);
        std::string hours = "00", minutes = "00";
        if (d.size() >= 2)
            hours = d.substr(0, 2);
        if (d.size() > 2) {
            // Skips the two hour digits and the apostrophe, so +05'30' gives +05:30. Missing
            // minutes stay 00.
            d.erase(0, 3);
            if (d.size() >= 2)
                minutes = d.substr(0, 2);
        }
        return r + sign + hours + ":" + minutes;
    }
    // Reached for an explicit Z and for a text without an offset alike.
    return r + "Z";
}

std::unique_ptr<PdfElem> PdfDate::doClone() const {
    return std::make_unique<PdfDate>(*this);
}
