// Frames a PDF file by hand from the text of its objects, with exact offsets: classic
// cross-reference sections for the objects framed since the last one (an incremental update
// is one more section, with /Prev), for the reader's tests. The end-to-end tests make theirs
// with tests/e2e/handmade_pdf.py.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct HandMadePdf {
    std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, size_t> offsets;
    std::vector<int> pending;
    long lastSection = -1;

    void add(int number, const std::string& body, int generation = 0) {
        offsets[number] = file.size();
        pending.push_back(number);
        file += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body +
                "\nendobj\n";
    }

    // A stream body; length is the /Length text (the data's size by default).
    static std::string stream(const std::string& dict, const std::string& data,
                              std::string length = "") {
        if (length.empty())
            length = std::to_string(data.size());
        return "<<" + dict + " /Length " + length + ">>\nstream\n" + data + "\nendstream";
    }

    // A section listing the objects framed since the last one (one subsection each, and the
    // free head of object 0 in the first) and the numbers in free as free entries, then the
    // trailer with /Prev of the section before, startxref and %%EOF. Returns the section's
    // offset.
    size_t section(std::string trailer, const std::vector<int>& free = {}) {
        const size_t at = file.size();
        file += "xref\n";
        if (lastSection < 0)
            file += "0 1\n0000000000 65535 f \n";
        for (int n : pending) {
            char line[32];
            std::snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n", n, offsets[n]);
            file += line;
        }
        for (int n : free)
            file += std::to_string(n) + " 1\n0000000000 00001 f \n";
        if (lastSection >= 0 && trailer.find("/Prev") == std::string::npos)
            trailer.insert(2, " /Prev " + std::to_string(lastSection));
        file += "trailer\n" + trailer + "\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        lastSection = static_cast<long>(at);
        pending.clear();
        return at;
    }
};
