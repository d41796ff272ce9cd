/*
 * Exercises ReplacementFile, which gathers new bytes in a temporary file beside the destination
 * and puts them in place on commit, on destruction or when another open begins. The tests follow
 * the order open, write through stream(), then commit or discard. Afterwards they look at the
 * destination and often at the whole folder, to see that the old content is either intact or fully
 * replaced and that no temporary name stays behind. Write failures are forced with a process-wide
 * file size limit or a device that is always full.
 */
#include "platform/ReplacementFile.h"

#include "RunTool.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hidden names are listed too, so a temporary file left behind shows up. Sorting is needed because
// directory_iterator gives no fixed order.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits. If stat
// fails, the zeroed struct makes the result 0.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// True means only that the stream took the bytes, perhaps just into its buffer. A failed stream
// stays failed, so later calls return false as well.
bool write(ReplacementFile& file, const std::string& bytes) {
    file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.stream().good();
}

// Files may not grow beyond the limit while it lives; going past fails the write instead of
// ending the process.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, since the default action of SIGXFSZ ends the
    // process. Only the soft limit is lowered, so the destructor can raise it again without
    // privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first; in the other order a write in between could still meet the
    // default signal action.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &oldAction, nullptr);
    }

private:
    rlimit saved{};
    struct sigaction oldAction {};
};

} // namespace

TEST(ReplacementFile, NewFileAppearsWhenCommitted) {
    TempDir dir;
    const fs::path dest = dir.path() / "out.pdf";
    // The umask belongs to the whole process, so it is changed only around open. A plain create
    // asks for 0666, and 0666 without 027 is the 0640 checked at the end, although commit runs
    // under the earlier mask.
    const mode_t mask = ::umask(027);
    ReplacementFile file;
    ASSERT_TRUE(file.open(dest.string()));
    ::umask(mask);
    // Written beside the destination under a hidden name of its own.
    const fs::path temp = file.temporaryPath();
    EXPECT_EQ(temp.parent_path(), dir.path());
    // rfind with position 0 tests for a prefix without searching further. The next check gives 9 +
    // 6 = 15 characters for the whole name.
    EXPECT_EQ(temp.filename().string().rfind(".out.pdf.", 0), 0u) << temp;
    EXPECT_EQ(temp.filename().string().size(), std::string(".out.pdf.").size() + 6);
    EXPECT_TRUE(write(file, "%PDF-1.7\n"));
    // The position counts bytes still in the buffer: the text is 9 bytes long and nothing has been
    // flushed.
    EXPECT_EQ(file.stream().tellp(), 9);
    EXPECT_FALSE(fs::exists(dest));
    ASSERT_TRUE(file.commit());
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readFile(dest), "%PDF-1.7\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.pdf"});
    // As a plain create with that umask makes it.
    EXPECT_EQ(modeOf(dest), 0640u);
}

TEST(ReplacementFile, ReplacedFileKeepsItsModeAndIsUntouchedUntilTheEnd) {
    TempDir dir;
    const std::string dest = dir.write("old.pdf", "old bytes");
    // Mode 0604 is unlike what a create gives under the usual umask 022, which is 0644, so a match
    // shows that the old mode was carried over.
    ASSERT_EQ(::chmod(dest.c_str(), 0604), 0);
    ReplacementFile file;
    ASSERT_TRUE(file.open(dest));
    EXPECT_TRUE(write(file, std::string(200000, 'n')));
    // Flushing sends the bytes out of the buffer, so the next check proves they went somewhere
    // other than the destination.
    EXPECT_TRUE(file.stream().flush().good());
    EXPECT_EQ(readFile(dest), "old bytes");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFile(dest), std::string(200000, 'n'));
    EXPECT_EQ(modeOf(dest), 0604u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"old.pdf"});
}

