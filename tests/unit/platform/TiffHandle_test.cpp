/*
 * Tests TiffHandle, a wrapper around libtiff that opens, reads and writes TIFF data in files or in
 * memory. Rendered pages are decoded to plain rows, encoded again as one Group 4 strip, and
 * compared with what a file handle, tiffcp and the handle's own encoder produce. Small hand-built
 * files and damaged copies cover broken input. Many tests capture stderr around the libtiff work,
 * because messages must stay in the handle and never be printed. A memory handle gives out its
 * bytes only after close, and the helpers rely on that order.
 */
#include "platform/TiffHandle.h"

#include "ScanFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first page of a TIFF decoded the way the image code does it: every strip read in turn
// into one buffer of a decoded row times the rows.
struct Page {
    uint32_t width = 0, height = 0;
    uint16_t photometric = 0;
    std::string pixels;
    // Stays false until the strips have filled the whole buffer, so the other members may be
    // partly set on failure.
    bool ok = false;
};

// The directory is chosen first because the tags are read from the current one. TIFFGetField takes
// untyped pointers, so the members must keep exactly the widths libtiff writes.
Page decodeFirstPage(TIFF* t) {
    Page p;
    if (!TIFFSetDirectory(t, 0) || !TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width) ||
        !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height) ||
        !TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &p.photometric))
        return p;
    // A broken header can claim an enormous page, so the size is worked out in 64 bits and checked
    // before anything is allocated. A bilevel page of 2480 by 3508 takes 310 bytes a row, 1087480
    // in all.
    const uint64_t size = uint64_t(TIFFScanlineSize64(t)) * p.height;
    if (size == 0 || size > TiffHandle::kMaxAllocation)
        return p;
    p.pixels.assign(size, '\0');
    size_t pos = 0;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t) && pos < size; ++s) {
        // The last strip may hold fewer rows than the others, so the read is limited to what is
        // left of the buffer.
        const tmsize_t room = std::min<tmsize_t>(TIFFStripSize(t), tmsize_t(size - pos));
        const tmsize_t n = TIFFReadEncodedStrip(t, s, p.pixels.data() + pos, room);
        // A negative count is libtiff's error answer; adding it to pos as an unsigned number would
        // wrap.
        if (n < 0)
            return p;
        pos += size_t(n);
    }
    // Strips that end early leave pos short of the size, and the page counts as not decoded.
    p.ok = pos == size;
    return p;
}

// Writes the page as one CCITT Group 4 strip with the tags the image code sets.
bool writeGroup4(TIFF* out, const Page& p, uint16_t bits = 1, uint16_t samples = 1) {
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, p.height);
    // Rows per strip equal to the height puts the whole page into strip 0, the only strip written
    // below.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, p.height);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    if (!TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4))
        return false;
    // libtiff takes a writable buffer and may change it while encoding, so it gets a copy and the
    // caller's page stays usable for later comparisons.
    std::string data = p.pixels;
    return TIFFWriteEncodedStrip(out, 0, data.data(), tmsize_t(data.size())) >= 0;
}

// Group 4 TIFF of a page, written into memory.
std::string group4InMemory(const Page& p) {
    // The bytes are asked for twice: before close the answer must be empty, since the file is not
    // finished until then. The expectations do not stop the helper, so after a failure it still
    // returns whatever the handle has.
    TiffHandle out = TiffHandle::createInMemory();
    EXPECT_TRUE(out);
    EXPECT_TRUE(writeGroup4(out.get(), p)) << out.lastError();
    EXPECT_EQ(out.takeMemory(), "") << "bytes before close";
    EXPECT_TRUE(out.close()) << out.lastError();
    return out.takeMemory();
}

// Returns the compressed bytes as stored, without decoding, so that two encoders can be compared
// byte for byte. The handle reads tiff in place, which works because the caller's string outlives
// it. A strip that cannot be read gives "".
std::string encodedStrip(const std::string& tiff) {
    TiffHandle back = TiffHandle::openMemory(tiff);
    EXPECT_TRUE(back) << back.lastError();
    EXPECT_EQ(TIFFNumberOfStrips(back.get()), 1u);
    return back.readRawStrip(0).value_or("");
}

