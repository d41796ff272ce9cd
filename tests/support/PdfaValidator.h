// Runs the PDFBox preflight PDF/A-1b validator (Debian's libpdfbox2-java) on a file.
#pragma once

#include "RunTool.h"

#include <string>

// Status 0 and "is a valid PDF/A-1b file" when the file passes; otherwise the output
// lists the failed rules.
inline ToolResult validatePdfA1b(const std::string& path) {
    static const char* const jars[] = {"preflight",       "pdfbox2",          "fontbox2", "xmpbox",
                                       "commons-logging", "javax.activation", "jaxb-api"};
    std::string classpath;
    for (const char* jar : jars) {
        if (!classpath.empty())
            classpath += ':';
        classpath += std::string("/usr/share/java/") + jar + ".jar";
    }
    // The sanitizer runtime preloaded into a test must not reach the JVM.
    return runTool("env -u LD_PRELOAD java -cp " + classpath +
                   " org.apache.pdfbox.preflight.Validator_A1b " + shellQuote(path));
}

inline bool isValidPdfA1b(const ToolResult& r) {
    return r.status == 0 && r.output.find("is a valid PDF/A-1b file") != std::string::npos;
}