TEST(ReplacementFile, FailedWriteLeavesWhatStoodThere) {
    TempDir dir;
    const std::string existing = dir.write("kept.pdf", "the good file");
    const std::string fresh = (dir.path() / "fresh.pdf").string();
    for (const std::string& dest : {existing, fresh}) {
        SCOPED_TRACE(dest);
        // The first 3000 bytes fit in the 4096 given here. Adding 20000 makes 23000, well past the
        // limit of 10000.
        ReplacementFile file(4096);
        ASSERT_TRUE(file.open(dest));
        {
            FileSizeLimit full(10000);
            // Buffered at first; the write that passes the limit fails, and so does every
            // later one.
            EXPECT_TRUE(write(file, std::string(3000, 'a')));
            EXPECT_FALSE(write(file, std::string(20000, 'b')));
            EXPECT_FALSE(write(file, "c"));
        }
        // The limit is already lifted here, so commit has to remember the earlier failure;
        // otherwise it would install a file with bytes missing.
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(readFile(existing), "the good file");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"kept.pdf"});

    // Also when the file goes unfinished.
    {
        ReplacementFile file(16);
        ASSERT_TRUE(file.open(existing));
        // Declared after the file and so destroyed before it: the file's destructor runs without
        // the limit and must still not install the failed content.
        FileSizeLimit full(10);
        EXPECT_FALSE(write(file, std::string(100, 'x')));
    }
    EXPECT_EQ(readFile(existing), "the good file");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"kept.pdf"});
}

TEST(ReplacementFile, DiscardAndDestruction) {
    TempDir dir;
    const std::string dest = dir.write("doc.pdf", "before");
    {
        ReplacementFile file;
        ASSERT_TRUE(file.open(dest));
        write(file, "dropped");
        EXPECT_TRUE(file.discard());
        // The first discard ended the file, so there is nothing left to discard or commit.
        EXPECT_FALSE(file.discard());
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(readFile(dest), "before");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"doc.pdf"});
    // An unfinished file is put in place as it is.
    {
        ReplacementFile file;
        ASSERT_TRUE(file.open(dest));
        write(file, "unfinished");
    }
    EXPECT_EQ(readFile(dest), "unfinished");
    // Opening again ends the file before.
    const std::string second = (dir.path() / "second.pdf").string();
    ReplacementFile file;
    ASSERT_TRUE(file.open(dest));
    write(file, "first");
    // Puts "first" in place at dest before the stream starts on the second file; no commit is
    // called for it.
    ASSERT_TRUE(file.open(second));
    write(file, "second");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFile(dest), "first");
    EXPECT_EQ(readFile(second), "second");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"doc.pdf", "second.pdf"}));
}

TEST(ReplacementFile, SymbolicLinksAreFollowedToTheFileTheyName) {
    TempDir dir;
    const fs::path real = dir.path() / "real.pdf";
    const std::string old = dir.write("real.pdf", "old");
    fs::create_directory(dir.path() / "sub");
    // A relative link target counts from the folder of the link, so ../real.pdf seen from sub is
    // the real file. chain.pdf reaches it through two links.
    fs::create_symlink("../real.pdf", dir.path() / "sub" / "link.pdf");
    fs::create_symlink("sub/link.pdf", dir.path() / "chain.pdf");
    fs::create_symlink("new.pdf", dir.path() / "dangling.pdf");
    for (const char* via : {"sub/link.pdf", "chain.pdf"}) {
        ReplacementFile file;
        ASSERT_TRUE(file.open((dir.path() / via).string())) << via;
        // The temporary file belongs beside the real file, not beside the link. equivalent
        // compares the folders themselves, so a spelling such as sub/.. still matches.
        EXPECT_TRUE(fs::equivalent(fs::path(file.temporaryPath()).parent_path(), dir.path()));
        // The link's own name serves as content, so the second pass cannot succeed on bytes left
        // by the first.
        write(file, via);
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(readFile(real), via);
        EXPECT_TRUE(fs::is_symlink(dir.path() / via));
    }
    ReplacementFile file;
    // The link's target does not exist yet; it is created under the name the link gives, and the
    // link itself stays.
    ASSERT_TRUE(file.open((dir.path() / "dangling.pdf").string()));
    write(file, "made");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFile(dir.path() / "new.pdf"), "made");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.pdf"));
}

