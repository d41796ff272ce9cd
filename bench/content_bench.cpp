// Content streams of many path operations built by the content builder and written as a page
// of a document, with and without Flate, beside cairo's PDF surface drawing the same paths
// (the peer content_bench_cairo, run in its own process): the time per operation and the
// bytes of each file, best of several runs, and the target, faster than cairo per operation.
//
//   content_bench [operations [runs]]     (defaults: 100000 operations, 5 runs)
#include "content_paths.h"

#include "pdf/document/PageResources.h"
#include "pdf/document/PdfEngine.h"
#include "pdf/graphics/PdfCharSeq.h"
#include "pdf/objects/PdfArr.h"
#include "pdf/objects/PdfNames.h"
#include "pdf/objects/PdfStream.h"
#include "util/StringUtil.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// One run's figures. The time starts at 1e300, so the first real run replaces it in keepBest, and
// the bytes are replaced together with it: the size printed is that of the fastest run.
struct Result {
    double seconds = 1e300;
    uint64_t bytes = 0;
};

// The steady clock does not jump when the system time is set, so a difference of two readings is a
// true duration.
double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The paths on one page of a document, the page written, the document ended.
Result ours(const std::string& path, uint32_t operations, bool flate) {
    // Read before the engine exists, so its construction and the opening of the file are in the
    // time, as the surface's creation is in the peer's.
    const auto start = std::chrono::steady_clock::now();
    PdfEngine engine;
    engine.newDocument();
    if (!engine.beginDocument(utf8ToWide(path)))
        throw "content_bench ::: the file cannot be written";
    // The registry set here is the one read back below for the page's /Resources.
    engine.setCurrentPageResources(std::make_shared<PageResources>());
    PdfCharSeq seq(&engine);
    // The same seed as in the peer: path_operation advances it for every number drawn, so both
    // programs get the same coordinates and colours in the same order.
    uint32_t state = 1;
    double v[6];
    for (uint32_t i = 0; i < operations; ++i) {
        // A fill or stroke counts as one operation although it writes a colour and a painting
        // operator. Of 100000 operations, 30000 are lines, 20000 curves and 10000 each of the
        // other five kinds.
        switch (path_operation(i, &state, v)) {
        case PATH_MOVE:
            seq.moveTo(v[0], v[1]);
            break;
        case PATH_LINE:
            seq.lineTo(v[0], v[1]);
            break;
        case PATH_CURVE:
            seq.curveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case PATH_CLOSE:
            seq.closePath();
            break;
        case PATH_RECT:
            seq.rectangle(v[0], v[1], v[2], v[3]);
            break;
        case PATH_FILL:
            seq.setRGBColorFillF(v[0], v[1], v[2]);
            seq.fill();
            break;
        case PATH_STROKE:
            seq.setRGBColorStrokeF(v[0], v[1], v[2]);
            seq.stroke();
            break;
        }
    }
    auto stream = std::make_unique<PdfStream>(seq.getContent());
    if (flate)
        stream->zip();
    auto page = std::make_unique<PdfFrame>(PdfNames::Page);
    page->set(PdfNames::MediaBox, std::make_unique<PdfArr>(std::vector<int32_t>{
                                      0, 0, PATH_PAGE_WIDTH, PATH_PAGE_HEIGHT}));
    // The stream is moved into the engine and the page holds what addObject returns for it, so zip
    // has to come before this line.
    page->set(PdfNames::Contents, engine.addObject(std::move(stream)));
    page->set(PdfNames::Resources,
              engine.addObject(engine.getCurrentPageResources()->createResources()));
    engine.appendPage(std::move(page));
    // The document is ended only if the flush succeeded, but the objects are released either way,
    // before the failure is thrown.
    const bool written = engine.flushObjects() && engine.endDocument();
    engine.releaseObjects();
    if (!written)
        throw "content_bench ::: the document cannot be written";
    Result r;
    // Taken after the document has ended, so compression and writing count; the look at the file's
    // size does not.
    r.seconds = since(start);
    r.bytes = std::filesystem::file_size(path);
    return r;
}

