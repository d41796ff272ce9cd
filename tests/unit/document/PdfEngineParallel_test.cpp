// Large encrypted streams encrypted on worker threads: the same file layout as the writer
// encrypting every stream itself, readers get the data back, a failed write is reported, and no
// worker outlives the document (threads counted in /proc/self/task).
#include "pdf/document/PdfEngine.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfStream.h"
#include "plugin/OrvalisPdfEngine.h"
#include "util/StringUtil.h"

#include "RunTool.h"
#include "TempDir.h"
#include "ThreadCount.h"
#include "WriterFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> randomStreams(const std::vector<size_t>& sizes, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    for (size_t size : sizes) {
        std::string raw(size, '\0');
        for (char& c : raw)
            c = static_cast<char>(rng());
        out.push_back(std::move(raw));
    }
    return out;
}

void encrypt(PdfEngine& e, int32_t flags) {
    const std::vector<unsigned char> user{'u', 's', 'e', 'r'}, owner{'o', 'w', 'n', 'e', 'r'};
    e.setEncryption(flags, flags == 5 ? std::vector<unsigned char>{} : user,
                    flags == 5 ? std::vector<unsigned char>{} : owner, std::string("user"),
                    std::string("owner"));
}

struct Written {
    std::vector<int32_t> numbers; // of the streams, in order
    std::vector<bool> flushes;    // each flush's result
    bool ended = false;
};

// Each stream is stored and flushed with a small one beside it, as a page's image and its
// content stream are; the catalog keeps them referenced.
Written writeStreams(const std::string& path, int32_t flags, int32_t workers,
                     const std::vector<std::string>& raws) {
    Written w;
    PdfEngine e;
    e.setEncryptionWorkers(workers);
    e.newDocument();
    e.beginDocument(utf8ToWide(path));
    encrypt(e, flags);
    auto keep = std::make_unique<PdfArr>();
    for (const std::string& raw : raws) {
        std::unique_ptr<PdfEngineRef> ref = e.addObject(std::make_unique<PdfStream>(raw));
        w.numbers.push_back(ref->getObjectNumber());
        keep->add(std::move(ref));
        keep->add(e.addObject(std::make_unique<PdfStream>("q 1 0 0 1 0 0 cm Q")));
        w.flushes.push_back(e.flushObjects());
    }
    e.getCatalog()->set(PdfIdentifier("Streams", true), std::move(keep));
    w.ended = e.endDocument();
    e.releaseObjects();
    return w;
}

} // namespace

// Streams below, at and above the size that goes to the workers, and a run of large ones that
// fills the bound of jobs in hand: every object lands where the serial writer puts it (the same
// offsets in the cross-reference table), and both passwords give the data back.
TEST(PdfEngineParallel, WorkersWriteTheSerialLayoutForEveryMethod) {
    std::vector<size_t> sizes = {1,
                                 15,
                                 16,
                                 PdfEngine::parallelStreamMinimum - 1,
                                 PdfEngine::parallelStreamMinimum,
                                 PdfEngine::parallelStreamMinimum + 1,
                                 300001,
                                 (1u << 20) + 3};
    for (int i = 0; i < 8; ++i)
        sizes.push_back(200000 + 17 * static_cast<size_t>(i));
    sizes.push_back(100);
    const std::vector<std::string> raws = randomStreams(sizes, 7);
    for (int32_t flags : {3, 4, 5, 5 | 8}) {
        TempDir dir;
        const std::string serialPath = (dir.path() / "serial.pdf").string();
        const Written serial = writeStreams(serialPath, flags, 0, raws);
        ASSERT_TRUE(serial.ended);
        const std::string serialFile = readFile(serialPath);
        const Layout serialLayout = readLayout(serialFile);
        for (int32_t workers : {1, 3}) {
            SCOPED_TRACE("flags " + std::to_string(flags) + ", workers " + std::to_string(workers));
            const std::string path = (dir.path() / ("w" + std::to_string(workers))).string();
            const Written w = writeStreams(path, flags, workers, raws);
            EXPECT_EQ(w.flushes, std::vector<bool>(raws.size(), true));
            EXPECT_TRUE(w.ended);
            const std::string file = readFile(path);
            expectLayout(file);
            // Every object where the serial writer puts it (only the random password entries
            // of /Encrypt, written last, may differ in length once escaped).
            EXPECT_EQ(readLayout(file).offsets, serialLayout.offsets);
            for (const char* password : {"user", "owner"}) {
                ToolResult check = runTool(std::string("qpdf --check --password=") + password +
                                           " " + shellQuote(path));
                EXPECT_EQ(check.status, 0) << check.output;
                EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
            }
            for (size_t i = 0; i < raws.size(); ++i) {
                ToolResult r =
                    runTool("qpdf --password=owner --show-object=" + std::to_string(w.numbers[i]) +
                            " --raw-stream-data " + shellQuote(path));
                EXPECT_TRUE(r.output == raws[i]) << "stream of " << raws[i].size()
                                                 << " bytes: " << r.output.size() << " bytes back";
            }
        }
    }
}