// A little-endian 8x2 uncompressed bilevel TIFF; the hooks change it into a broken one.
struct TinyTiff {
    uint32_t stripOffset = 0; // 0: right after the directory
    // Eight one-bit pixels make one byte a row, times two rows.
    uint32_t stripBytes = 2;
    // Zero ends the chain of directories.
    uint32_t nextDirectory = 0;
    bool unknownTag = false;

    // Lays out an 8-byte header, a 2-byte entry count, 12 bytes per entry, a 4-byte link to the
    // next directory and then the pixels. With nine entries the pixels start at 8 + 2 + 108 + 4 =
    // 122; the unknown tag moves them to 134.
    std::string bytes() const {
        struct Entry {
            uint16_t tag, type;
            uint32_t count, value;
        };
        // TIFF wants the entries in ascending tag order. Index 5 is the strip offset filled in
        // below, so an entry added before it would break that assignment; the unknown tag goes at
        // the end and keeps the order.
        std::vector<Entry> e = {{256, 3, 1, 8}, {257, 3, 1, 2}, {258, 3, 1, 1},
                                {259, 3, 1, 1}, {262, 3, 1, 0}, {273, 4, 1, 0},
                                {277, 3, 1, 1}, {278, 3, 1, 2}, {279, 4, 1, stripBytes}};
        if (unknownTag)
            e.push_back({65000, 3, 1, 7});
        // Computed after the optional entry is added, because the offset depends on the number of
        // entries.
        const uint32_t dataAt = 8 + 2 + 12 * uint32_t(e.size()) + 4;
        e[5].value = stripOffset ? stripOffset : dataAt;
        // The length is given because the header contains zero bytes. Its last four bytes hold 8,
        // the offset of the directory that follows directly.
        std::string b("II*\0\x08\0\0\0", 8);
        auto u16 = [&](uint32_t v) {
            b += char(v & 0xFF);
            b += char(v >> 8 & 0xFF);
        };
        auto u32 = [&](uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        u16(uint32_t(e.size()));
        for (const Entry& x : e) {
            u16(x.tag);
            u16(x.type);
            u32(x.count);
            // A 16-bit value may be written as 32 bits here: in little-endian order it lands in
            // the first two bytes of the field, where TIFF expects it.
            u32(x.value);
        }
        u32(nextDirectory);
        b += std::string("\xF0\x0F", 2);
        return b;
    }
};

} // namespace

