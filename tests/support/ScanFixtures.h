// Image fixtures made at test time: pages of a Debian documentation PDF
// rendered by Ghostscript into real scans (JPEG and TIFF), kept in the build tree.
#pragma once

#include "RunTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace fixtures {

inline std::filesystem::path dir() {
    const char* build = std::getenv("QEL_BUILD_DIR");
    const std::filesystem::path root =
        build ? std::filesystem::path(build)
              : std::filesystem::temp_directory_path() / "qel_PDF-tests";
    std::filesystem::path d = root / "fixtures" / "scans";
    std::filesystem::create_directories(d);
    return d;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pages 1..lastPage of the documentation PDF rendered with a Ghostscript device onto an A4 page
// of width x height pixels at `dpi`. Tests run as parallel processes: each renders under its own
// name and renames into place, so a reader never sees half a file.
inline std::filesystem::path render(const std::string& device, int dpi, int width, int height,
                                    int lastPage = 1) {
    const std::string ext = device.rfind("jpeg", 0) == 0 ? ".jpg" : ".tif";
    const std::filesystem::path out =
        dir() / (device + "-" + std::to_string(dpi) + "-" + std::to_string(width) + "x" +
                 std::to_string(height) + "-p" + std::to_string(lastPage) + ext);
    if (std::filesystem::exists(out))
        return out;
    const std::filesystem::path tmp = out.string() + "." + std::to_string(std::random_device()());
    const std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=" + device + " -r" +
                            std::to_string(dpi) + " -g" + std::to_string(width) + "x" +
                            std::to_string(height) +
                            " -dPDFFitPage -dFirstPage=1 -dLastPage=" + std::to_string(lastPage) +
                            " -sOutputFile=" + shellQuote(tmp.string()) +
                            " /usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
    const ToolResult r = runTool(cmd);
    if (r.status != 0) {
        ADD_FAILURE() << "Ghostscript failed: " << cmd << "\n" << r.output;
        return out;
    }
    std::filesystem::rename(tmp, out);
    return out;
}

} // namespace fixtures