// The workers start with the first large encrypted stream and are gone when the document ends,
// is dropped unfinished, or is discarded; a document in the clear never starts one.
TEST(PdfEngineParallel, NoWorkerOutlivesTheDocument) {
    const size_t base = settledThreadCount();
    const std::vector<std::string> raws = randomStreams({400000, 300000, 500000}, 3);
    TempDir dir;
    const std::string path = (dir.path() / "doc.pdf").string();

    {
        PdfEngine e;
        e.setEncryptionWorkers(3);
        e.newDocument();
        ASSERT_TRUE(e.beginDocument(utf8ToWide(path)));
        for (const std::string& raw : raws)
            e.addObject(std::make_unique<PdfStream>(raw));
        ASSERT_TRUE(e.flushObjects());
        EXPECT_EQ(threadCountAfterJoin(base), base) << "no encryption, no workers";
        encrypt(e, 5);
        EXPECT_EQ(threadCountAfterJoin(base), base);
        for (const std::string& raw : raws)
            e.addObject(std::make_unique<PdfStream>(raw));
        ASSERT_TRUE(e.flushObjects());
        EXPECT_EQ(threadCount(), base + 3);
        ASSERT_TRUE(e.endDocument());
        EXPECT_EQ(threadCountAfterJoin(base), base);
        e.releaseObjects();
    }

    // Dropped in the middle, as a cancelled conversion drops it: what the flushes reported
    // written is in the file, and the workers are gone.
    {
        auto e = std::make_unique<PdfEngine>();
        e->setEncryptionWorkers(2);
        e->newDocument();
        ASSERT_TRUE(e->beginDocument(utf8ToWide(path)));
        encrypt(*e, 4);
        for (const std::string& raw : raws) {
            e->addObject(std::make_unique<PdfStream>(raw));
            ASSERT_TRUE(e->flushObjects());
        }
        EXPECT_EQ(threadCount(), base + 2);
        e.reset();
        EXPECT_EQ(threadCountAfterJoin(base), base);
        const std::string file = readFile(path);
        const std::string last = "\n" + std::to_string(3 + raws.size()) + " 0 obj\n";
        const size_t at = file.find(last);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(file.compare(file.size() - 8, 8, "\nendobj\n"), 0);
        const size_t length = (raws.back().size() & ~size_t{15}) + 32;
        const std::string dict = "<</Length " + std::to_string(length) + ">>stream\n";
        EXPECT_EQ(file.compare(at + last.size(), dict.size(), dict), 0);
        EXPECT_EQ(file.size() - at,
                  last.size() + dict.size() + length + std::string("\nendstream\nendobj\n").size());
    }

    // Discarded by the facade, as a failed conversion is: no worker, and no file of its own;
    // the file that stood at the destination stays as it was.
    {
        const std::string before = readFile(path);
        OrvalisPdfEngine facade;
        ASSERT_EQ(facade.openDocument(utf8ToWide(path)), 1);
        facade.getEngine()->setEncryptionWorkers(3);
        ASSERT_EQ(facade.setEncryption("AESV3 (AES256 SHA256)", "user", "owner"), 0);
        for (const std::string& raw : raws)
            facade.getEngine()->addObject(std::make_unique<PdfStream>(raw));
        ASSERT_TRUE(facade.getEngine()->flushObjects());
        EXPECT_EQ(threadCount(), base + 3);
        EXPECT_EQ(facade.discardDocument(), 1);
        EXPECT_EQ(threadCountAfterJoin(base), base);
        EXPECT_EQ(readFile(path), before);
        const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()),
                                           std::filesystem::directory_iterator());
        EXPECT_EQ(entries, 1);
    }
}

// The file stops growing in the middle of the batch: the flush that writes the piece that does
// not fit, or the end of the document at the latest, reports the failure, with workers as
// without them, and the file is removed; so does a destination that takes no byte at all.
TEST(PdfEngineParallel, AFailedWriteIsReported) {
    const std::vector<std::string> raws =
        randomStreams({300000, 400000, 500000, 300000, 200000, 600000, 100, 300000}, 5);
    TempDir dir;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = 1000000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (int32_t workers : {0, 3}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        const std::string path = (dir.path() / ("full" + std::to_string(workers))).string();
        const Written w = writeStreams(path, 5, workers, raws);
        EXPECT_FALSE(w.ended);
        // Everything up to the bytes of the third stream fits.
        EXPECT_TRUE(w.flushes[0]);
        EXPECT_TRUE(w.flushes[1]);
        EXPECT_FALSE(w.flushes.back());
        // No file cut short is left, under its name or another.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    sigaction(SIGXFSZ, &old, nullptr);

    const size_t base = settledThreadCount();
    const Written full = writeStreams("/dev/full", 5, 3, raws);
    EXPECT_EQ(full.flushes, std::vector<bool>(raws.size(), false));
    EXPECT_FALSE(full.ended);
    EXPECT_EQ(threadCountAfterJoin(base), base);
}
