#include "plugin/PageWorkers.h"

#include "pdf/image/PdfImage.h"
#include "platform/ImageProbe.h"

#include <algorithm>
#include <sched.h>
#include <system_error>
#include <utility>

PreparedPage::PreparedPage() = default;
PreparedPage::PreparedPage(PreparedPage&&) noexcept = default;
PreparedPage& PreparedPage::operator=(PreparedPage&&) noexcept = default;
PreparedPage::~PreparedPage() = default;

struct PageWorkers::Page {
    // Set by the caller before the page is handed over; the worker's alone until done.
    std::u16string path;
    std::string bytes;
    PreparedPage result;
    // Under the lock.
    bool done = false;
};

namespace {

void makeImage(std::string bytes, const std::u16string& path, PreparedPage& result) {
    try {
        result.image = std::make_unique<PdfImage>(std::move(bytes), path);
    } catch (...) {
        result.failure = std::current_exception();
    }
}

} // namespace

PageWorkers::PageWorkers(unsigned workers, size_t pagesInHand)
    : window(std::max<size_t>(pagesInHand, 1)), wanted(workers) {}

void PageWorkers::start() {
    startTried = true;
    for (unsigned i = 0; i < wanted; ++i) {
        try {
            threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer workers still serve; none leaves every page to the caller's thread.
            break;
        }
    }
}

PageWorkers::~PageWorkers() {
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        next.clear();
    }
    waiting.notify_all();
    for (std::thread& t : threads)
        t.join();
}

unsigned PageWorkers::defaultWorkers(size_t pageCount) {
    cpu_set_t set;
    unsigned cores = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
    if (cores == 0)
        cores = std::thread::hardware_concurrency();
    const unsigned workers = cores > 1 ? cores - 1 : 0;
    return static_cast<unsigned>(std::min<size_t>(workers, pageCount));
}

void PageWorkers::add(const std::u16string& path) {
    auto page = std::make_unique<Page>();
    page->path = path;
    try {
        page->bytes = PdfImage::readSource(path);
    } catch (...) {
        page->result.failure = std::current_exception();
        page->done = true;
    }
    Page* handed = page.get();
    const bool decoded = !handed->done && ImageProbe::isTiffSignature(handed->bytes);
    if (decoded && !startTried)
        start();
    // Only a TIFF page is decoded. Any other (a JPEG is embedded as it is) is checked in less
    // time than handing it over costs, so it is made here, in order, as the serial road makes
    // it; and no page is read ahead of it, so that a batch of such pages holds one at a time.
    if (!handed->done && (threads.empty() || !decoded)) {
        makeImage(std::move(handed->bytes), handed->path, handed->result);
        handed->done = true;
    }
    newestMadeHere = handed->done;
    const bool toWorkers = !handed->done;
    {
        const std::lock_guard<std::mutex> guard(lock);
        pages.push_back(std::move(page));
        if (toWorkers)
            next.push_back(handed);
    }
    if (toWorkers)
        waiting.notify_one();
}

PreparedPage PageWorkers::take() {
    std::unique_ptr<Page> page;
    {
        std::unique_lock<std::mutex> guard(lock);
        ready.wait(guard, [this] { return pages.empty() || pages.front()->done; });
        if (pages.empty())
            return {};
        page = std::move(pages.front());
        pages.pop_front();
    }
    return std::move(page->result);
}

void PageWorkers::work() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        waiting.wait(guard, [this] { return stopping || !next.empty(); });
        if (stopping)
            return;
        Page* page = next.front();
        next.pop_front();
        guard.unlock();
        makeImage(std::move(page->bytes), page->path, page->result);
        guard.lock();
        page->done = true;
        ready.notify_all();
    }
}
