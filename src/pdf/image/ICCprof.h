// An ICC profile file held in memory for a PDF/A output intent: its header and tag table
// are checked against the data, and the colour space signature gives the number of colour
// components. The bytes are kept whole, anything after the stated size included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ICCprof {
public:
    static constexpr size_t headerSize = 128;

    // Reads the whole file; throws "ICCprof::Gen ::: Invalid ICC neader" when its start
    // is not a profile header, and the bytes form's message otherwise. A file that cannot
    // be read throws what readFileStringW throws.
    static std::unique_ptr<ICCprof> Gen(std::u16string path);
    // Throws "ICCprof::Gen ::: Invalid ICC header" when the bytes are not a profile: too
    // short, no "acsp", a stated size past the data, or a tag table that leaves it.
    static std::unique_ptr<ICCprof> Gen(const std::vector<uint8_t>& bytes);

    ~ICCprof();
    ICCprof(const ICCprof&) = delete;
    ICCprof& operator=(const ICCprof&) = delete;

    void getData(std::vector<uint8_t>& out) const;
    // 0 when the colour space is not a known one.
    int32_t getComponents() const { return components; }
    // Whether the header's version is at most 2.4.0 (major byte 2, minor and bug-fix byte at
    // most 0x40), the last that PDF 1.4, and so PDF/A-1, takes.
    bool isVersionUpTo2_4() const;

    // The number of components of a colour space signature ("RGB ", "GRAY", "CMYK",
    // "2CLR", ...), 0 for an unknown one; the four bytes are compared exactly.
    static int32_t componentsOf(const uint8_t* signature);

private:
    ICCprof() = default;

    std::vector<uint8_t> bytes;
    int32_t components = 0;
};
