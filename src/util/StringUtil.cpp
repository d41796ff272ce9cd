#include "util/StringUtil.h"

#include "util/ConvertUtf.h"

std::u16string utf8ToWide(std::string_view utf8) {
    // One UTF-8 byte never gives more than one UTF-16 unit.
    std::u16string out(utf8.size(), u'\0');
    const auto* src = reinterpret_cast<const unsigned char*>(utf8.data());
    char16_t* dst = out.data();
    if (convertUtf8ToUtf16(&src, src + utf8.size(), &dst, dst + out.size(), strictConversion) !=
        conversionOK)
        return {};
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

std::string wideToUtf8(std::u16string_view wide) {
    // At most three bytes per unit (a surrogate pair takes four bytes for two units).
    std::string out(wide.size() * 3 + 1, '\0');
    const char16_t* src = wide.data();
    auto* begin = reinterpret_cast<unsigned char*>(out.data());
    unsigned char* dst = begin;
    if (convertUtf16ToUtf8(&src, src + wide.size(), &dst, begin + out.size(), strictConversion) !=
        conversionOK)
        return {};
    out.resize(static_cast<size_t>(dst - begin));
    // Without the room for three bytes a unit: callers keep these texts (a batch's paths, for
    // the whole conversion), and ASCII would hold three times its size.
    out.shrink_to_fit();
    return out;
}

std::u16string widenBytes(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

std::string narrowBytes(std::u16string_view wide) {
    std::string out(wide.size(), '\0');
    for (size_t i = 0; i < wide.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(wide[i] & 0xFF));
    return out;
}

std::string strTrim(std::string_view text, std::string_view set) {
    size_t last = text.find_last_not_of(set);
    if (last == std::string_view::npos)
        return {};
    size_t first = text.find_first_not_of(set);
    return std::string(text.substr(first, last - first + 1));
}

bool strStartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool strEndsWith(std::string_view text, std::string_view suffix) {
    return suffix.size() <= text.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void strSplit(std::string_view text, std::string_view delimiters, std::vector<std::string>& out) {
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string_view::npos) {
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            break;
        }
        out.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
}
