// The message text that a call throws, "" when it returns: the library fails with texts.
#pragma once

#include <string>

template <typename F> std::string thrownText(F&& f) {
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}
