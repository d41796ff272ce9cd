// Test helpers for the XMP tests: UTF-8 of wide text, and a well-formedness check of an
// XML document by xmllint (libxml2), so that the XML is judged by a real parser.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Any lone surrogate becomes U+FFFD, which xmllint accepts: a test that wants to see the
// effect of a lone surrogate in our output must look at the wide text itself.
inline std::string toUtf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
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