TEST(TiffHandle, Group4InMemoryIsTheFilesStripAndDecodesToThePage) {
    for (const char* device : {"tiffg4", "tifflzw", "tiffcrle"}) {
        SCOPED_TRACE(device);
        const auto source = fixtures::render(device, 300, 2480, 3508, 2);
        // Capture starts after rendering, so output of the renderer is not taken for libtiff's.
        testing::internal::CaptureStderr();

        TiffHandle in = TiffHandle::openFile(source.string(), "r");
        ASSERT_TRUE(in) << in.lastError();
        EXPECT_EQ(TIFFNumberOfDirectories(in.get()), 2);
        const Page page = decodeFirstPage(in.get());
        ASSERT_TRUE(page.ok) << in.lastError();
        EXPECT_EQ(page.width, 2480u);
        EXPECT_EQ(page.height, 3508u);

        // The same source read in place from memory decodes the same.
        const std::string sourceBytes = fixtures::readFile(source);
        // sourceBytes is a named string because the handle reads from it in place; a temporary
        // would be gone before decoding.
        TiffHandle inMemory = TiffHandle::openMemory(sourceBytes);
        ASSERT_TRUE(inMemory) << inMemory.lastError();
        EXPECT_EQ(decodeFirstPage(inMemory.get()).pixels, page.pixels);

        const std::string tiff = group4InMemory(page);
        const std::string strip = encodedStrip(tiff);
        ASSERT_FALSE(strip.empty());

        // Through a file, the same bytes, and libtiff's own reader decodes it cleanly.
        TempDir tmp;
        const std::string file = (tmp.path() / "g4.tif").string();
        {
            // The inner scope ends the output handle before the file is read back and given to the
            // tools.
            TiffHandle out = TiffHandle::openFile(file, "w");
            ASSERT_TRUE(out) << out.lastError();
            ASSERT_TRUE(writeGroup4(out.get(), page));
            EXPECT_TRUE(out.close());
            EXPECT_EQ(out.takeMemory(), "") << "a file handle keeps no bytes";
        }
        EXPECT_EQ(fixtures::readFile(file), tiff);
        // The listing goes to /dev/null, so that the output check is left with complaints only.
        const ToolResult info = runTool("tiffinfo -D " + shellQuote(file) + " >/dev/null");
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.output, "");

        // libtiff's own tool encodes the first page into the same strip.
        const std::string copied = (tmp.path() / "tiffcp.tif").string();
        // The suffix ",0" selects the first page, and -r 3508 equals the page height, so tiffcp
        // also writes a single strip, as encodedStrip expects.
        const ToolResult cp = runTool("tiffcp -c g4 -r 3508 " + shellQuote(source.string() + ",0") +
                                      " " + shellQuote(copied));
        ASSERT_EQ(cp.status, 0) << cp.output;
        EXPECT_EQ(encodedStrip(fixtures::readFile(copied)), strip);
        // So does the handle's own encoder, which gives the strip alone.
        std::string pixels = page.pixels;
        EXPECT_EQ(TiffHandle::encodeGroup4(reinterpret_cast<unsigned char*>(pixels.data()),
                                           pixels.size(), page.width, page.height,
                                           page.photometric),
                  strip);

        // And the strip decodes back to the page.
        TiffHandle back = TiffHandle::openMemory(tiff);
        const Page again = decodeFirstPage(back.get());
        ASSERT_TRUE(again.ok) << back.lastError();
        EXPECT_EQ(again.photometric, page.photometric);
        // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte of pixels.
        EXPECT_TRUE(again.pixels == page.pixels);

        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(in.errorCount(), 0);
    }
}

TEST(TiffHandle, FieldsAndStripsOfThePage) {
    // Kept in a variable for as long as the handle reads from it.
    const std::string tiny = TinyTiff{}.bytes();
    TiffHandle h = TiffHandle::openMemory(tiny);
    ASSERT_TRUE(h) << h.lastError();
    ASSERT_TRUE(h.setDirectory(0));
    EXPECT_FALSE(h.isTiled());
    const TiffHandle::Fields f = h.fields();
    EXPECT_EQ(f.width, 8u);
    EXPECT_EQ(f.height, 2u);
    EXPECT_EQ(f.bitsPerSample, 1);
    EXPECT_EQ(f.samplesPerPixel, 1);
    EXPECT_EQ(f.photometric, TiffHandle::photometricMinIsWhite);
    EXPECT_EQ(f.rowsPerStrip, 2u);
    // Absent: the resolutions are empty, the unit takes libtiff's default.
    EXPECT_FALSE(f.xResolution.has_value());
    EXPECT_FALSE(f.yResolution.has_value());
    EXPECT_EQ(f.resolutionUnit, TiffHandle::resolutionUnitInch);
    // Eight pixels of one bit fill one byte, so the two rows need the 2-byte buffer below.
    EXPECT_EQ(h.scanlineSize(), 1u);
    ASSERT_EQ(h.numberOfStrips(), 1u);
    char rows[2] = {};
    ASSERT_TRUE(h.readEncodedStrip(0, rows, sizeof rows)) << h.lastError();
    EXPECT_EQ(std::string(rows, 2), std::string("\xF0\x0F", 2));
    EXPECT_FALSE(h.setDirectory(1)); // one page only

    // A handle that libtiff refused answers every question with nothing.
    TiffHandle none = TiffHandle::openMemory("not a TIFF");
    // The calls after this one must cope with a handle that holds no TIFF: they return false, zero
    // or empty fields.
    ASSERT_FALSE(none);
    EXPECT_FALSE(none.setDirectory(0));
    EXPECT_FALSE(none.isTiled());
    EXPECT_FALSE(none.fields().width.has_value());
    EXPECT_EQ(none.scanlineSize(), 0u);
    EXPECT_EQ(none.numberOfStrips(), 0u);
    EXPECT_FALSE(none.readEncodedStrip(0, rows, sizeof rows));
}

