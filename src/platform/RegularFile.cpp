/*
 * Reads regular files whole, by their head or at chosen offsets, with openRegular checking each
 * file before it is read. A whole-file read fills a buffer of the size found at opening, then goes
 * on from the same file position for bytes added since, and changes the caller's output only once
 * both steps succeed. RegularFileReader keeps its descriptor and reads by absolute offset, so its
 * calls share no file position. readAt and sameFile report failure by their result alone.
 */
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens a regular file for reading; -1 with stage and error set otherwise.
int openRegular(const std::string& utf8Path, struct stat& st, RegularFile::Stage& stage,
                int& error) {
    stage = RegularFile::None;
    error = 0;
    // A NUL inside the path would silently name another file.
    if (utf8Path.find('\0') != std::string::npos) {
        stage = RegularFile::Open;
        error = EINVAL;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        stage = RegularFile::Open;
        error = errno;
        return -1;
    }
    // The open descriptor is examined, not the path, so the file tested is the file read even if
    // the path is renamed meanwhile.
    if (::fstat(fd, &st) != 0) {
        stage = RegularFile::Open;
        // errno is saved before close, which may overwrite it.
        error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        stage = RegularFile::Open;
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads exactly count bytes into out; a file that ends first has shrunk since it was opened.
bool readExactly(int fd, char* out, size_t count, RegularFile::Stage& stage, int& error) {
    size_t done = 0;
    while (done < count) {
        // read may return less than asked: with count 100000 and a first result of 65536, the next
        // call asks for the 34464 bytes that remain.
        ssize_t n = ::read(fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            stage = RegularFile::Read;
            error = errno;
            return false;
        }
        if (n == 0) {
            stage = RegularFile::Read;
            // End of file sets no errno, so EIO stands for the short read.
            error = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Appends what the file holds past the size it had when it was opened, so that a file that
// grew meanwhile loses nothing.
bool readRest(int fd, std::string& out, RegularFile::Stage& stage, int& error) {
    // Continues at the descriptor's file position, so it must run after readExactly; if the file
    // has not grown, the first read returns 0 and out stays as it was.
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            stage = RegularFile::Read;
            error = errno;
            return false;
        }
        if (n == 0)
            return true;
        out.append(chunk, static_cast<size_t>(n));
    }
}

} // namespace

bool RegularFile::readAll(const std::string& utf8Path, std::string& out, Stage& stage, int& error) {
    struct stat st {};
    Fd f{openRegular(utf8Path, st, stage, error)};
    if (f.fd < 0)
        return false;
    std::string data;
    data.resize(static_cast<size_t>(st.st_size));
    if (!readExactly(f.fd, data.data(), data.size(), stage, error) ||
        !readRest(f.fd, data, stage, error))
        return false;
    out.swap(data);
    return true;
}

bool RegularFile::readAll(const std::string& utf8Path, ByteBlock& out, Stage& stage, int& error) {
    struct stat st {};
    Fd f{openRegular(utf8Path, st, stage, error)};
    if (f.fd < 0)
        return false;
    ByteBlock data(static_cast<size_t>(st.st_size));
    std::string more;
    if (!readExactly(f.fd, reinterpret_cast<char*>(data.data()), data.size(), stage, error) ||
        !readRest(f.fd, more, stage, error))
        return false;
    // The block is built anew at the joined size: 1000 bytes at opening and 24 more give 1024,
    // with the later bytes copied in from index 1000.
    if (!more.empty()) {
        ByteBlock whole(data.size() + more.size());
        std::copy_n(data.data(), data.size(), whole.data());
        std::copy(more.begin(), more.end(), whole.data() + data.size());
        data = std::move(whole);
    }
    out = std::move(data);
    return true;
}

bool RegularFile::readHead(const std::string& utf8Path, size_t maxBytes, std::string& out,
                           Stage& stage, int& error) {
    struct stat st {};
    Fd f{openRegular(utf8Path, st, stage, error)};
    if (f.fd < 0)
        return false;
    std::string data(maxBytes, '\0');
    size_t done = 0;
    while (done < maxBytes) {
        ssize_t n = ::read(f.fd, data.data() + done, maxBytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            stage = Read;
            error = errno;
            return false;
        }
        // A shorter file is no error here: with maxBytes 8 and a 3-byte file, done ends at 3 and
        // the resize drops the five filler bytes.
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    out.swap(data);
    return true;
}

bool RegularFile::sameFile(const std::string& utf8PathA, const std::string& utf8PathB) {
    struct stat a {
    }, b{};
    if (utf8PathA.find('\0') != std::string::npos || utf8PathB.find('\0') != std::string::npos)
        return false;
    // stat follows symbolic links, so a link compares as the file it names; a missing file gives
    // false even for two equal paths.
    if (::stat(utf8PathA.c_str(), &a) != 0 || ::stat(utf8PathB.c_str(), &b) != 0)
        return false;
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::unique_ptr<RegularFileReader> RegularFileReader::open(const std::string& utf8Path,
                                                           RegularFile::Stage& stage, int& error) {
    struct stat st {};
    const int fd = openRegular(utf8Path, st, stage, error);
    if (fd < 0)
        return nullptr;
    // The reader takes over the descriptor and closes it in its destructor; an Fd here would close
    // it on return.
    return std::unique_ptr<RegularFileReader>(
        new RegularFileReader(fd, static_cast<uint64_t>(st.st_size)));
}

RegularFileReader::~RegularFileReader() {
    ::close(fd);
}

bool RegularFileReader::readAt(uint64_t offset, char* out, size_t count) const {
    while (count > 0) {
        // pread takes a signed offset, so a value past its maximum is refused before the cast.
        if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
            return false;
        const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false; // the file ended first
        out += n;
        offset += static_cast<uint64_t>(n);
        count -= static_cast<size_t>(n);
    }
    return true;
}
