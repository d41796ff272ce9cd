// Helpers of the writer tests: a page built the way the image page builders build one
// (content stream, image XObject, resources, page, then a flush), an independent reader of
// the written file's layout, and the real PDF tools' verdicts.
#pragma once

#include "pdf/document/PageResources.h"
#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfNumber.h"
#include "pdf/objects/PdfStream.h"

#include "RunTool.h"
#include "ToolVerdicts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Feeds pages to a PdfEngine and checks the bytes of the file that results. addGrayPage is the
// input side. On the output side readFile loads a file into one string, and readLayout walks it
// from the end: the last startxref gives the table, the table gives the object offsets, and the
// trailer follows the table. Findings collect as text in a Layout, which expectLayout turns into
// test failures.
inline std::string readFile(const std::string& path) {
    // Binary mode keeps string positions equal to file offsets, which the xref checks rely on. A
    // file that can't be opened yields an empty string, which readLayout reports as a bad header
    // and a missing end marker.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Content stream, a gray image of side x side bytes, resources, page: four objects.
inline void addGrayPage(PdfEngine& e, int side, unsigned char shade, bool zipImage = false) {
    auto content = std::make_unique<PdfStream>("q 100 0 0 100 50 50 cm /Im1 Do Q");
    std::unique_ptr<PdfEngineRef> contentRef = e.addObject(std::move(content));

    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::Contents, std::move(contentRef));
    page->set(PdfNames::MediaBox, std::make_unique<PdfArr>(std::vector<int32_t>{0, 0, 200, 200}));

    // One byte per pixel, matching DeviceGray at 8 bits: side 10 gives 100 bytes. The casts come
    // before the product so that it isn't computed in int.
    auto image = std::make_unique<PdfStream>(std::string(
        static_cast<size_t>(side) * static_cast<size_t>(side), static_cast<char>(shade)));
    image->set(PdfNames::Type, std::make_unique<PdfIdentifier>(PdfNames::XObject));
    image->set(PdfNames::Subtype, std::make_unique<PdfIdentifier>(PdfNames::Image));
    image->set(PdfNames::Width, std::make_unique<PdfNumber>(int32_t(side)));
    image->set(PdfNames::Height, std::make_unique<PdfNumber>(int32_t(side)));
    image->set(PdfNames::ColorSpace, std::make_unique<PdfIdentifier>(PdfNames::DeviceGray));
    image->set(PdfNames::BitsPerComponent, std::make_unique<PdfNumber>(int32_t(8)));
    if (zipImage)
        image->zip();

    auto resources = std::make_unique<PdfFrame>();
    auto xobjects = std::make_unique<PdfFrame>();
    // The key must stay the name that the content stream draws with Do.
    xobjects->set(PdfIdentifier("Im1", true), e.addObject(std::move(image)));
    resources->set(PdfNames::XObject, std::move(xobjects));
    e.setCurrentPageResources(std::make_shared<PageResources>());
    page->set(PdfNames::Resources, e.addObject(std::move(resources)));
    e.appendPage(std::move(page));
}

// The layout of a written file as an outside reader finds it, with every deviation from
// the writer's layout listed in problems.
struct Layout {
    std::vector<std::string> problems;
    uint64_t xref = 0;
    // Counts entry 0 too, so the highest object number is count - 1.
    int32_t count = 0;
    std::vector<uint64_t> offsets; // by object number; 0 for a free entry
    std::string trailer;

    void fail(const std::string& p) { problems.push_back(p); }
};

// Returns early where later positions can't be found without the broken part; other deviations are
// recorded and reading goes on.
inline Layout readLayout(const std::string& f, char version = '7') {
    Layout L;
    const std::string header = std::string("%PDF-1.") + version + "\n%\xE0\xE0\xE0\xE0\n";
    if (f.compare(0, header.size(), header) != 0)
        L.fail("header");
    const std::string tail = "\n%%EOF\n";
    if (f.size() < tail.size() || f.compare(f.size() - tail.size(), tail.size(), tail) != 0)
        return L.fail("%%EOF at the end"), L;
    size_t sx = f.rfind("\nstartxref\n");
    if (sx == std::string::npos)
        return L.fail("startxref"), L;
    L.xref = std::stoull(f.substr(sx + 11));
    if (f.compare(L.xref, 5, "xref\n") != 0 || f[L.xref - 1] != '\n')
        return L.fail("startxref points at xref"), L;
    size_t p = L.xref + 5;
    if (f.compare(p, 2, "0 ") != 0)
        return L.fail("subsection line"), L;
    size_t eol = f.find('\n', p);
    // For "0 5\n" the newline is at p + 3, so one character, "5", is parsed.
    L.count = std::stoi(f.substr(p + 2, eol - p - 2));
    p = eol + 1;
    if (f.compare(p, 20, "0000000000 65535 f \n") != 0)
        L.fail("free entry 0");
    p += 20;
    L.offsets.assign(static_cast<size_t>(L.count), 0);
    // Entries are 20 bytes wide, and p advances in the loop header so that continue also steps
    // over the entry.
    for (int32_t k = 1; k < L.count; ++k, p += 20) {
        std::string e = f.substr(p, 20);
        if (e == "0000000000 00001 f \n")
            continue;
        if (e.size() != 20 || e.compare(10, 10, " 00000 n \n") != 0) {
            L.fail("entry " + std::to_string(k));
            continue;
        }
        uint64_t off = std::stoull(e.substr(0, 10));
        L.offsets[static_cast<size_t>(k)] = off;
        std::string opener = std::to_string(k) + " 0 obj\n";
        // The preceding newline matters: an offset one byte into "12 0 obj" would otherwise pass
        // for object 2.
        if (f.compare(off, opener.size(), opener) != 0 || f[off - 1] != '\n')
            L.fail("entry " + std::to_string(k) + " points at its object");
        size_t end = f.find("\nendobj\n", off);
        size_t nextObj = f.find(" 0 obj\n", off + opener.size());
        // Another object opening before the next endobj means this one was never closed.
        if (end == std::string::npos || (nextObj != std::string::npos && nextObj < end))
            L.fail("object " + std::to_string(k) + " ends with endobj");
    }
    if (f.compare(p, 9, "\ntrailer\n") != 0)
        return L.fail("trailer keyword"), L;
    L.trailer = f.substr(p + 9, sx - p - 9);
    // Position 2 is right after the opening "<<". The closing slash keeps a count of 1 from
    // matching "/Size 12/".
    if (L.trailer.find("/Size " + std::to_string(L.count) + "/") != 2)
        L.fail("trailer /Size equals the entry count");
    // Every object frame in the file is listed, and nothing else calls itself one.
    size_t frames = 0;
    // This is a plain text search, so the same bytes inside stream data count as a frame too.
    for (size_t q = f.find(" 0 obj\n"); q != std::string::npos; q = f.find(" 0 obj\n", q + 1))
        ++frames;
    size_t used = 0;
    // Free and malformed entries both kept offset 0 and add nothing here.
    for (uint64_t off : L.offsets)
        used += off != 0;
    if (frames != used)
        L.fail("frames " + std::to_string(frames) + " vs entries " + std::to_string(used));
    return L;
}

inline void expectLayout(const std::string& file, char version = '7') {
    Layout L = readLayout(file, version);
    // ADD_FAILURE doesn't stop the test, so one run shows all recorded problems.
    for (const std::string& p : L.problems)
        ADD_FAILURE() << "layout: " << p;
}
