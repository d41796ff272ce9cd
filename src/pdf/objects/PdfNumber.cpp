#include "pdf/objects/PdfNumber.h"

#include "platform/NumberParse.h"
#include "util/NumberText.h"
#include "util/StringUtil.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero without the undefined behaviour of an out-of-range cast.
template <typename Int> Int truncClamped(double v) {
    if (std::isnan(v))
        return 0;
    double t = std::trunc(v);
    // The bounds as doubles: min is exact; max rounds up to a power of two.
    if (t >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (t <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(t);
}

template <typename Int> std::string decimal(Int v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

} // namespace

PdfNumber::PdfNumber(int32_t v) : PdfElem(kindNumber), value(v) {
    text = decimal(v);
}

PdfNumber::PdfNumber(uint32_t v) : PdfElem(kindNumber), value(v) {
    text = decimal(v);
}

PdfNumber::PdfNumber(float v) : PdfElem(kindNumber), value(static_cast<double>(v)) {
    text = formatDouble(value, 20);
}

PdfNumber::PdfNumber(double v) : PdfElem(kindNumber), value(v) {
    text = formatDouble(v, 20);
}

PdfNumber::PdfNumber(const std::string& t) : PdfElem(kindNumber, &t) {
    value = parseDouble(strTrim(t, " ").c_str());
}

void PdfNumber::add(double d) {
    value += d;
    text = formatDouble(value, 20);
}

void PdfNumber::add(int32_t i) {
    value += i;
    // 64-bit text: a count or length past the 32-bit range still reads right.
    text = decimal(truncClamped<int64_t>(value));
}

int32_t PdfNumber::intValue() const {
    return truncClamped<int32_t>(value);
}

std::unique_ptr<PdfElem> PdfNumber::doClone() const {
    return std::make_unique<PdfNumber>(*this);
}
