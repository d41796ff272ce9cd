/*
 * Opens, reads and writes TIFFs through libtiff, keeping each handle's messages and in-memory
 * bytes in a heap-allocated State whose address libtiff holds. Every open goes through
 * openWithOptions, which attaches the handlers and the allocation bound first. For a TIFF in
 * memory, libtiff then calls back into the mem functions, which move one position over either
 * borrowed input or growing output. The State must therefore outlive the TIFF and keep its address
 * when a handle is moved. Written bytes can be taken only after close().
 */
#include "platform/TiffHandle.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

// libtiff calls these handlers with the handle's state as user data, also for errors it meets
// before the handle exists; returning 1 keeps it from calling its process-wide handlers.
struct TiffHandle::State {
    std::string lastError;
    std::string lastWarning;
    // Only grows, so close() can tell the errors of its own call by comparing the count before and
    // after.
    int errors = 0;

    // Client I/O of a TIFF in memory: read in place, or written into `written`.
    const char* readData = nullptr;
    size_t readSize = 0;
    bool writing = false;
    std::string written;
    uint64_t pos = 0;

    // The end of the data in either mode: memRead stops here and SEEK_END counts from here.
    size_t size() const { return writing ? written.size() : readSize; }
    const char* bytes() const { return writing ? written.data() : readData; }
};

namespace {

// Text beyond 511 bytes is cut. No exception may leave, because the callers are themselves called
// from libtiff's C code.
void keepMessage(std::string& into, const char* module, const char* fmt, va_list ap) noexcept {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    try {
        // Cleared first, so that running out of memory below cannot leave an older message looking
        // like the latest one.
        into.clear();
        if (module != nullptr && *module != '\0') {
            into = module;
            into += ": ";
        }
        into += text;
    } catch (...) {
        // Out of memory while keeping a message: the message is lost, not the caller.
    }
}

int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* s = static_cast<TiffHandle::State*>(user);
    // Counted before the text is kept, so the count is right even when the message is lost.
    ++s->errors;
    keepMessage(s->lastError, module, fmt, ap);
    return 1;
}

// Warnings are kept but not counted, so they do not make close() report failure.
int onWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    keepMessage(static_cast<TiffHandle::State*>(user)->lastWarning, module, fmt, ap);
    return 1;
}

tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<TiffHandle::State*>(h);
    // memSeek allows a position past the end; this test keeps the subtraction below from wrapping.
    if (n <= 0 || s->pos >= s->size())
        return 0;
    // A read across the end is cut short: with 100 bytes, pos 90 and n 20, it copies 10 and the
    // next read returns 0.
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), s->size() - s->pos);
    std::memcpy(buf, s->bytes() + s->pos, take);
    s->pos += take;
    return static_cast<tmsize_t>(take);
}

tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* s = static_cast<TiffHandle::State*>(h);
    if (!s->writing || n < 0)
        return -1;
    const uint64_t count = static_cast<uint64_t>(n);
    // Compared by subtraction so that no sum can overflow: at pos 200 MiB, at most 56 MiB more
    // fits under the 256 MiB bound.
    if (s->pos > TiffHandle::kMaxAllocation || count > TiffHandle::kMaxAllocation - s->pos)
        return -1;
    try {
        // Grows only when the write passes the end; going back to overwrite earlier bytes leaves
        // the length alone.
        if (s->pos + count > s->written.size())
            s->written.resize(s->pos + count); // a seek past the end leaves zeros behind
    } catch (...) {
        return -1;
    }
    std::memcpy(s->written.data() + s->pos, buf, count);
    s->pos += count;
    return n;
}

toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffHandle::State*>(h);
    // libtiff passes negative offsets of SEEK_CUR and SEEK_END as their two's complement.
    const auto delta = static_cast<int64_t>(off);
    int64_t base;
    switch (whence) {
    case SEEK_SET:
        // Keeps pos within int64_t, which the signed arithmetic of the other two cases relies on.
        if (off > static_cast<toff_t>(INT64_MAX))
            return static_cast<toff_t>(-1);
        s->pos = off;
        return s->pos;
    case SEEK_CUR:
        base = static_cast<int64_t>(s->pos);
        break;
    case SEEK_END:
        base = static_cast<int64_t>(s->size());
        break;
    default:
        return static_cast<toff_t>(-1);
    }
    // Checked before pos changes, so a refused seek leaves it where it was. From pos 100, a delta
    // of -30 gives 70, while -101 would fall before the start and is refused.
    if ((delta < 0 && base + delta < 0) || (delta > 0 && base > INT64_MAX - delta))
        return static_cast<toff_t>(-1);
    s->pos = static_cast<uint64_t>(base + delta);
    return s->pos;
}

// Nothing is released here: the State belongs to the TiffHandle, and takeMemory() still needs the
// written bytes after closing.
int memClose(thandle_t) {
    return 0;
}

toff_t memSize(thandle_t h) {
    return static_cast<TiffHandle::State*>(h)->size();
}

// Data read in place needs no copy: libtiff takes it as a mapped file (it never writes to
// the mapping of a handle opened for reading).
int memMap(thandle_t h, void** base, toff_t* size) {
    auto* s = static_cast<TiffHandle::State*>(h);
    // Output is never mapped, since its buffer may move when memWrite grows it; libtiff then uses
    // the read callback.
    if (s->writing)
        return 0;
    *base = const_cast<char*>(s->readData);
    *size = s->readSize;
    return 1;
}

// The mapped bytes belong to the caller of openMemory, so there is nothing to undo.
void memUnmap(thandle_t, void*, toff_t) {}

// Options every handle is opened with: its own handlers, and a bound on libtiff's allocations.
class OpenOptions {
public:
    explicit OpenOptions(TiffHandle::State* state) : opts(TIFFOpenOptionsAlloc()) {
        if (opts == nullptr)
            return;
        // Set before the open call, so that errors met while opening already reach the State.
        TIFFOpenOptionsSetErrorHandlerExtR(opts, onError, state);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, onWarning, state);
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts,
                                            static_cast<tmsize_t>(TiffHandle::kMaxAllocation));
    }
    ~OpenOptions() {
        if (opts != nullptr)
            TIFFOpenOptionsFree(opts);
    }
    // A copy would free the same options twice.
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;
    TIFFOpenOptions* get() const { return opts; }

private:
    TIFFOpenOptions* opts;
};

// The options live only for the duration of the open call; libtiff does not need them afterwards.
template <class Open> TIFF* openWithOptions(TiffHandle::State* state, Open open) {
    OpenOptions opts(state);
    if (opts.get() == nullptr) {
        // No handler is attached yet, so the message and the count are filled in by hand, to read
        // like a libtiff error.
        state->lastError = "TiffHandle: out of memory";
        ++state->errors;
        return nullptr;
    }
    return open(opts.get());
}

// The State serves twice: as the client handle given to the mem functions and as the user data of
// the message handlers.
TIFF* openClient(TiffHandle::State* state, const char* mode) {
    return openWithOptions(state, [&](TIFFOpenOptions* opts) {
        return TIFFClientOpenExt("memory", mode, state, memRead, memWrite, memSeek, memClose,
                                 memSize, memMap, memUnmap, opts);
    });
}

} // namespace

TiffHandle::TiffHandle() : state(std::make_unique<State>()) {}

// The TIFF closes before the State member is destroyed, because closing may still write and report
// through it. Errors met here are lost; call close() to learn of them.
TiffHandle::~TiffHandle() {
    if (tif != nullptr)
        TIFFClose(tif);
}

// The moved-from handle has neither TIFF nor State, so takeMemory(), lastError(), lastWarning()
// and errorCount() must not be called on it.
TiffHandle::TiffHandle(TiffHandle&& other) noexcept
    : state(std::move(other.state)), tif(std::exchange(other.tif, nullptr)) {}

