// The identity under which a document's registries know an object they name (a spot colour
// space, a shading, a shading pattern, a tiling pattern's cell): a number that no other object
// of the process ever gets. A record made for an object that has gone is so never taken for a
// new object that happens to stand at its address. A copy is another object, with a number of
// its own.
#pragma once

#include <cstdint>

class PdfResourceKey {
public:
    PdfResourceKey() : key(next()) {}
    PdfResourceKey(const PdfResourceKey&) : key(next()) {}
    PdfResourceKey& operator=(const PdfResourceKey&) { return *this; }
    ~PdfResourceKey() = default;

    uint64_t getResourceKey() const { return key; }

private:
    static uint64_t next();

    uint64_t key;
};