// The peer's own time from its surface's creation to the finished file.
Result cairo(const std::string& peer, const std::string& path, uint32_t operations) {
    // The order the peer expects, file then count; the quotes keep the path one word for the shell
    // that popen starts.
    const std::string command = peer + " '" + path + "' " + std::to_string(operations);
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr)
        throw "content_bench ::: the cairo peer cannot be run";
    double seconds = 0;
    // The outcome is kept rather than acted on, so that pclose still runs and collects the process
    // when no number came. A non-zero exit status is a failure even if a number was read.
    const bool read = std::fscanf(out, "%lf", &seconds) == 1;
    if (pclose(out) != 0 || !read)
        throw "content_bench ::: the cairo peer failed";
    Result r;
    r.seconds = seconds;
    r.bytes = std::filesystem::file_size(path);
    return r;
}

// Only the time decides, and a tie keeps the earlier run.
void keepBest(Result& best, const Result& r) {
    if (r.seconds < best.seconds)
        best = r;
}

void printRow(const char* name, const Result& r, uint32_t operations) {
    // For 100000 operations in 0.05 s and 3000000 bytes: 500.0 ns, 50.00 ms and 30.00 bytes per
    // operation.
    std::printf("%-26s %9.1f ns %9.2f ms %11llu %8.2f\n", name, r.seconds * 1e9 / operations,
                r.seconds * 1e3, static_cast<unsigned long long>(r.bytes),
                static_cast<double>(r.bytes) / operations);
}

} // namespace

int main(int argc, char** argv) {
    const long operations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    const long runs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 5;
    // Text that is no number gives 0 from strtol and is refused here. The upper limit also keeps
    // the later cast to uint32_t exact.
    if (argc > 3 || operations <= 0 || operations > 100000000 || runs <= 0 || runs > 1000) {
        std::fprintf(stderr, "usage: content_bench [operations [runs]]\n");
        return 2;
    }
    const std::string peer = QEL_CAIRO_PEER;
    // mkdtemp writes the folder's real name over the six X, so this has to be a writable array,
    // not a pointer to a literal.
    char folder[] = "/tmp/qel_content_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("content_bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path dir(folder);
    const auto n = static_cast<uint32_t>(operations);
    Result plain, zipped, peerResult;
    try {
        // The three variants take turns within each run, so a slow spell of the machine does not
        // fall on one of them alone. Each variant writes over its own file from the run before.
        for (long run = 0; run < runs; ++run) {
            keepBest(plain, ours((dir / "plain.pdf").string(), n, false));
            keepBest(zipped, ours((dir / "flate.pdf").string(), n, true));
            keepBest(peerResult, cairo(peer, (dir / "cairo.pdf").string(), n));
        }
    } catch (const char* text) {
        std::fprintf(stderr, "%s\n", text);
        std::filesystem::remove_all(dir);
        return 1;
    }
    // The sizes are already in the results, so the files can go before the table is printed.
    std::filesystem::remove_all(dir);

    std::printf("content streams of %ld path operations on one page, best of %ld runs\n",
                operations, runs);
    std::printf("%-26s %12s %12s %11s %8s\n", "", "time / op", "total", "bytes", "bytes/op");
    printRow("qel_PDF, no Flate", plain, n);
    printRow("qel_PDF, Flate", zipped, n);
    printRow("cairo PDF surface (Flate)", peerResult, n);
    // Both variants have to be strictly faster. The ratios printed are of times: 0.50 means half
    // of cairo's. A missed target changes the text, not the exit status.
    const bool met = plain.seconds < peerResult.seconds && zipped.seconds < peerResult.seconds;
    std::printf("target: faster than cairo per operation (with and without Flate): %s "
                "(qel_PDF / cairo: %.2f without Flate, %.2f with)\n",
                met ? "met" : "NOT MET", plain.seconds / peerResult.seconds,
                zipped.seconds / peerResult.seconds);
    return 0;
}