TiffHandle& TiffHandle::operator=(TiffHandle&& other) noexcept {
    if (this != &other) {
        if (tif != nullptr)
            TIFFClose(tif);
        // Replaced only after the old TIFF is closed, since that TIFF still points to the old
        // State.
        state = std::move(other.state);
        tif = std::exchange(other.tif, nullptr);
    }
    return *this;
}

TiffHandle TiffHandle::openFile(const std::string& utf8Path, const char* mode) {
    TiffHandle h;
    h.tif = openWithOptions(h.state.get(), [&](TIFFOpenOptions* opts) {
        return TIFFOpenExt(utf8Path.c_str(), mode, opts);
    });
    // Returned even when the open failed, so that the caller can read lastError().
    return h;
}

TiffHandle TiffHandle::openMemory(std::string_view data) {
    TiffHandle h;
    h.state->readData = data.data();
    h.state->readSize = data.size();
    // The data must be in place by now, because opening already reads the header.
    h.tif = openClient(h.state.get(), "r");
    return h;
}

TiffHandle TiffHandle::createInMemory() {
    TiffHandle h;
    // Set before opening, because memWrite refuses and size() looks at the input until it is true.
    h.state->writing = true;
    h.tif = openClient(h.state.get(), "w");
    return h;
}

bool TiffHandle::close() {
    if (tif == nullptr)
        return false;
    // TIFFClose returns nothing, so a changed error count is the only sign of failure. Errors from
    // before this call do not count against it.
    const int before = state->errors;
    TIFFClose(tif);
    tif = nullptr;
    return state->errors == before;
}

std::string TiffHandle::takeMemory() {
    if (tif != nullptr || !state->writing)
        return {};
    // Leaves an empty string behind, so a second call returns nothing.
    return std::exchange(state->written, std::string());
}

std::optional<std::string> TiffHandle::readRawStrip(uint32_t strip) {
    if (tif == nullptr || strip >= TIFFNumberOfStrips(tif))
        return std::nullopt;
    int failed = 0;
    const uint64_t count = TIFFGetStrileByteCountWithErr(tif, strip, &failed);
    // The count comes from the file, so it is bounded before the string is allocated; a damaged
    // directory could claim gigabytes.
    if (failed != 0 || count == 0 || count > kMaxAllocation)
        return std::nullopt;
    std::string bytes(count, '\0');
    // Both a failure (-1) and a short read differ from count: 480 bytes of a 500-byte strip give
    // nothing.
    if (TIFFReadRawStrip(tif, strip, bytes.data(), static_cast<tmsize_t>(count)) !=
        static_cast<tmsize_t>(count))
        return std::nullopt;
    return bytes;
}

bool TiffHandle::setDirectory(uint16_t index) {
    return tif != nullptr && TIFFSetDirectory(tif, index);
}

bool TiffHandle::isTiled() const {
    return tif != nullptr && TIFFIsTiled(tif);
}

namespace {

// T must be exactly the type libtiff stores for the tag: the pointer passes through variable
// arguments unchecked, and a wider value would overwrite its neighbours.
template <class T> std::optional<T> field(TIFF* tif, ttag_t tag) {
    T value{};
    if (!TIFFGetField(tif, tag, &value))
        return std::nullopt;
    return value;
}

// The same demand on T as field(). A file without BitsPerSample gives 1 here, where field() would
// give nothing.
template <class T> std::optional<T> defaultedField(TIFF* tif, ttag_t tag) {
    T value{};
    if (!TIFFGetFieldDefaulted(tif, tag, &value))
        return std::nullopt;
    return value;
}

// The Group 4 encoder's output buffer. libtiff would size its own by the decoded page (plus a
// tenth), which refuses the largest pages that kMaxAllocation admits.
constexpr tmsize_t encodeBufferSize = tmsize_t{1} << 20;

} // namespace

