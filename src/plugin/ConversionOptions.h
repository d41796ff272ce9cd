// The "secure" and "pdfa" tables of ToPDF and CreatePdfDoc, read from the script and applied
// to a facade's open document:
//   {"secure", method, user password, owner password, print level, changes level,
//    copy flag, accessibility flag}   (method "" means no encryption; a flag is on when "1")
//   {"pdfa", ICC profile path}         (path "" means no PDF/A)
#pragma once

#include <string>
#include <vector>

class OrvalisPdfEngine;
struct lua_State;

class ConversionOptions {
public:
    static constexpr const char* malformedPdfa = "invalid pdfa parameters";

    // Each reads and pops the table on top of the stack. Null when it is well formed, else
    // the reason: "no security params" / "invalid security parameters", "no pdfa params" /
    // "invalid pdfa parameters".
    const char* readSecure(lua_State* L);
    const char* readPdfa(lua_State* L);

    bool wantsPdfA() const { return !profile().empty(); }
    bool wantsEncryption() const { return !secure[1].empty(); }
    // The profile path, UTF-8; "" for none.
    const std::string& profile() const { return pdfa[1]; }

    // PDF/A (conformance, then the output intent), then permissions and encryption, on the
    // facade's open document. False when a step failed: the document must not be finished
    // as if it had what was asked for.
    bool apply(OrvalisPdfEngine& facade) const;

private:
    std::vector<std::string> secure = std::vector<std::string>(8);
    std::vector<std::string> pdfa = std::vector<std::string>(2);
};
