// Frames a document from PDF values by hand (header, numbered objects, cross-reference
// table, trailer), for tests of values and streams before a document engine writes them.
#pragma once

#include "pdf/objects/PdfElem.h"
#include "pdf/objects/PdfFrame.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct PdfFramer {
    std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;

    // Numbered 1, 2, ... in the order added.
    void add(const PdfElem& obj) {
        offsets.push_back(file.size());
        file += std::to_string(offsets.size()) + " 0 obj\n";
        obj.write(&file, nullptr);
        file += "\nendobj\n";
    }

    // A stream object from a dictionary and its data, framed as the writer frames it.
    void addStream(const PdfFrame& dict, const std::string& data) {
        std::string text;
        dict.write(&text, nullptr);
        PdfElem stream(PdfElem::kindStream);
        stream.setText(text + PdfNames::streamLine + data + PdfNames::endstreamLine);
        add(stream);
    }

    // Sets /Size and appends the cross-reference table, the trailer and %%EOF.
    void finish(PdfFrame& trailer) {
        size_t xref = file.size();
        file += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n";
        file += "0000000000 65535 f\r\n";
        for (size_t off : offsets) {
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", off);
            file += line;
        }
        trailer.set(PdfNames::Size,
                    std::make_unique<PdfNumber>(static_cast<int32_t>(offsets.size() + 1)));
        file += "trailer\n";
        trailer.write(&file, nullptr);
        file += "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    }
};
