#include "platform/ReplacementFile.h"

#include "platform/SystemRandom.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As many links as the kernel follows in one path.
constexpr int maxLinks = 40;
constexpr size_t maxNameBytes = NAME_MAX;
constexpr int maxNameTries = 64;

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The destination with every symbolic link of its last part followed: the entry that opening
// the path for writing would write or create. exists says whether that entry is there (st
// holds it then). False for a path that names no entry of a folder.
bool resolve(const std::string& utf8, std::string& path, struct stat& st, bool& exists) {
    if (utf8.empty() || utf8.find('\0') != std::string::npos)
        return false;
    path = utf8;
    for (int hop = 0;; ++hop) {
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            exists = false;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (hop == maxLinks)
            return false;
        std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size())
            return false;
        const std::string next(link.data(), static_cast<size_t>(n));
        path = next[0] == '/' ? next : folderOf(path) + "/" + next;
    }
    const std::string name = nameOf(path);
    return !name.empty() && name != "." && name != "..";
}

// Six characters for a temporary name. Uniqueness comes from O_EXCL; the randomness only
// keeps the tries few.
std::string randomSuffix() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    unsigned char bytes[6];
    if (!systemRandomBytes(bytes, sizeof bytes)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long v = static_cast<unsigned long>(now.tv_nsec) ^
                          (static_cast<unsigned long>(getpid()) << 20) ^ counter++;
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(v);
            v = v * 2862933555777941757UL + 3037000493UL;
        }
    }
    std::string s;
    for (unsigned char b : bytes)
        s += alphabet[b % (sizeof alphabet - 1)];
    return s;
}

// The name cut to fit NAME_MAX with what the temporary name adds, at a character boundary.
std::string shortened(const std::string& name, size_t room) {
    if (name.size() <= room)
        return name;
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// Writes the file's bytes over the target's, in place.
bool copyOver(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    bool ok = out >= 0;
    char chunk[65536];
    while (ok) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, chunk + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    ::close(in);
    return ok;
}

// The replaced file's owner, group and permission bits, as far as the process may give them;
// what it may not give stays as a new file has it (the process's, readable by whom it would be).
void takeOwnerAndMode(int fd, const struct stat& existing) {
    struct stat made {};
    if (::fstat(fd, &made) == 0 &&
        (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0 && made.st_gid != existing.st_gid) {
        const int groupGiven = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
        static_cast<void>(groupGiven);
    }
    static_cast<void>(::fchmod(fd, existing.st_mode & 0777));
}

} // namespace

// A buffer that writes to a file descriptor, retrying interrupted and partial writes. After a
// failed write it takes nothing more.
class ReplacementFile::Buffer : public std::streambuf {
public:
    explicit Buffer(size_t size) : space(size > 0 ? size : 1) {}

    void attach(int descriptor) {
        fd = descriptor;
        failed = false;
        written = 0;
        setp(space.data(), space.data() + space.size());
    }

    // Writes what is buffered and lets go of the descriptor; false when a write failed.
    bool detach(int& descriptor) {
        const bool ok = drain();
        descriptor = fd;
        fd = -1;
        setp(nullptr, nullptr);
        return ok;
    }

protected:
    int_type overflow(int_type ch) override {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n <= 0)
            return 0;
        const auto count = static_cast<size_t>(n);
        if (count > static_cast<size_t>(epptr() - pptr())) {
            if (!drain())
                return 0;
            // Large blocks (a page's image) go to the file as they are.
            if (count >= space.size())
                return writeAll(s, count) ? n : 0;
        }
        std::memcpy(pptr(), s, count);
        pbump(static_cast<int>(count));
        return n;
    }

    int sync() override { return drain() ? 0 : -1; }

    pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode) override {
        if (off != 0 || way != std::ios_base::cur || fd < 0)
            return pos_type(off_type(-1));
        return pos_type(static_cast<off_type>(written + static_cast<size_t>(pptr() - pbase())));
    }

