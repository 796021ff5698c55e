#include "ProcessScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ios>
#include <random>

namespace nelvo::test_support {

namespace fs = std::filesystem;

std::string uniqueSleep(int seconds) {
    std::mt19937_64 random(std::random_device{}());
    return std::to_string(seconds) + "." + std::to_string(100000 + random() % 800000);
}

namespace {

// A file of a process's /proc directory; empty once the process has gone, which a read that
// races its exit reports by throwing.
std::string processFile(const fs::path& path) {
    try {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

} // namespace

int livingProcessesWith(const std::string& marker) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::string text = processFile(entry.path() / "cmdline");
        std::replace(text.begin(), text.end(), '\0', ' ');
        if (text.find(marker) == std::string::npos)
            continue;
        const std::string statText = processFile(entry.path() / "stat");
        const auto close = statText.rfind(')');
        if (close != std::string::npos && statText.substr(close + 2, 1) != "Z")
            ++count;
    }
    return count;
}

} // namespace nelvo::test_support
