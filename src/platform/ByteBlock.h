// An owned block of bytes that a whole file (a font of megabytes) is read into and kept in for
// the life of its owner. The bytes are the owner's own memory, never a mapping of the file:
// a file rewritten or cut while it is held changes nothing here.
//
// Why not a std::string: fresh memory costs the system one fault per 4 KiB page when it is
// first written, and on a virtual machine that costs more than the copy itself (a 4 MB font:
// about 1,000 faults, several milliseconds). A large block is laid out so that the system can
// back it with 2 MiB pages, and the rest is made present in one call; a small one comes from
// the heap. Sanitizer builds always take the heap, so that every access stays checked.
#pragma once

#include <cstddef>

class ByteBlock {
public:
    ByteBlock() = default;
    // size bytes whose contents are not set; throws std::bad_alloc when there is no memory.
    explicit ByteBlock(size_t size);
    ~ByteBlock();
    ByteBlock(ByteBlock&& other) noexcept;
    ByteBlock& operator=(ByteBlock&& other) noexcept;
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    unsigned char* data() { return bytes; }
    const unsigned char* data() const { return bytes; }
    size_t size() const { return length; }
    bool empty() const { return length == 0; }

    // Blocks from this size on are laid out for large pages rather than taken from the heap.
    static constexpr size_t largeSize = size_t{256} << 10;

private:
    void release();

    unsigned char* bytes = nullptr;
    size_t length = 0;
    // The length of the system mapping behind a large block; 0 for a heap block.
    size_t mapped = 0;
};
