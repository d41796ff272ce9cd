// SASLprep through libidn's stringprep with the SASLprep profile and no flags: libidn then
// treats the text as a query, so unassigned code points pass. Relies on libidn leaving
// nothing behind on failure and reporting a buffer too small for the prepared text.
#include "security/VezuZoruPasswPrep.h"

#include "util/StringUtil.h"

#include <stringprep.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

const char* const kCannotPrepare =
    "VezuZoruPasswPrep::SASLPrepare ::: SASLStringPrep can't prepare string";

// The length limit of a revision 5 password, in bytes of UTF-8.
constexpr std::size_t kMaxPasswordBytes = 127;

// Prepares text (no NUL inside) in place; returns libidn's result code. libidn reports a
// buffer too small for the prepared text, so the buffer grows until the text fits.
int saslPrep(std::string& text) {
    std::vector<char> buffer(text.size() + 1);
    for (;;) {
        std::memcpy(buffer.data(), text.data(), text.size());
        buffer[text.size()] = '\0';
        const int rc = stringprep(buffer.data(), buffer.size(),
                                  static_cast<Stringprep_profile_flags>(0), stringprep_saslprep);
        if (rc == STRINGPREP_OK) {
            text.assign(buffer.data());
            return rc;
        }
        if (rc != STRINGPREP_TOO_SMALL_BUFFER || buffer.size() > buffer.max_size() / 2)
            return rc;
        buffer.resize(buffer.size() * 2);
    }
}

template <class Text> void cutAtNul(Text& text) {
    const std::size_t nul = text.find(typename Text::value_type{});
    if (nul != text.npos)
        text.resize(nul);
}

void store(const std::string& prepared, std::vector<unsigned char>& out) {
    // Cut by bytes, even inside a character: every reader of the file cuts the same way.
    const std::size_t n = std::min(prepared.size(), kMaxPasswordBytes);
    out.assign(prepared.begin(), prepared.begin() + static_cast<std::ptrdiff_t>(n));
}

} // namespace

void VezuZoruPasswPrep::SASLPrepare(std::string password, std::vector<unsigned char>& out) {
    out.clear();
    cutAtNul(password);
    if (saslPrep(password) != STRINGPREP_OK)
        throw kCannotPrepare;
    store(password, out);
}

void VezuZoruPasswPrep::SASLPrepare(std::u16string password, std::vector<unsigned char>& out) {
    out.clear();
    cutAtNul(password);
    std::string text = wideToUtf8(password);
    // A text that does not convert (a lone surrogate) must not become the empty password.
    if (text.empty() && !password.empty())
        throw kCannotPrepare;
    std::string prepared = text;
    const int rc = saslPrep(prepared);
    if (rc == STRINGPREP_BIDI_BOTH_L_AND_RAL || rc == STRINGPREP_BIDI_LEADTRAIL_NOT_RAL)
        prepared = std::move(text);
    else if (rc != STRINGPREP_OK)
        throw kCannotPrepare;
    store(prepared, out);
}
