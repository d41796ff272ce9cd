// Pages made on worker threads: taken back in the order they were handed over, each with its
// image or its failure, whatever the number of workers and the time each page takes; pages not
// taken are dropped and every worker is joined (threads counted in /proc/self/task); and a
// conversion writes the file that the serial road writes, byte for byte, also when pages fail,
// and leaves no worker behind when it is cancelled.
#include "plugin/PageWorkers.h"

#include "pdf/image/PdfImage.h"
#include "plugin/ImageConversion.h"
#include "plugin/OrvalisPdfEngine.h"
#include "util/StringUtil.h"

#include "RunTool.h"
#include "ScanFixtures.h"
#include "TempDir.h"
#include "ThreadCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The threads of the process. A sanitizer starts a thread of its own with the first thread
// of the program: baseThreads() starts one first, so that the count is steady.
size_t baseThreads() {
    std::thread([] {}).join();
    return settledThreadCount();
}

std::u16string wide(const std::filesystem::path& p) {
    return utf8ToWide(p.string());
}

std::filesystem::path tiffcp(const std::filesystem::path& from, const std::filesystem::path& to,
                             const std::string& options) {
    const ToolResult r = runTool("tiffcp " + options + " " + shellQuote(from.string()) + " " +
                                 shellQuote(to.string()));
    EXPECT_EQ(r.status, 0) << r.output;
    return to;
}

// A batch of every road and some failures: a large page first, so that the small ones behind
// it are made before it; Group 4 in one strip (passed through) and in strips, LZW, PackBits
// with the low bit first, a JPEG, a missing file, a file cut short and one of no known kind.
struct Batch {
    TempDir dir;
    std::vector<std::u16string> sources;

    Batch() {
        const std::filesystem::path large = fixtures::render("tiffg4", 200, 1654, 2339);
        const std::filesystem::path g4 = fixtures::render("tiffg4", 100, 827, 1169);
        const std::filesystem::path jpeg = fixtures::render("jpeg", 50, 413, 584);
        const std::filesystem::path& d = dir.path();
        const std::filesystem::path oneStrip = tiffcp(g4, d / "one.tif", "-c g4 -r 100000");
        const std::filesystem::path lzw = tiffcp(g4, d / "lzw.tif", "-c lzw -r 64");
        const std::filesystem::path packbits =
            tiffcp(g4, d / "packbits.tif", "-c packbits -f lsb2msb -r 7");
        const std::string whole = fixtures::readFile(oneStrip);
        const std::string cut = dir.write("cut.tif", whole.substr(0, whole.size() / 2));
        const std::string gif = dir.write("x.gif", std::string("GIF89a\1\0\1\0\0\0\0;", 13));
        for (const std::filesystem::path& p :
             {large, g4, oneStrip, lzw, packbits, jpeg, d / "missing.tif",
              std::filesystem::path(cut), oneStrip, std::filesystem::path(gif), lzw, large, g4})
            sources.push_back(wide(p));
    }
};

