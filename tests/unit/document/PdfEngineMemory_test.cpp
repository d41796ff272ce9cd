// A long batch keeps memory flat: every page's objects are freed once written, so the
// process holds about one page whatever the number of pages.
#include "pdf/document/PdfEngine.h"

#include "WriterFixtures.h"

#include <gtest/gtest.h>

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

} // namespace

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
