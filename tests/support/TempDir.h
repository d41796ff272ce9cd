// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("qel_test_" + std::to_string(rd()) + std::to_string(rd()));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes the bytes to a file in the directory and returns its path as UTF-8.
    std::string write(const std::string& name, const std::string& bytes) const {
        auto p = path_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
        std::ofstream(p, std::ios::binary) << bytes;
        auto u8 = p.u8string();
        return std::string(u8.begin(), u8.end());
    }

private:
    std::filesystem::path path_;
};