private:
    bool drain() {
        if (fd < 0 || failed)
            return false;
        const size_t count = static_cast<size_t>(pptr() - pbase());
        setp(space.data(), space.data() + space.size());
        return count == 0 || writeAll(space.data(), count);
    }

    bool writeAll(const char* data, size_t count) {
        while (count > 0 && !failed) {
            const ssize_t n = ::write(fd, data, count);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failed = true;
            } else {
                data += n;
                count -= static_cast<size_t>(n);
                written += static_cast<size_t>(n);
            }
        }
        return !failed;
    }

    std::vector<char> space;
    int fd = -1;
    bool failed = false;
    size_t written = 0;
};

ReplacementFile::ReplacementFile(size_t bufferSize)
    : buffer(std::make_unique<Buffer>(bufferSize)), out(buffer.get()) {
    out.setstate(std::ios::badbit);
}

ReplacementFile::~ReplacementFile() {
    if (isOpen())
        commit();
}

bool ReplacementFile::open(const std::string& utf8Destination) {
    if (isOpen())
        commit();
    out.clear();
    out.setstate(std::ios::badbit);

    std::string path;
    struct stat existing {};
    bool exists = false;
    if (!resolve(utf8Destination, path, existing, exists))
        return false;
    // A device (/dev/null) is written as it is: there is nothing to replace.
    if (exists && S_ISCHR(existing.st_mode))
        return openInPlace(path, false);
    // Only a file is replaced, and only one that could have been written in place.
    if (exists &&
        (!S_ISREG(existing.st_mode) || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
        return false;

    const std::string folder = folderOf(path);
    const std::string name = shortened(nameOf(path), maxNameBytes - 8);
    int fd = -1;
    std::string temp;
    for (int i = 0; i < maxNameTries && fd < 0; ++i) {
        temp = folder + "/." + name + "." + randomSuffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                    0666);
        // A folder that takes no new file, with a file in it that the process may write: that
        // file is written in place, as a plain open writes it.
        if (fd < 0 && exists && (errno == EACCES || errno == EPERM))
            return openInPlace(path, true);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    if (exists)
        takeOwnerAndMode(fd, existing);
    target = path;
    temporary = temp;
    buffer->attach(fd);
    out.clear();
    return true;
}

bool ReplacementFile::openInPlace(const std::string& path, bool file) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (file ? O_TRUNC : 0));
    if (fd < 0)
        return false;
    inPlace = file ? InPlace::file : InPlace::device;
    target = path;
    temporary = path;
    buffer->attach(fd);
    out.clear();
    return true;
}

bool ReplacementFile::finish(bool keep) {
    int fd = -1;
    bool ok = buffer->detach(fd) && keep;
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (inPlace == InPlace::no) {
        const bool placed = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
        // A folder that lets a file be made but not put over another user's file (a sticky
        // folder): the file is written over that one, as a plain open writes it.
        if (ok && !placed)
            ok = (errno == EPERM || errno == EACCES) && copyOver(temporary, target);
        if (!placed)
            ::unlink(temporary.c_str());
    } else if (inPlace == InPlace::file && !keep) {
        ::unlink(target.c_str());
    }
    inPlace = InPlace::no;
    temporary.clear();
    target.clear();
    out.clear();
    out.setstate(std::ios::badbit);
    return ok;
}

bool ReplacementFile::commit() {
    if (!isOpen())
        return false;
    return finish(out.good());
}

bool ReplacementFile::discard() {
    if (!isOpen())
        return false;
    const bool device = inPlace == InPlace::device;
    const std::string written = temporary;
    finish(false);
    struct stat st {};
    return !device && ::lstat(written.c_str(), &st) != 0;
}

bool ReplacementFile::sameDestination(const std::string& utf8A, const std::string& utf8B) {
    if (utf8A == utf8B)
        return true;
    std::string a, b;
    struct stat sa {
    }, sb{};
    bool existsA = false, existsB = false;
    if (!resolve(utf8A, a, sa, existsA) || !resolve(utf8B, b, sb, existsB))
        return false;
    if (nameOf(a) != nameOf(b))
        return false;
    struct stat fa {
    }, fb{};
    return ::stat(folderOf(a).c_str(), &fa) == 0 && ::stat(folderOf(b).c_str(), &fb) == 0 &&
           fa.st_dev == fb.st_dev && fa.st_ino == fb.st_ino;
}
