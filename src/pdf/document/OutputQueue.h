// The streamed writer's output while large encrypted streams are encrypted on worker threads:
// the pieces of the file still to be written, in file order (text, and streams whose
// ciphertext a worker makes), written by the writer's thread alone. A job holds a copy of the
// stream's bytes, which its worker encrypts in place with a PieceCipher; a worker never touches
// the file, the document, the random generator or the host.
//
// Memory stays flat: at most maxJobs streams are in hand, the bytes waiting (streams and text)
// add up to at most maxBytes, and the buffers of written jobs serve the next ones. The workers
// start at the first job and are joined by stop() and by the destructor.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

class PieceCipher;

class OutputQueue {
public:
    OutputQueue(unsigned workers, size_t maxJobs, size_t maxBytes);
    ~OutputQueue();
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    // Nothing waits: the writer may write straight to the file.
    bool empty() const { return pieces.empty(); }
    // Starts the workers once; false when not one could be started.
    bool start();
    // Text that follows everything queued so far.
    void addText(const char* data, size_t count);
    // A stream of count bytes at data, copied, to be encrypted by the cipher and written after
    // everything queued so far. First writes finished pieces to out, waiting for them, while
    // the bounds are full. Throws the standard allocation failure when no copy can be made.
    void addJob(const unsigned char* data, size_t count, std::unique_ptr<PieceCipher> cipher,
                std::ostream& out);
    // Writes the finished pieces at the head of the queue to out, then waits for more while
    // the bytes waiting exceed the bound; all: waits for and writes every piece. A stream that
    // could not be encrypted makes out bad, so that the write reports the failure.
    void writeReady(std::ostream& out, bool all);
    // Lets the running jobs finish, joins the workers and drops every piece not written.
    void stop();
    size_t workerCount() const { return threads.size(); }

private:
    // A job's copy of the stream's bytes; wiped when it goes, since it may still hold them in
    // the clear.
    struct Buffer {
        std::unique_ptr<unsigned char[]> bytes;
        size_t size = 0;
        Buffer() = default;
        Buffer(Buffer&&) = default;
        Buffer& operator=(Buffer&&);
        ~Buffer();
    };
    struct Job;
    struct Piece {
        std::string text;
        std::unique_ptr<Job> job;
    };

    // Buffers of written jobs kept for the next ones, in all.
    static constexpr size_t spareBytes = 8 * 1024 * 1024;

    void work();
    // Writes and pops the head piece; false (nothing done) when its job is not finished and
    // wait is false.
    bool writeHead(std::ostream& out, bool wait);
    Buffer takeBuffer(size_t count);
    void keepBuffer(Buffer buffer);

    const unsigned wanted;
    const size_t maxJobs;
    const size_t maxBytes;

    // The writer's thread alone uses these; workers reach jobs only through todo.
    std::deque<Piece> pieces;
    size_t jobsInHand = 0;
    size_t bytesWaiting = 0;
    std::vector<Buffer> spare;

    std::mutex mutex;
    std::condition_variable wake;     // a job to do, or stop
    std::condition_variable finished; // a job done
    std::deque<Job*> todo;
    bool stopping = false;
    std::vector<std::thread> threads;
};