// What a page came to: its image's size, or the text it failed with.
std::string outcome(PreparedPage page) {
    try {
        if (page.failure)
            std::rethrow_exception(page.failure);
        if (page.image == nullptr)
            return "no image";
        return std::to_string(page.image->getWidth()) + "x" +
               std::to_string(page.image->getHeight()) + " " +
               std::to_string(page.image->getData().size());
    } catch (const char* text) {
        return text;
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The file with its creation dates and the random part of its identifiers blanked, lengths
// kept: what two conversions of the same pages must share.
std::string withoutDatesAndIds(std::string file) {
    auto blank = [&file](const std::string& start, char end) {
        for (size_t at = file.find(start); at != std::string::npos;
             at = file.find(start, at + start.size())) {
            const size_t stop = file.find(end, at + start.size());
            if (stop == std::string::npos)
                return;
            std::fill(file.begin() + static_cast<std::ptrdiff_t>(at + start.size()),
                      file.begin() + static_cast<std::ptrdiff_t>(stop), '#');
        }
    };
    blank("(D:", ')');
    blank("/ID", ']');
    return file;
}

} // namespace

TEST(PageWorkers, PagesComeBackInOrderWithTheirFailures) {
    const Batch batch;
    std::vector<std::string> expected;
    for (const std::u16string& source : batch.sources) {
        PreparedPage page;
        try {
            page.image = std::make_unique<PdfImage>(source);
        } catch (...) {
            page.failure = std::current_exception();
        }
        expected.push_back(outcome(std::move(page)));
    }
    EXPECT_EQ(expected[6], "PdfImage::PdfImage ::: Can't open image file");
    // A GIF is read (its XObject, made on the document's thread, is what fails).
    EXPECT_EQ(expected[9], "1x1 0");

    for (unsigned workers : {0u, 1u, 3u, 8u}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        const size_t before = baseThreads();
        std::vector<std::string> seen;
        {
            PageWorkers pages(workers, workers + 1);
            // Started by the first page handed to them (the batch's first is a TIFF).
            EXPECT_EQ(pages.workerCount(), 0u);
            EXPECT_EQ(threadCountAfterJoin(before), before);
            size_t handed = 0;
            for (size_t i = 0; i < batch.sources.size(); ++i) {
                while (handed < batch.sources.size() && pages.hasRoom())
                    pages.add(batch.sources[handed++]);
                EXPECT_EQ(pages.workerCount(), workers);
                EXPECT_EQ(threadCount(), before + workers);
                // Never more pages in hand than the window.
                EXPECT_LE(handed - i, size_t{workers} + 1);
                seen.push_back(outcome(pages.take()));
            }
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(threadCountAfterJoin(before), before);
    }
}

TEST(PageWorkers, PagesNotTakenAreDroppedAndEveryWorkerJoined) {
    const Batch batch;
    const size_t before = baseThreads();
    for (size_t taken : {size_t{0}, size_t{1}, size_t{3}}) {
        PageWorkers pages(4, 5);
        while (pages.hasRoom())
            pages.add(batch.sources[0]);
        for (size_t i = 0; i < taken; ++i)
            EXPECT_EQ(outcome(pages.take()),
                      "1654x2339 " + std::to_string(PdfImage(batch.sources[0]).getData().size()));
    }
    EXPECT_EQ(threadCountAfterJoin(before), before);
}

// Pages that need no decoding (JPEG, a kind the probe reads, an unreadable source) are made on
// the caller's thread as they are handed over, and none is read ahead of them: a batch of them
// starts no worker and holds one page at a time, as the serial road does. The first TIFF page
// starts the workers; reading ahead stops again behind the next JPEG.
TEST(PageWorkers, PagesWithoutDecodingStayOnTheCallersThread) {
    const Batch batch;
    const std::u16string& jpeg = batch.sources[5];
    const std::u16string& missing = batch.sources[6];
    const std::u16string& gif = batch.sources[9];
    const std::u16string& g4 = batch.sources[1];
    const size_t before = baseThreads();
    {
        PageWorkers pages(4, 5);
        for (const std::u16string* source : {&jpeg, &missing, &gif, &jpeg}) {
            ASSERT_TRUE(pages.hasRoom());
            pages.add(*source);
            EXPECT_FALSE(pages.hasRoom());
            EXPECT_EQ(pages.workerCount(), 0u);
            EXPECT_EQ(threadCountAfterJoin(before), before);
            (void)pages.take();
        }
        pages.add(g4);
        EXPECT_EQ(pages.workerCount(), 4u);
        EXPECT_EQ(threadCount(), before + 4);
        EXPECT_TRUE(pages.hasRoom());
        pages.add(g4);
        pages.add(jpeg);
        EXPECT_FALSE(pages.hasRoom());
        const std::string g4Page = outcome(pages.take());
        EXPECT_EQ(outcome(pages.take()), g4Page);
        EXPECT_FALSE(pages.hasRoom());
        EXPECT_EQ(outcome(pages.take()),
                  "413x584 " + std::to_string(PdfImage(jpeg).getData().size()));
        EXPECT_TRUE(pages.hasRoom());
    }
    EXPECT_EQ(threadCountAfterJoin(before), before);

    // A conversion of such pages only: the serial file, written without a worker.
    const TempDir dir;
    auto convert = [&](int32_t workers) {
        ImageConversion c;
        c.destination = wide(dir.path() / ("j" + std::to_string(workers) + ".pdf"));
        c.sources = {jpeg, jpeg, gif, missing, jpeg};
        c.pageWorkers = workers;
        ConversionFailures failures;
        EXPECT_FALSE(convertImages(
            c,
            [&](int32_t) {
                EXPECT_EQ(threadCountAfterJoin(before), before);
                return true;
            },
            &failures));
        EXPECT_EQ(failures.pages.size(), 2u);
        return withoutDatesAndIds(fixtures::readFile(wideToUtf8(c.destination)));
    };
    const std::string serial = convert(0);
    EXPECT_TRUE(convert(8) == serial);
}

// The serial road (no worker) against one, a few and more workers than pages: the same bytes
// but for the dates and the identifiers' random part, and the same pages left out and why.
TEST(PageWorkers, ConversionWritesTheSerialFile) {
    const Batch batch;
    const TempDir dir;
    auto convert = [&](int32_t workers, ConversionFailures& failures) {
        ImageConversion c;
        c.destination = wide(dir.path() / ("w" + std::to_string(workers) + ".pdf"));
        c.sources = batch.sources;
        c.pageWorkers = workers;
        c.pageWidth = 595;
        c.pageHeight = 842;
        EXPECT_FALSE(convertImages(
            c, [](int32_t) { return true; }, &failures));
        EXPECT_FALSE(failures.document);
        return withoutDatesAndIds(fixtures::readFile(wideToUtf8(c.destination)));
    };
    ConversionFailures serialFailures;
    const std::string serial = convert(0, serialFailures);
    ASSERT_EQ(serialFailures.pages.size(), 3u);
    EXPECT_EQ(serialFailures.pages[0].first, 6u);
    const std::string path = (dir.path() / "w0.pdf").string();
    EXPECT_EQ(runTool("qpdf --check " + shellQuote(path)).status, 0);
    EXPECT_EQ(runTool("qpdf --show-npages " + shellQuote(path)).output,
              std::to_string(batch.sources.size() - 3) + "\n");
    for (int32_t workers : {1, 4, 20}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        ConversionFailures failures;
        const std::string file = convert(workers, failures);
        EXPECT_EQ(failures.pages, serialFailures.pages);
        EXPECT_EQ(file.size(), serial.size());
        EXPECT_TRUE(file == serial);
    }
}

// Cancelled at its third page, failed at its destination, or run to its end: the call returns
// with every worker joined.
TEST(PageWorkers, NoWorkerOutlivesTheConversion) {
    const Batch batch;
    const TempDir dir;
    const size_t before = baseThreads();
    ImageConversion c;
    c.sources = batch.sources;
    c.pageWorkers = 6;
    c.destination = wide(dir.path() / "cancelled.pdf");
    std::vector<int32_t> seen;
    EXPECT_FALSE(convertImages(c, [&](int32_t percent) {
        seen.push_back(percent);
        EXPECT_EQ(threadCount(), before + 6);
        return seen.size() < 3;
    }));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(threadCountAfterJoin(before), before);
    // The pages written so far, in a file without its end.
    EXPECT_NE(runTool("qpdf --check " + shellQuote((dir.path() / "cancelled.pdf").string())).status,
              0);

    c.destination = wide(dir.path() / "no" / "such" / "folder.pdf");
    EXPECT_FALSE(convertImages(c, [](int32_t) { return true; }));
    EXPECT_EQ(threadCountAfterJoin(before), before);
}

// A page added to a facade's document (as pdfengine's AddImage adds it) is made on the
// caller's thread: no thread is started for it.
TEST(PageWorkers, APageOfTheFacadeStaysOnTheCallersThread) {
    const Batch batch;
    const TempDir dir;
    const size_t before = baseThreads();
    OrvalisPdfEngine facade;
    ASSERT_EQ(facade.openDocument(wide(dir.path() / "facade.pdf")), 1);
    for (const std::u16string& source : batch.sources) {
        (void)facade.addImagePage(source, 0, 0);
        EXPECT_EQ(threadCountAfterJoin(before), before);
    }
    EXPECT_EQ(facade.getPagesWritten(), static_cast<int32_t>(batch.sources.size()) - 3);
    EXPECT_EQ(facade.closeDocument(), 1);
    EXPECT_EQ(threadCountAfterJoin(before), before);
}