TEST(ReplacementFile, DestinationsThatCannotBeReplaced) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    // Opening a fifo for writing normally waits for a reader, so open must refuse it without
    // blocking.
    ASSERT_EQ(runTool("mkfifo " + shellQuote((dir.path() / "fifo").string())).status, 0);
    fs::create_symlink("loop2", dir.path() / "loop1");
    fs::create_symlink("loop1", dir.path() / "loop2");
    dir.write("plain", "a file, not a folder");
    // The explicit length 3 keeps the zero byte inside the string; as a plain C path it would end
    // after "a".
    const std::string rows[] = {
        "",
        std::string("a\0b", 3),
        (dir.path() / "folder").string(),
        (dir.path() / "folder").string() + "/",
        (dir.path() / "missing" / "out.pdf").string(),
        (dir.path() / "fifo").string(),
        (dir.path() / "loop1").string(),
        (dir.path() / "..").string(),
        (dir.path() / "plain" / "x").string(),
    };
    for (const std::string& dest : rows) {
        ReplacementFile file;
        EXPECT_FALSE(file.open(dest)) << dest;
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.stream().good());
        EXPECT_FALSE(file.commit());
    }
    // The refused attempts neither removed what stood in the folder nor left temporary files.
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"fifo", "folder", "loop1", "loop2", "plain"}));

    // A file this process may not write; root may write any.
    if (::geteuid() != 0) {
        // Replacing a name needs write permission only on the folder, so the refusal has to come
        // from the file's own mode.
        const std::string locked = dir.write("locked.pdf", "locked");
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        ReplacementFile file;
        EXPECT_FALSE(file.open(locked));
        EXPECT_EQ(readFile(locked), "locked");
    }
}

TEST(ReplacementFile, DevicesAreWrittenAsTheyAre) {
    ReplacementFile file;
    // Putting a new file in the place of a device would destroy the device node, so the bytes go
    // straight to it. The checks after commit confirm that it is still a character device.
    ASSERT_TRUE(file.open("/dev/null"));
    EXPECT_TRUE(write(file, std::string(100000, 'z')));
    EXPECT_TRUE(file.commit());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    ASSERT_TRUE(file.open("/dev/full"));
    // /dev/full refuses writes for lack of space, but buffering may hide that until later. The
    // result is therefore not checked here, and commit has to report the failure.
    write(file, std::string(100000, 'z'));
    EXPECT_FALSE(file.commit());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(ReplacementFile, LongNamesStillFit) {
    TempDir dir;
    // 255 bytes of two-byte characters and one ASCII letter: the temporary name is cut at a
    // character boundary.
    std::string name = "a";
    // One byte plus 127 pairs makes exactly 255, the usual limit for a file name, leaving no room
    // for the extra dots and characters of a temporary name.
    while (name.size() < 255)
        name += "\xC3\xA9";
    ReplacementFile file;
    ASSERT_TRUE(file.open((dir.path() / name).string()));
    const std::string temp = fs::path(file.temporaryPath()).filename().string();
    EXPECT_LE(temp.size(), 255u);
    EXPECT_EQ(temp.compare(0, 2, ".a"), 0);
    write(file, "long");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFile(dir.path() / name), "long");
}

TEST(ReplacementFile, SameDestination) {
    TempDir dir;
    const fs::path d = dir.path();
    fs::create_directory(d / "sub");
    dir.write("a.pdf", "a");
    fs::create_hard_link(d / "a.pdf", d / "hard.pdf");
    fs::create_symlink("a.pdf", d / "soft.pdf");
    fs::create_directory_symlink("sub", d / "subLink");
    struct Row {
        std::string a, b;
        bool same;
    };
    // A destination need not exist: sub/new.pdf matches through subLink because the folder can be
    // resolved. With the folder missing too, only identical spellings count as the same, so
    // missing/./x.pdf differs from missing/x.pdf.
    const Row rows[] = {
        {(d / "a.pdf").string(), (d / "a.pdf").string(), true},
        {(d / "a.pdf").string(), (d / "." / "a.pdf").string(), true},
        {(d / "a.pdf").string(), (d / "sub" / ".." / "a.pdf").string(), true},
        {(d / "a.pdf").string(), (d / "soft.pdf").string(), true},
        {(d / "sub" / "new.pdf").string(), (d / "subLink" / "new.pdf").string(), true},
        {"missing/x.pdf", "missing/x.pdf", true},
        // A hard link is a name of its own: replacing it leaves the other.
        {(d / "a.pdf").string(), (d / "hard.pdf").string(), false},
        {(d / "a.pdf").string(), (d / "sub" / "a.pdf").string(), false},
        {(d / "sub" / "new.pdf").string(), (d / "sub" / "other.pdf").string(), false},
        {"missing/x.pdf", "missing/./x.pdf", false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ReplacementFile::sameDestination(r.a, r.b), r.same) << r.a << " | " << r.b;
        // The answer must not depend on which path comes first.
        EXPECT_EQ(ReplacementFile::sameDestination(r.b, r.a), r.same) << r.b << " | " << r.a;
    }
}
