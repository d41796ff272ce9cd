// The real PDF tools' verdicts on a written file: qpdf's check and pdfinfo's fields.
#pragma once

#include "RunTool.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

// "Key:   value" lines of pdfinfo.
inline std::map<std::string, std::string> pdfinfoFields(const std::string& output) {
    std::map<std::string, std::string> fields;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        size_t v = line.find_first_not_of(' ', colon + 1);
        fields[line.substr(0, colon)] = v == std::string::npos ? "" : line.substr(v);
    }
    return fields;
}

// qpdf --check without a single warning, and pdfinfo's page count. pdfinfo refuses every
// document without pages by its own rule; its complaint must then be that one alone.
inline std::map<std::string, std::string> expectToolsAccept(const std::string& path, int pages) {
    ToolResult q = runTool("qpdf --check " + shellQuote(path));
    EXPECT_EQ(q.status, 0) << q.output;
    EXPECT_NE(q.output.find("No syntax or stream encoding errors found"), std::string::npos)
        << q.output;
    EXPECT_EQ(q.output.find("WARNING"), std::string::npos) << q.output;
    ToolResult i = runTool("pdfinfo " + shellQuote(path));
    if (pages == 0) {
        EXPECT_EQ(i.output.rfind("Syntax Error: Invalid page count 0\n", 0), 0u) << i.output;
        EXPECT_EQ(i.output.find("Syntax", 6), std::string::npos) << i.output;
        return {};
    }
    EXPECT_EQ(i.status, 0) << i.output;
    std::map<std::string, std::string> fields = pdfinfoFields(i.output);
    EXPECT_EQ(fields["Pages"], std::to_string(pages)) << i.output;
    return fields;
}
