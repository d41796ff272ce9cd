// Test helpers for the XMP tests: UTF-8 of wide text, and a well-formedness check of an
// XML document by xmllint (libxml2), so that the XML is judged by a real parser.
#pragma once

#include "TempDir.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// UTF-8 of the text; a lone surrogate fails the test, since no packet may hold one.
inline std::string toUtf8(const std::u16string& text) {
    std::string out = wideToUtf8(text);
    EXPECT_TRUE(!out.empty() || text.empty()) << "not convertible to UTF-8";
    return out;
}

// Runs xmllint on the UTF-8 document; returns its exit status (0: well-formed).
inline int xmllintStatus(const std::string& document, const std::string& name) {
    const TempDir dir;
    const std::string command =
        "xmllint --noout '" + dir.write(name + ".xml", document) + "' 2>/dev/null";
    return std::system(command.c_str());
}
