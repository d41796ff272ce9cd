// libtiff handles that never print. Each handle carries its own error and warning handlers,
// which keep the last message for the caller instead of writing to standard error (the
// process-wide handlers, which a host may rely on, are left alone). A handle opens a file by its
// UTF-8 path, reads a TIFF held in memory in place, or writes a TIFF into memory: the Group 4
// re-encoding of a page is written and read back this way, so no temporary file is ever made
// and any number of conversions can run at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tiffio.h>

class TiffHandle {
public:
    // Bound on any one allocation libtiff makes for a handle, on a raw strip read through
    // readRawStrip and on a TIFF written into memory: far above a scanned page, far below
    // what would exhaust the machine.
    static constexpr uint64_t kMaxAllocation = uint64_t{256} << 20;

    TiffHandle();
    ~TiffHandle();
    TiffHandle(TiffHandle&& other) noexcept;
    TiffHandle& operator=(TiffHandle&& other) noexcept;
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    // Each of these gives a handle whose get() is null when libtiff refused; lastError() then
    // says why.
    // libtiff's modes: "r" maps the file into memory, "rm" reads it instead (a file cut short
    // by another process while mapped would end the process).
    static TiffHandle openFile(const std::string& utf8Path, const char* mode);
    // Reads the bytes in place: they must outlive the handle.
    static TiffHandle openMemory(std::string_view data);
    // A new, empty TIFF in memory, open for writing; close() it, then takeMemory().
    static TiffHandle createInMemory();

    TIFF* get() const { return tif; }
    explicit operator bool() const { return tif != nullptr; }

    // Closes the handle (a writing handle writes its directory now). False when libtiff
    // reported an error while closing, or when there was nothing to close.
    bool close();
    // The bytes of a TIFF written into memory, after close(); empty otherwise.
    std::string takeMemory();

    // The encoded bytes of one strip exactly as stored, or nothing when the strip does not
    // exist, is empty, is larger than kMaxAllocation or cannot be read whole.
    std::optional<std::string> readRawStrip(uint32_t strip);

    // The texts of libtiff's last error and last warning on this handle ("module: message"),
    // and how many errors it has reported.
    const std::string& lastError() const;
    const std::string& lastWarning() const;
    int errorCount() const;

    struct State;

private:
    std::unique_ptr<State> state;
    TIFF* tif = nullptr;
};
