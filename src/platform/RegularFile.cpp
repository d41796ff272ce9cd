#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool RegularFile::readAll(const std::string& utf8Path, std::string& out, Stage& stage, int& error) {
    stage = None;
    error = 0;
    // A NUL inside the path would silently name another file.
    if (utf8Path.find('\0') != std::string::npos) {
        stage = Open;
        error = EINVAL;
        return false;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    Fd f{::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (f.fd < 0) {
        stage = Open;
        error = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        stage = Open;
        error = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        stage = Open;
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string data;
    data.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::read(f.fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            stage = Read;
            error = errno;
            return false;
        }
        if (n == 0) {
            // The file shrank while being read.
            stage = Read;
            error = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // A file that grew since fstat: take the rest too, so nothing is lost.
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            stage = Read;
            error = errno;
            return false;
        }
        if (n == 0)
            break;
        data.append(chunk, static_cast<size_t>(n));
    }
    out.swap(data);
    return true;
}
