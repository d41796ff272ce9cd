#include "util/FileUtil.h"

#include "TempDir.h"
#include "util/StringUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

using namespace std::string_literals;

namespace {

// Binary content that text-mode or C-string handling would damage.
const std::string kAwkward = "line\r\nnext\0\xFF\x1A end\n"s;

struct Bytes {
    int result;
    std::string data;
    std::string err;
};

Bytes readBytes(const std::string& path) {
    char* buf = reinterpret_cast<char*>(1); // must stay untouched on failure
    size_t size = 12345;
    testing::internal::CaptureStderr();
    int r = readFileBytes(path.c_str(), &buf, &size);
    Bytes b{r, {}, testing::internal::GetCapturedStderr()};
    if (r == 0) {
        b.data.assign(buf, size);
        std::free(buf);
    } else {
        EXPECT_EQ(buf, reinterpret_cast<char*>(1));
        EXPECT_EQ(size, 12345u);
    }
    return b;
}

} // namespace

TEST(FileUtil, ReadFileBytesReadsExactBytes) {
    TempDir dir;
    Bytes b = readBytes(dir.write("a.bin", kAwkward));
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.data, kAwkward);
    EXPECT_EQ(b.err, "");

    Bytes empty = readBytes(dir.write("empty", ""));
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.data, "");
}

TEST(FileUtil, ReadFileBytesFailuresReportAndLeaveOutputs) {
    TempDir dir;
    std::string missing = (dir.path() / "missing.jpg").string();
    Bytes b = readBytes(missing);
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.err, "bad : open() fails, desired file " + missing + ", errno - 2");

    // A directory is not read as an empty file.
    Bytes d = readBytes(dir.path().string());
    EXPECT_EQ(d.result, 1);
    EXPECT_NE(d.err.find("errno - 21"), std::string::npos) << d.err;

    // A FIFO is refused at once instead of blocking for a writer.
    std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readBytes(fifo).result, 1);
}

TEST(FileUtil, ReadFileBytesIntoABlock) {
    TempDir dir;
    // Small, and past the size from which a block is laid out for large pages.
    std::string large(size_t{3} << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 131 + i / 4096);
    for (const std::string& content : {kAwkward, large, std::string()}) {
        ByteBlock block(5);
        ASSERT_EQ(readFileBytes(dir.write("f", content).c_str(), block), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), block.size()), content);
    }

    // A failure reports as the other readers do and leaves the block as it was.
    ByteBlock block(5);
    unsigned char* before = block.data();
    const std::string missing = (dir.path() / "missing.ttf").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(readFileBytes(missing.c_str(), block), 1);
    EXPECT_EQ(readFileBytes(dir.path().string().c_str(), block), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bad : open() fails, desired file " + missing + ", errno - 2" +
                  "bad : open() fails, desired file " + dir.path().string() + ", errno - 21");
    EXPECT_EQ(block.data(), before);
    EXPECT_EQ(block.size(), 5u);
}

TEST(FileUtil, WidePathsGoThroughUtf8) {
    TempDir dir;
    std::string path = dir.write("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.tif", kAwkward);
    std::u16string wide = utf8ToWide(path);
    ASSERT_FALSE(wide.empty());

    char* buf = nullptr;
    size_t size = 0;
    ASSERT_EQ(readFileBytesW(wide.c_str(), &buf, &size), 0);
    EXPECT_EQ(std::string(buf, size), kAwkward);
    std::free(buf);

    EXPECT_EQ(readFileStringW(wide), kAwkward);

    // A path that is not valid UTF-16 names no file at all.
    std::u16string broken = wide + char16_t(0xD800);
    testing::internal::CaptureStderr();
    EXPECT_EQ(readFileBytesW(broken.c_str(), &buf, &size), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_THROW(readFileStringW(broken), std::length_error);
}

TEST(FileUtil, ReadFileStringAndTextFile) {
    TempDir dir;
    std::string path = dir.write("f", kAwkward);
    EXPECT_EQ(readFileString(path), kAwkward);
    EXPECT_EQ(readFileString(dir.write("empty", "")), "");
    EXPECT_THROW(readFileString((dir.path() / "missing").string()), std::length_error);
    EXPECT_THROW(readFileString(dir.path().string()), std::length_error);
    // A NUL inside the path must not silently cut it to another file's name.
    EXPECT_THROW(readFileString(path + "\0.x"s), std::length_error);

    EXPECT_EQ(readTextFile(path), kAwkward);
    testing::internal::CaptureStderr();
    EXPECT_EQ(readTextFile((dir.path() / "missing").string()), "");
    EXPECT_EQ(readTextFile(dir.path().string()), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // reports nothing
}

TEST(FileUtil, GetFileNameOffset) {
    EXPECT_EQ(getFileNameOffset(u"C:\\dir\\file.pdf"), 7u);
    EXPECT_EQ(getFileNameOffset(u"file.pdf"), 0u);
    EXPECT_EQ(getFileNameOffset(u"dir/"), 4u);
    EXPECT_EQ(getFileNameOffset(u"/tmp/a/b.tif"), 7u);
    EXPECT_EQ(getFileNameOffset(u""), 0u);
    EXPECT_EQ(getFileNameOffset(nullptr), 0u);
}
