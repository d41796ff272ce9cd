#include "pdf/document/OutputQueue.h"

#include "platform/SecureWipe.h"
#include "security/PieceCipher.h"

#include <algorithm>
#include <cstring>

// The old bytes are wiped before the pointer is replaced, because unique_ptr would free them as
// they are.
OutputQueue::Buffer& OutputQueue::Buffer::operator=(Buffer&& other) {
    if (this != &other) {
        if (bytes != nullptr)
            secureWipe(bytes.get(), size);
        bytes = std::move(other.bytes);
        size = other.size;
        other.size = 0;
    }
    return *this;
}

OutputQueue::Buffer::~Buffer() {
    if (bytes != nullptr)
        secureWipe(bytes.get(), size);
}

struct OutputQueue::Job {
    // Encrypted in place by the worker; serves a later job once written.
    Buffer buffer;
    // Bytes of the stream; the buffer itself may be larger.
    size_t count = 0;
    std::unique_ptr<PieceCipher> cipher;
    // Written by the worker; read by the writer once done is seen under the lock.
    unsigned char tail[16] = {};
    bool ok = false;
    bool done = false;
};

OutputQueue::OutputQueue(unsigned workers, size_t jobs, size_t bytes)
    : wanted(workers), maxJobs(jobs < 1 ? 1 : jobs), maxBytes(bytes) {}

OutputQueue::~OutputQueue() {
    stop();
}

bool OutputQueue::start() {
    if (!threads.empty())
        return true;
    try {
        threads.reserve(wanted);
        for (unsigned i = 0; i < wanted; ++i)
            threads.emplace_back([this] { work(); });
    } catch (...) {
        // Fewer workers than wanted still serve; none leaves the writer to encrypt alone.
    }
    return !threads.empty();
}

void OutputQueue::work() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !todo.empty(); });
        if (stopping)
            return;
        Job* job = todo.front();
        todo.pop_front();
        // Encryption runs without the lock, so other workers and the writer can go on meanwhile.
        lock.unlock();
        const bool ok = job->cipher->runInPlace(job->buffer.bytes.get(), job->count, job->tail);
        lock.lock();
        job->ok = ok;
        // From here the writer may write and destroy the job once the lock is free, so the worker
        // must not touch it again.
        job->done = true;
        finished.notify_all();
    }
}

void OutputQueue::addText(const char* data, size_t count) {
    if (count == 0)
        return;
    // Text joins the last piece if that is text too; after a stream it needs a piece of its own to
    // keep the file order.
    if (pieces.empty() || pieces.back().job != nullptr)
        pieces.emplace_back();
    pieces.back().text.append(data, count);
    bytesWaiting += count;
}

// Takes the smallest spare buffer that is large enough, and allocates only when none fits.
OutputQueue::Buffer OutputQueue::takeBuffer(size_t count) {
    auto fits = spare.end();
    for (auto it = spare.begin(); it != spare.end(); ++it)
        if (it->size >= count && (fits == spare.end() || it->size < fits->size))
            fits = it;
    if (fits != spare.end()) {
        Buffer b = std::move(*fits);
        spare.erase(fits);
        return b;
    }
    // Rounded up, so that the pages of a batch soon share a few sizes.
    constexpr size_t grain = 256 * 1024;
    Buffer b;
    // 300000 bytes give 1 * 262144 + 262144 = 524288. An exact multiple also gets one grain more,
    // so the size is never 0.
    b.size = count / grain * grain + grain;
    b.bytes.reset(new unsigned char[b.size]);
    return b;
}

void OutputQueue::keepBuffer(Buffer buffer) {
    size_t kept = buffer.size;
    for (const Buffer& b : spare)
        kept += b.size;
    // The smallest gives way to a larger one: sizes follow the pages of the batch.
    if (spare.size() >= maxJobs || kept > spareBytes) {
        auto smallest =
            std::min_element(spare.begin(), spare.end(),
                             [](const Buffer& a, const Buffer& b) { return a.size < b.size; });
        // One buffer at most is given up, and only if it is smaller than the new one and its going
        // brings the total within spareBytes. Otherwise the new buffer is dropped, and its
        // destructor wipes it.
        if (smallest == spare.end() || smallest->size >= buffer.size ||
            kept - smallest->size > spareBytes)
            return;
        spare.erase(smallest);
    }
    spare.push_back(std::move(buffer));
}

void OutputQueue::addJob(const unsigned char* data, size_t count,
                         std::unique_ptr<PieceCipher> cipher, std::ostream& out) {
    // The loop ends when nothing is left to write, so a stream larger than maxBytes is still
    // accepted, alone in the queue.
    while (!pieces.empty() && (jobsInHand >= maxJobs || bytesWaiting + count > maxBytes))
        writeHead(out, true);
    auto job = std::make_unique<Job>();
    job->buffer = takeBuffer(count);
    std::memcpy(job->buffer.bytes.get(), data, count);
    job->count = count;
    job->cipher = std::move(cipher);
    pieces.emplace_back();
    // The pointer stays valid because the piece owns the job until writeHead has seen it done.
    Job* raw = job.get();
    pieces.back().job = std::move(job);
    ++jobsInHand;
    bytesWaiting += count;
    try {
        std::lock_guard lock(mutex);
        todo.push_back(raw);
    } catch (...) {
        // Without this the writer would later wait for a job that no worker was given.
        pieces.pop_back();
        --jobsInHand;
        bytesWaiting -= count;
        throw;
    }
    wake.notify_one();
}

// The queue must not be empty. The lock is held only to look at done; after that the job belongs
// to the writer alone.
bool OutputQueue::writeHead(std::ostream& out, bool wait) {
    Piece& head = pieces.front();
    if (head.job != nullptr) {
        Job& job = *head.job;
        {
            std::unique_lock lock(mutex);
            if (!job.done) {
                if (!wait)
                    return false;
                finished.wait(lock, [&job] { return job.done; });
            }
        }
        if (job.ok) {
            const PieceCipher& cipher = *job.cipher;
            auto put = [&out](const unsigned char* bytes, size_t n) {
                out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
            };
            put(cipher.vectorBytes(), cipher.vectorSize());
            put(job.buffer.bytes.get(), cipher.inPlaceSize(job.count));
            put(job.tail, cipher.tailSize(job.count));
        } else {
            // Nothing of the failed stream is written, and the bad state makes later writes to out
            // fail too.
            out.setstate(std::ios::badbit);
        }
        --jobsInHand;
        bytesWaiting -= job.count;
        if (job.ok)
            keepBuffer(std::move(job.buffer));
    } else {
        out.write(head.text.data(), static_cast<std::streamsize>(head.text.size()));
        bytesWaiting -= head.text.size();
    }
    pieces.pop_front();
    return true;
}

void OutputQueue::writeReady(std::ostream& out, bool all) {
    // The bound is tested afresh for each piece, so waiting stops as soon as enough bytes have
    // been written.
    while (!pieces.empty() && writeHead(out, all || bytesWaiting > maxBytes)) {
    }
}

void OutputQueue::stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // The workers hold plain pointers to jobs, so they must be joined before pieces is cleared.
    for (std::thread& t : threads)
        t.join();
    threads.clear();
    todo.clear();
    pieces.clear();
    spare.clear();
    jobsInHand = 0;
    bytesWaiting = 0;
    // Reset last, so that start can be called again.
    stopping = false;
}
