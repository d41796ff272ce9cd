// A long batch keeps memory flat: every page's objects are freed once written, so the
// process holds about one page whatever the number of pages.
#include "pdf/document/PdfEngine.h"

#include "WriterFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <unistd.h>

namespace {

// Resident set size in bytes, from the kernel's view of this process.
size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer keeps freed blocks in quarantine: resident memory says nothing there.
constexpr bool measureResident = false;
#else
constexpr bool measureResident = true;
#endif

// Seconds taken by `flushes` flushes of one small object each.
double secondsForFlushes(PdfEngine& e, int flushes) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < flushes; ++i) {
        e.addObject(std::make_unique<PdfNumber>(int32_t(i)));
        EXPECT_TRUE(e.flushObjects());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// A flush costs what it writes, not what the document has written before: long batches
// stay linear. The table grows by doubling, so half of it may lie beyond the last number.
TEST(PdfEngineMemory, FlushCostDoesNotGrowWithTheDocument) {
    const int flushes = 10000;
    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(u"/dev/null"));
    const double early = secondsForFlushes(e, flushes);
    // Just past a doubling of the table: 2^17 slots, the upper half unused.
    while (e.getNextNumber() < (1 << 16) + 1)
        e.addObject(std::make_unique<PdfNumber>(int32_t(0)));
    ASSERT_TRUE(e.flushObjects());
    const double late = secondsForFlushes(e, flushes);
    EXPECT_LT(late, 3 * early + 0.1) << "early " << early << " s, late " << late << " s";
    ASSERT_TRUE(e.endDocument());
    e.releaseObjects();
}

TEST(PdfEngineMemory, FiveThousandPagesStayFlat) {
    const int pages = 5000;
    const int warmUp = 200;
    const int side = 181; // a 32 KiB image per page: 160 MB over the batch
    PdfEngine e;
    e.newDocument();
    ASSERT_TRUE(e.beginDocument(u"/dev/null"));
    size_t before = 0;
    for (int p = 0; p < pages; ++p) {
        if (p == warmUp)
            before = residentBytes();
        addGrayPage(e, side, static_cast<unsigned char>(p));
        ASSERT_TRUE(e.flushObjects()) << p;
        int32_t last = e.getNextNumber() - 1;
        for (int32_t n = last - 3; n <= last; ++n)
            ASSERT_EQ(e.getObject(n), nullptr) << "page " << p << " object " << n;
    }
    size_t after = residentBytes();
    ASSERT_TRUE(e.endDocument());
    e.releaseObjects();
    if (measureResident) {
        // What remains per page is its entry in /Kids and its offsets: well below 8 MB
        // for the whole batch, against 150 MB if the images were kept.
        EXPECT_LT(after, before + (8u << 20)) << "before " << before << " after " << after;
    }
}