TiffHandle::Fields TiffHandle::fields() const {
    Fields f;
    if (tif == nullptr)
        return f;
    f.width = field<uint32_t>(tif, TIFFTAG_IMAGEWIDTH);
    f.height = field<uint32_t>(tif, TIFFTAG_IMAGELENGTH);
    f.bitsPerSample = defaultedField<uint16_t>(tif, TIFFTAG_BITSPERSAMPLE);
    f.samplesPerPixel = defaultedField<uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL);
    // Asked without a default, so that the caller can tell a missing photometric interpretation
    // from a stored one.
    f.photometric = field<uint16_t>(tif, TIFFTAG_PHOTOMETRIC);
    f.resolutionUnit = defaultedField<uint16_t>(tif, TIFFTAG_RESOLUTIONUNIT);
    f.xResolution = field<float>(tif, TIFFTAG_XRESOLUTION);
    f.yResolution = field<float>(tif, TIFFTAG_YRESOLUTION);
    // Without the tag libtiff gives the largest uint32_t, meaning a single strip, so the value can
    // far exceed the height.
    f.rowsPerStrip = defaultedField<uint32_t>(tif, TIFFTAG_ROWSPERSTRIP);
    f.compression = defaultedField<uint16_t>(tif, TIFFTAG_COMPRESSION);
    f.fillOrder = defaultedField<uint16_t>(tif, TIFFTAG_FILLORDER);
    // Known only to the fax codecs: asked of a page of another compression it would be an
    // unknown tag, which libtiff reports as an error.
    if (f.compression == COMPRESSION_CCITTFAX4)
        f.group4Options = field<uint32_t>(tif, TIFFTAG_GROUP4OPTIONS);
    return f;
}

uint64_t TiffHandle::scanlineSize() const {
    return tif != nullptr ? static_cast<uint64_t>(TIFFScanlineSize64(tif)) : 0;
}

uint32_t TiffHandle::numberOfStrips() const {
    return tif != nullptr ? TIFFNumberOfStrips(tif) : 0;
}

bool TiffHandle::readEncodedStrip(uint32_t strip, void* out, uint64_t size) {
    // libtiff returns the number of bytes decoded, or -1. A strip that decodes to less than size
    // still counts as success, and the rest of out keeps what it held.
    return tif != nullptr &&
           TIFFReadEncodedStrip(tif, strip, out, static_cast<tmsize_t>(size)) >= 0;
}

std::optional<std::string> TiffHandle::encodeGroup4(unsigned char* page, uint64_t size,
                                                    uint32_t width, uint32_t height,
                                                    uint16_t photometric) {
    TiffHandle encoded = createInMemory();
    TIFF* out = encoded.get();
    if (out == nullptr)
        return std::nullopt;
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t{1});
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t{1});
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    // The whole page becomes strip 0, so that strip's offset and byte count cover all the encoded
    // data.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    if (!TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) ||
        !TIFFWriteBufferSetup(out, nullptr, encodeBufferSize) ||
        TIFFWriteEncodedStrip(out, 0, page, static_cast<tmsize_t>(size)) < 0)
        return std::nullopt;
    int failed = 0;
    // Asked while the TIFF is open, since close() ends access to its directory.
    const uint64_t stripOffset = TIFFGetStrileOffsetWithErr(out, 0, &failed);
    const uint64_t stripBytes = failed ? 0 : TIFFGetStrileByteCountWithErr(out, 0, &failed);
    if (failed || !encoded.close())
        return std::nullopt;
    std::string file = encoded.takeMemory();
    // Tested by subtraction, so that an offset and count too large to add cannot pass.
    if (stripBytes == 0 || stripOffset > file.size() || stripBytes > file.size() - stripOffset)
        return std::nullopt;
    // The tail is cut before the head, while stripOffset still holds. With offset 8, 100 strip
    // bytes and a 300-byte file, the string shrinks to 108, then to 100.
    file.resize(stripOffset + stripBytes);
    file.erase(0, stripOffset);
    return file;
}

// The reference follows the State: later errors change its text, and it ends with the handle. It
// stays readable after close().
const std::string& TiffHandle::lastError() const {
    return state->lastError;
}

const std::string& TiffHandle::lastWarning() const {
    return state->lastWarning;
}

int TiffHandle::errorCount() const {
    return state->errors;
}
