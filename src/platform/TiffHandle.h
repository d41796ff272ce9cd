// libtiff handles that never print. Each handle carries its own error and warning handlers,
// which keep the last message for the caller instead of writing to standard error (the
// process-wide handlers, which a host may rely on, are left alone). A handle opens a file by its
// UTF-8 path, reads a TIFF held in memory in place, or writes a TIFF into memory, so no
// temporary file is ever made and any number of conversions can run at once.
//
// libtiff stays behind this class: the image code asks a handle for a page's fields and
// strips, and never calls libtiff itself. get() gives tests and fuzz targets, which build and
// inspect their own TIFFs, the handle itself; libtiff's Group 4 encoder is here for them too,
// as the reference the image code's own encoder is held against.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// libtiff's handle (TIFF in tiffio.h).
struct tiff;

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

    struct tiff* get() const {
        return tif;
    }
    explicit operator bool() const { return tif != nullptr; }

    // Values of fields that the image code tells apart, as the TIFF specification numbers them.
    static constexpr uint16_t photometricMinIsWhite = 0;
    static constexpr uint16_t photometricMinIsBlack = 1;
    static constexpr uint16_t resolutionUnitInch = 2;
    static constexpr uint16_t resolutionUnitCentimeter = 3;
    static constexpr uint16_t compressionGroup4 = 4;
    static constexpr uint16_t fillOrderLsbFirst = 2;
    static constexpr uint32_t group4Uncompressed = 2; // the Group 4 options' uncompressed mode

    // The fields of the current directory that a page is read by. Empty when absent; those
    // marked defaulted hold libtiff's default when the file has none.
    struct Fields {
        std::optional<uint32_t> width, height;
        std::optional<uint16_t> bitsPerSample, samplesPerPixel; // defaulted
        std::optional<uint16_t> photometric;
        std::optional<uint16_t> resolutionUnit; // defaulted
        std::optional<float> xResolution, yResolution;
        std::optional<uint32_t> rowsPerStrip;           // defaulted
        std::optional<uint16_t> compression, fillOrder; // defaulted
        std::optional<uint32_t> group4Options;
    };

    // Makes the directory (page) of the index current; false when there is none.
    bool setDirectory(uint16_t index);
    bool isTiled() const;
    Fields fields() const;
    // The size of one decoded row of the current directory; 0 when libtiff cannot tell.
    uint64_t scanlineSize() const;
    uint32_t numberOfStrips() const;
    // Decodes the strip into out[0 .. size); false when libtiff fails.
    bool readEncodedStrip(uint32_t strip, void* out, uint64_t size);

    // A page of width by height bilevel pixels (rows of whole bytes) encoded as one Group 4
    // strip in a TIFF written into memory, with the photometric interpretation given: the
    // strip's bytes alone, without the TIFF around them. Nothing when encoding fails. The
    // encoder flushes a bounded buffer as it goes, so a page as large as kMaxAllocation admits
    // fits. libtiff may change the page's bytes as it encodes them.
    static std::optional<std::string> encodeGroup4(unsigned char* page, uint64_t size,
                                                   uint32_t width, uint32_t height,
                                                   uint16_t photometric);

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
    struct tiff* tif = nullptr;
};
