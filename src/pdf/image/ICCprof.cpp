// Reads ICC profiles as outside data: every size and offset is checked against the
// bytes before the profile is accepted, so that a hostile file fails with a message.
#include "pdf/image/ICCprof.h"

#include "util/FileUtil.h"

#include <cstring>

namespace {

constexpr const char* invalidNeader = "ICCprof::Gen ::: Invalid ICC neader";
constexpr const char* invalidHeader = "ICCprof::Gen ::: Invalid ICC header";

constexpr size_t signatureOffset = 36;
// The major version byte, then the minor and bug-fix digits in one byte.
constexpr size_t versionOffset = 8;
constexpr size_t colourSpaceOffset = 16;
constexpr size_t tagCountSize = 4;
constexpr size_t tagEntrySize = 12;

struct ColourSpace {
    char signature[5];
    int32_t components;
};

constexpr ColourSpace colourSpaces[] = {
    {"XYZ ", 3},  {"Lab ", 3},  {"Luv ", 3},  {"YCbr", 3},  {"Yxy ", 3}, {"RGB ", 3},  {"GRAY", 1},
    {"HSV ", 3},  {"HLS ", 3},  {"CMYK", 4},  {"CMY ", 3},  {"2CLR", 2}, {"3CLR", 3},  {"4CLR", 4},
    {"5CLR", 5},  {"6CLR", 6},  {"7CLR", 7},  {"8CLR", 8},  {"9CLR", 9}, {"ACLR", 10}, {"BCLR", 11},
    {"CCLR", 12}, {"DCLR", 13}, {"ECLR", 14}, {"FCLR", 15},
};

uint32_t readBigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

bool hasSignature(const uint8_t* data, size_t size) {
    return size >= signatureOffset + 4 && std::memcmp(data + signatureOffset, "acsp", 4) == 0;
}

// The stated profile size must lie within the data and hold the header and the tag
// table, and every tag must lie within the stated size.
bool structureFits(const std::vector<uint8_t>& bytes) {
    const uint64_t stated = readBigEndian32(bytes.data());
    if (stated > bytes.size() || stated < ICCprof::headerSize + tagCountSize)
        return false;
    const uint64_t tags = readBigEndian32(bytes.data() + ICCprof::headerSize);
    const uint64_t tableEnd = ICCprof::headerSize + tagCountSize + tags * tagEntrySize;
    if (tableEnd > stated)
        return false;
    for (uint64_t i = 0; i < tags; ++i) {
        const uint8_t* entry = bytes.data() + ICCprof::headerSize + tagCountSize + i * tagEntrySize;
        const uint64_t offset = readBigEndian32(entry + 4);
        const uint64_t size = readBigEndian32(entry + 8);
        if (offset + size > stated)
            return false;
    }
    return true;
}

} // namespace

ICCprof::~ICCprof() = default;

std::unique_ptr<ICCprof> ICCprof::Gen(std::u16string path) {
    const std::string file = readFileStringW(path);
    const size_t header = file.size() < headerSize ? file.size() : headerSize;
    if (!hasSignature(reinterpret_cast<const uint8_t*>(file.data()), header))
        throw invalidNeader;
    return Gen(std::vector<uint8_t>(file.begin(), file.end()));
}

std::unique_ptr<ICCprof> ICCprof::Gen(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < headerSize || !hasSignature(bytes.data(), bytes.size()) ||
        !structureFits(bytes))
        throw invalidHeader;
    std::unique_ptr<ICCprof> profile(new ICCprof());
    profile->bytes = bytes;
    profile->components = componentsOf(bytes.data() + colourSpaceOffset);
    return profile;
}

bool ICCprof::isVersionUpTo2_4() const {
    const uint8_t major = bytes[versionOffset], minor = bytes[versionOffset + 1];
    return major < 2 || (major == 2 && minor <= 0x40);
}

void ICCprof::getData(std::vector<uint8_t>& out) const {
    out = bytes;
}

int32_t ICCprof::componentsOf(const uint8_t* signature) {
    for (const ColourSpace& c : colourSpaces) {
        if (std::memcmp(c.signature, signature, 4) == 0)
            return c.components;
    }
    return 0;
}
