// Runs an outside tool (qpdf, pdfinfo, ...) and collects its exit status and output.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ToolResult {
    int status = -1; // the exit status, -1 when it did not run or exit normally
    std::string output;
};

// The command runs through the shell with standard error joined to the output; quote
// its arguments with shellQuote.
inline ToolResult runTool(const std::string& command) {
    ToolResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    int st = pclose(p);
    if (st != -1 && WIFEXITED(st))
        r.status = WEXITSTATUS(st);
    return r;
}

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}
