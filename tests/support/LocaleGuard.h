// Sets the process locale for one test and restores the previous one afterwards.
#pragma once

#include <algorithm>
#include <cctype>
#include <clocale>
#include <string>

class LocaleGuard {
public:
    // ok() is false when the locale is not available on this machine.
    explicit LocaleGuard(const char* name) {
        const char* old = std::setlocale(LC_ALL, nullptr);
        previous = old != nullptr ? old : "C";
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, previous.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
    bool ok() const { return ok_; }

private:
    std::string previous;
    bool ok_ = false;
};

// The locales the number tests run under: the default one and a decimal-comma one.
inline const char* const kNumberTestLocales[] = {"C", "de_DE.UTF-8"};

// A test-name suffix for a locale parameter ("de_DE.UTF-8" -> "de_DE_UTF_8").
template <typename Info> std::string localeTestName(const Info& info) {
    std::string n = info.param;
    std::replace_if(
        n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
        '_');
    return n;
}
