// The images of a conversion's pages made on worker threads while the caller's thread writes
// the document. The caller reads each source and hands its bytes over; a worker turns them
// into the page's image (a TIFF page decoded and encoded, or checked and passed through; any
// other page is made on the caller's thread as it is handed over); the caller takes the images
// back in the order it handed the sources over. At most `window` pages are in hand at once
// (read, being made, or made and not yet taken), so memory stays bounded by them whatever the
// batch's length. A worker touches only the page it took: its bytes and the image it makes;
// the document, the script state and the reports stay with the caller. Every worker is joined
// by the destructor, whatever state the pages are in: pages not taken are dropped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PdfImage;

// A page made ready: its image, or what reading its source or making its image threw (a
// message text, a standard exception), for the document to fail the page with.
struct PreparedPage {
    PreparedPage();
    PreparedPage(PreparedPage&&) noexcept;
    PreparedPage& operator=(PreparedPage&&) noexcept;
    ~PreparedPage();

    std::unique_ptr<PdfImage> image;
    std::exception_ptr failure;
};

class PageWorkers {
public:
    // The workers start with the first page that is handed to them, so a batch that needs no
    // decoding starts none. With 0 workers (or when not one thread can be started) every page
    // is made on the caller's thread as it is handed over: the serial road.
    PageWorkers(unsigned workers, size_t window);
    ~PageWorkers();
    PageWorkers(const PageWorkers&) = delete;
    PageWorkers& operator=(const PageWorkers&) = delete;

    // Whether another page may be handed over: none is read ahead of a page made on the
    // caller's thread.
    bool hasRoom() const { return pages.empty() || (!newestMadeHere && pages.size() < window); }
    // Reads the source on the caller's thread and hands its bytes to the workers.
    void add(const std::u16string& path);
    // The oldest page handed over and not yet taken, once it is made.
    PreparedPage take();

    // The workers started so far.
    size_t workerCount() const { return threads.size(); }
    // One less than the processors this process may run on, and no more than pages.
    static unsigned defaultWorkers(size_t pages);

private:
    struct Page;
    void start();
    void work();

    const size_t window;
    const unsigned wanted;
    bool startTried = false;
    // Owned by the caller's thread; a worker reaches a page only through next, under the
    // lock, and writes its result before marking it done.
    std::deque<std::unique_ptr<Page>> pages;
    // Whether the page handed over last was ready as it was handed over (made here, or its
    // source unreadable).
    bool newestMadeHere = false;
    std::mutex lock;
    std::condition_variable ready;   // a page was made
    std::condition_variable waiting; // a page was handed over, or the workers are to stop
    std::deque<Page*> next;          // handed over, not yet taken by a worker
    bool stopping = false;
    // Last: joined before anything they could reach goes.
    std::vector<std::thread> threads;
};