TEST(TiffHandle, BrokenInputPrintsNothingAndKeepsTheMessage) {
    const std::string g4 = fixtures::readFile(fixtures::render("tiffg4", 300, 2480, 3508, 2));
    ASSERT_GT(g4.size(), 1000u);
    std::string flipped = g4;
    // Inverts every seventh byte in a stretch of 500, 72 bytes in all, starting a quarter into the
    // file. The header stays intact, so the damage is met after opening.
    for (size_t i = g4.size() / 4; i < g4.size() / 4 + 500; i += 7)
        flipped[i] = char(~flipped[i]);

    TinyTiff unknownTag;
    unknownTag.unknownTag = true;
    TinyTiff stripPastEnd;
    // Far beyond the end of a file that is only 124 bytes long.
    stripPastEnd.stripOffset = 0x7FFFFFF0;
    TinyTiff hugeStrip;
    hugeStrip.stripBytes = 0xFFFFFFF0;
    TinyTiff loop;
    // Offset 8 is where this directory itself starts, so the chain leads back to it.
    loop.nextDirectory = 8;

    struct Row {
        const char* what;
        std::string bytes;
        // Tells whether opening must succeed. Damage to the pixel data may come to light only when
        // a strip is read.
        bool opens;
    };
    const std::vector<Row> rows = {
        {"not a TIFF", "hello, world", false},
        {"empty", "", false},
        {"header only", g4.substr(0, 8), false},
        {"cut after 100 bytes", g4.substr(0, 100), false},
        {"cut in the middle of the first strip", g4.substr(0, 4000), true},
        {"cut before the end", g4.substr(0, g4.size() - 10), true},
        {"corrupt Group 4 data", flipped, true},
        {"unknown tag", unknownTag.bytes(), true},
        {"strip past the end", stripPastEnd.bytes(), true},
        {"strip of 4 GiB", hugeStrip.bytes(), true},
        {"directory that loops", loop.bytes(), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir tmp;
        const std::string file = tmp.write("broken.tif", r.bytes);
        testing::internal::CaptureStderr();
        {
            // Memory and file handles go through the same checks. Both are closed at the end of
            // this scope, before the captured stderr is read, so output from closing counts too.
            TiffHandle mem = TiffHandle::openMemory(r.bytes);
            TiffHandle disk = TiffHandle::openFile(file, "r");
            for (TiffHandle* h : {&mem, &disk}) {
                if (!r.opens) {
                    EXPECT_FALSE(*h);
                    EXPECT_NE(h->lastError(), "");
                    continue;
                }
                ASSERT_TRUE(*h) << h->lastError();
                const Page p = decodeFirstPage(h->get());
                (void)h->readRawStrip(0);
                (void)TIFFNumberOfDirectories(h->get());
                // Decoding is not required to fail, since libtiff tolerates some damage; but a
                // failure or a counted error must leave a message.
                if (!p.ok || h->errorCount() > 0) {
                    EXPECT_NE(h->lastError(), "");
                }
            }
            const std::string what = r.what;
            if (what == "unknown tag") {
                // Warnings are kept apart from errors, and this one has to name the tag that
                // TinyTiff added.
                EXPECT_NE(mem.lastWarning().find("65000"), std::string::npos) << mem.lastWarning();
            }
            if (what == "strip past the end") {
                EXPECT_FALSE(mem.readRawStrip(0).has_value());
            }
            // The rows that must not open leave mem empty, so they are passed over here.
            if (mem) {
                // libtiff may repair a bogus count from the image size; never beyond the data.
                EXPECT_LE(mem.readRawStrip(0).value_or("").size(), r.bytes.size());
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    testing::internal::CaptureStderr();
    TempDir tmp;
    TiffHandle missing = TiffHandle::openFile((tmp.path() / "no-such.tif").string(), "r");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.lastError(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(TiffHandle, Group4OfAPageThatIsNotBilevelFailsSilently) {
    struct Row {
        const char* device;
        uint16_t bits, samples;
    };
    // The bits and samples match what each device renders, so the tags describe the page
    // truthfully and the refusal comes from Group 4, which encodes one bit per pixel.
    for (const Row& r : {Row{"tiffgray", 8, 1}, Row{"tiff24nc", 8, 3}}) {
        SCOPED_TRACE(r.device);
        const auto source = fixtures::render(r.device, 30, 248, 350);
        testing::internal::CaptureStderr();
        TiffHandle in = TiffHandle::openFile(source.string(), "r");
        ASSERT_TRUE(in) << in.lastError();
        const Page page = decodeFirstPage(in.get());
        ASSERT_TRUE(page.ok);
        TiffHandle out = TiffHandle::createInMemory();
        EXPECT_FALSE(writeGroup4(out.get(), page, r.bits, r.samples));
        EXPECT_GT(out.errorCount(), 0);
        EXPECT_NE(out.lastError(), "");
        // Closed while stderr is still captured, so that a message printed on closing would be
        // noticed. Its result is left open after the failed write.
        out.close();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(TiffHandle, TwoConversionsRunAtOnce) {
    const std::string sources[2] = {
        fixtures::readFile(fixtures::render("tiffg4", 300, 2480, 3508, 2)),
        fixtures::readFile(fixtures::render("tifflzw", 150, 1240, 1754)),
    };
    // A page that fails to decode gives an empty string, which the assertions on the expected
    // results catch before the threads start.
    auto convert = [](const std::string& bytes) {
        TiffHandle in = TiffHandle::openMemory(bytes);
        const Page page = decodeFirstPage(in.get());
        return page.ok ? encodedStrip(group4InMemory(page)) : std::string();
    };
    // Both results are first made one after the other, as the reference for the runs in parallel.
    const std::string expected[2] = {convert(sources[0]), convert(sources[1])};
    ASSERT_FALSE(expected[0].empty());
    ASSERT_FALSE(expected[1].empty());
    std::string got[2][3];
    std::thread threads[2];
    // t is captured by value because the loop changes it while the threads run. Each thread writes
    // only its own row of got, so no lock is needed.
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < 3; ++i)
                got[t][i] = convert(sources[t]);
        });
    // The threads must be finished before got is read, and a std::thread destroyed while joinable
    // would end the process.
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(got[t][i] == expected[t]) << t << " " << i;
}

TEST(TiffHandle, ClosingTwiceAndMovingAreSafe) {
    TiffHandle a = TiffHandle::createInMemory();
    // The open TIFF passes to b, and a is not used again.
    TiffHandle b = std::move(a);
    EXPECT_TRUE(b);
    EXPECT_TRUE(b.close());
    // A second close has nothing to finish and says so with false; the bytes from the first close
    // are still there to take.
    EXPECT_FALSE(b.close());
    EXPECT_EQ(b.takeMemory().substr(0, 4), std::string("II*\0", 4));
    // The bytes are handed over once, so a second call finds nothing.
    EXPECT_EQ(b.takeMemory(), "");
    TiffHandle c;
    EXPECT_FALSE(c);
    EXPECT_FALSE(c.readRawStrip(0).has_value());
}

TEST(TiffHandle, FuzzSeedCorpusReplaysSilently) {
    const char* source = std::getenv("QEL_SOURCE_DIR");
    // The corpus is found through this environment variable; building a path from a null pointer
    // would be undefined, so the test stops here without it.
    ASSERT_NE(source, nullptr);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(source) / "fuzz" / "corpus" / "tiff_handle")) {
        SCOPED_TRACE(entry.path().string());
        const std::string bytes = fixtures::readFile(entry.path());
        testing::internal::CaptureStderr();
        {
            TiffHandle in = TiffHandle::openMemory(bytes);
            // The seeds are expected to be valid files: each one must open, decode completely and
            // give its first strip.
            ASSERT_TRUE(in) << in.lastError();
            EXPECT_TRUE(decodeFirstPage(in.get()).ok) << in.lastError();
            EXPECT_TRUE(in.readRawStrip(0).has_value());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ++files;
    }
    // Without this count an empty corpus folder would pass unnoticed.
    EXPECT_GT(files, 0u);
}
