// Test helpers for the XMP tests: UTF-8 of wide text, and a well-formedness check of an
// XML document by xmllint (libxml2), so that the XML is judged by a real parser.
#pragma once

#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// UTF-8 of the text; a lone surrogate fails the test, since no packet may hold one.
inline std::string toUtf8(const std::u16string& text) {
    std::string out = wideToUtf8(text);
    EXPECT_TRUE(!out.empty() || text.empty()) << "not convertible to UTF-8";
    return out;
}

// Runs xmllint on the UTF-8 document; returns its exit status (0: well-formed).
inline int xmllintStatus(const std::string& document, const std::string& name) {
    const std::string path = ::testing::TempDir() + "qel_xmp_" + name + ".xml";
    {
        std::ofstream file(path, std::ios::binary);
        file << document;
    }
    const std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    std::remove(path.c_str());
    return status;
}
