// Encryption overhead on a large JPEG batch: the same pages converted as ToPDF converts them
// (without Lua) without encryption, with RC4 128-bit, AES-128 and AES-256, each in a process of
// its own, with the time per page, the throughput and the peak memory.
//
//   security_bench [PAGES [JPEG]]
// Without a JPEG, an A4 page at 300 dpi is rendered with Ghostscript into a temporary file.
#include "plugin/ImageConversion.h"
#include "util/StringUtil.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Method {
    const char* name;
    const char* method; // "": no encryption
};

// 0 when the document was written.
int writeBatch(const std::string& out, const std::string& jpeg, int pages, const char* method) {
    ImageConversion conversion;
    conversion.destination = utf8ToWide(out);
    // The one JPEG is listed once for each page, so the batch grows with the page count while a
    // single image file stays on disk.
    conversion.sources.assign(static_cast<size_t>(pages), utf8ToWide(jpeg));
    // Only the method differs between runs; the passwords and print level are set for the
    // unencrypted run too.
    conversion.options.method = method;
    conversion.options.userPassword = "user";
    conversion.options.ownerPassword = "owner";
    conversion.options.printLevel = 2;
    return convertImages(conversion, [](int32_t) { return true; }) ? 0 : 1;
}

// Returns the path of the rendered page, or an empty string when the command fails, which main
// answers with the usage text. 2480 x 3508 pixels is A4 at 300 dpi: 210 mm / 25.4 * 300 is about
// 2480.
std::string renderJpeg(const std::filesystem::path& dir) {
    const std::string out = (dir / "page.jpg").string();
    const std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=jpeg -dJPEGQ=95 -r300 "
                            "-g2480x3508 -dPDFFitPage -dFirstPage=1 -dLastPage=1 -sOutputFile='" +
                            out + "' /usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
    return std::system(cmd.c_str()) == 0 ? out : std::string();
}

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes 0 here and is refused by the check below.
    const int pages = argc > 1 ? std::atoi(argv[1]) : 100;
    // The process id in the name keeps runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qel_security_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string jpeg = argc > 2 ? std::string(argv[2]) : renderJpeg(dir);
    std::error_code ec;
    // With an error code file_size does not throw but returns the largest value, so ec has to be
    // tested as well as a size of 0.
    const auto jpegSize = jpeg.empty() ? 0 : std::filesystem::file_size(jpeg, ec);
    if (pages <= 0 || jpeg.empty() || ec || jpegSize == 0) {
        std::fputs("usage: security_bench [PAGES [JPEG]] (Ghostscript renders a page without "
                   "a JPEG)\n",
                   stderr);
        std::filesystem::remove_all(dir, ec);
        return 2;
    }
    std::printf("%d pages of a %.2f MB JPEG\n", pages, jpegSize / 1e6);
    std::printf("%-10s %10s %10s %10s %12s\n", "method", "seconds", "ms/page", "MB/s",
                "peak RSS MB");

    // The unencrypted run comes first because the later rows are compared with its time.
    const Method methods[] = {{"none", ""},
                              {"RC4-128", "V2 (RC4 MD5)"},
                              {"AES-128", "AESV2 (AES128 RC4 MD5)"},
                              {"AES-256", "AESV3 (AES256 SHA256)"}};
    double plain = 0;
    for (const Method& m : methods) {
        const std::string out = (dir / (std::string(m.name) + ".pdf")).string();
        // The clock starts before the fork, so the time includes starting and ending the child.
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        // The child leaves with _exit, so table rows still buffered in the parent's stdout are not
        // printed a second time.
        if (pid == 0)
            _exit(writeBatch(out, jpeg, pages, m.method));
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child, so a method's peak memory is not mixed with
        // that of an earlier one.
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::printf("%-10s failed\n", m.name);
            // If the unencrypted run fails, plain stays 0 and the later rows go without an
            // overhead.
            continue;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool encrypted = *m.method != '\0';
        if (!encrypted)
            plain = seconds;
        // Throughput counts JPEG bytes read, not PDF bytes written: 100 pages of 2 MB in 4 s give
        // 40 ms/page and 50 MB/s. Linux gives ru_maxrss in kilobytes, hence the division.
        std::printf("%-10s %10.3f %10.2f %10.1f %12.1f", m.name, seconds, seconds * 1000 / pages,
                    pages * (jpegSize / 1e6) / seconds, usage.ru_maxrss / 1024.0);
        // 5 s against 4 s without encryption prints +25%.
        if (encrypted && plain > 0)
            std::printf("   overhead %+.0f%%", (seconds / plain - 1) * 100);
        std::printf("\n");
        // Removed before the next run, so finished documents do not pile up on the disk.
        std::filesystem::remove(out, ec);
    }
    std::filesystem::remove_all(dir, ec);
    return 0;
}
