/*
 * Converts text in both directions by feeding the whole input to iconv through the loop in run,
 * which collects the output in pieces of up to 1024 bytes. The wide side is always UTF-16LE bytes,
 * built and taken apart by hand, so the host's byte order plays no part. What iconv refuses goes
 * to a callback of the caller, which writes a replacement and moves the input on. Descriptors and
 * their replacement text are shared through one cache, so run resets a descriptor before each use.
 */
#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <utility>

namespace {

const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);
const size_t iconvFailed = static_cast<size_t>(-1);

bool isUtf16(int32_t codePage) {
    return codePage == 1200 || codePage == 1201;
}

bool isUnicode(int32_t codePage) {
    return codePage == 65001 || isUtf16(codePage);
}

struct Converter {
    iconv_t cd = noConverter;
    std::string fallback; // UTF-16 to bytes: the default character in the code page
};

// Descriptors are opened once per code page and direction, also when the open failed, and
// closed when the module is unloaded.
class ConverterCache {
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache() {
        for (auto& [key, c] : items)
            if (c.cd != noConverter)
                iconv_close(c.cd);
    }

    // The reference stays good for the life of the cache: a std::map does not move its items when
    // others are added, and none is erased.
    const Converter& get(int32_t codePage, bool toWide);

private:
    std::map<std::pair<int32_t, bool>, Converter> items;
};

ConverterCache& cache() {
    static ConverterCache c;
    return c;
}

// Null input and output put the descriptor back into its initial shift state, so that an earlier
// conversion that stopped midway cannot affect the next one.
void resetState(iconv_t cd) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
}

// Low byte first: U+20AC becomes AC 20.
std::string utf16leBytes(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

// The bytes go through unsigned char because a negative char would spread its sign over the high
// half. An odd last byte is dropped.
void appendUtf16le(std::u16string& out, const char* bytes, size_t size) {
    for (size_t i = 0; i + 1 < size; i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
}

// Converts the whole input, calling onRefused(in, inLeft) where iconv refuses a sequence
// (it must step past at least one byte) and onIncomplete() where the input ends inside
// one. False on any other failure of iconv.
template <typename Append, typename Refused, typename Incomplete>
bool run(iconv_t cd, const std::string_view input, Append append, Refused onRefused,
         Incomplete onIncomplete) {
    resetState(cd);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buf[1024];
    for (;;) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Saved at once, since append may allocate and change errno.
        int err = errno;
        // Even a failed call may have written output, which has to be stored before any
        // replacement to keep the text in order.
        append(buf, static_cast<size_t>(o - buf));
        if (r != iconvFailed)
            break;
        // Only the buffer was full; in and inLeft have moved past what was converted, so the next
        // round goes on from there.
        if (err == E2BIG)
            continue;
        if (err == EILSEQ) {
            onRefused(in, inLeft);
            continue;
        }
        if (err == EINVAL) {
            onIncomplete();
            break;
        }
        return false;
    }
    // Stateful code pages may still hold a shift sequence or a buffered character.
    char* o = buf;
    size_t oLeft = sizeof buf;
    if (iconv(cd, nullptr, nullptr, &o, &oLeft) == iconvFailed)
        return false;
    append(buf, static_cast<size_t>(o - buf));
    return true;
}

const Converter& ConverterCache::get(int32_t codePage, bool toWide) {
    auto key = std::make_pair(codePage, toWide);
    auto it = items.find(key);
    if (it != items.end())
        return it->second;
    Converter c;
    std::string name = CodePage::iconvName(codePage);
    c.cd = toWide ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
    // Only conversion to bytes needs a fallback; toWide writes U+FFFD itself.
    if (c.cd != noConverter && !toWide) {
        std::string fallback;
        bool refused = false;
        bool ok = run(
            c.cd, utf16leBytes(isUnicode(codePage) ? u"\uFFFD" : u"?"),
            [&](const char* b, size_t n) { fallback.append(b, n); },
            [&](char*& in, size_t& inLeft) {
                // Dropping the rest of the input ends the loop in run; a refused default character
                // is then replaced by a plain "?" below.
                refused = true;
                in += inLeft;
                inLeft = 0;
            },
            [&] { refused = true; });
        c.fallback = ok && !refused && !fallback.empty() ? fallback : "?";
    }
    return items.emplace(key, std::move(c)).first->second;
}

} // namespace

std::string CodePage::iconvName(int32_t codePage) {
    switch (codePage) {
    case 0:
        return iconvName(ansi);
    case 65001:
        return "UTF-8";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 10000:
        return "MACINTOSH";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// With code page 1252 the bytes 41 81 42 give "A", U+FFFD, "B": the refused byte is stepped over
// and iconv resumes at 42.
bool CodePage::toWide(int32_t codePage, std::string_view bytes, std::u16string& out) {
    out.clear();
    const Converter& c = cache().get(codePage, true);
    if (c.cd == noConverter)
        return false;
    // A refused sequence costs one code unit of the source.
    const size_t unit = isUtf16(codePage) ? 2 : 1;
    bool ok = run(
        c.cd, bytes, [&](const char* b, size_t n) { appendUtf16le(out, b, n); },
        [&](char*& in, size_t& inLeft) {
            out += u'\uFFFD';
            size_t skip = std::min(unit, inLeft);
            in += skip;
            inLeft -= skip;
        },
        [&] { out += u'\uFFFD'; });
    if (!ok)
        out.clear();
    return ok;
}

// The cut is made after the conversion, because in UTF-16 input a zero byte is part of ordinary
// characters ("A" is 41 00).
bool CodePage::toWideCString(int32_t codePage, std::string_view bytes, std::u16string& out) {
    const bool ok = toWide(codePage, bytes, out);
    const size_t nul = out.find(u'\0');
    if (nul != std::u16string::npos)
        out.resize(nul);
    return ok;
}

bool CodePage::fromWide(int32_t codePage, std::u16string_view text, std::string& out) {
    out.clear();
    const Converter& c = cache().get(codePage, false);
    if (c.cd == noConverter)
        return false;
    bool ok = run(
        c.cd, utf16leBytes(text), [&](const char* b, size_t n) { out.append(b, n); },
        [&](char*& in, size_t& inLeft) {
            out += c.fallback;
            // A whole surrogate pair is one character; anything else one unit.
            size_t skip = 2;
            // The high bytes lie at odd offsets. U+1F600 is 3D D8 00 DE, so hi is D8 and lo is DE,
            // and the four bytes yield one fallback instead of two.
            if (inLeft >= 4) {
                unsigned hi = static_cast<unsigned char>(in[1]);
                unsigned lo = static_cast<unsigned char>(in[3]);
                if (hi >= 0xD8 && hi <= 0xDB && lo >= 0xDC && lo <= 0xDF)
                    skip = 4;
            }
            skip = std::min(skip, inLeft);
            in += skip;
            inLeft -= skip;
        },
        [&] { out += c.fallback; });
    if (!ok)
        out.clear();
    return ok;
}
