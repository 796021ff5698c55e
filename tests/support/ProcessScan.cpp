#include "ProcessScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace nelvo::test_support {

namespace fs = std::filesystem;

std::string uniqueSleep(int seconds) {
    std::mt19937_64 random(std::random_device{}());
    return std::to_string(seconds) + "." + std::to_string(100000 + random() % 800000);
}

namespace {

// The whole of a /proc file, or nothing once the process is gone (reading it then fails).
std::string procText(const fs::path& path) {
    try {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

int livingProcessesWith(const std::string& marker) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::string text = procText(entry.path() / "cmdline");
        std::replace(text.begin(), text.end(), '\0', ' ');
        if (text.find(marker) == std::string::npos)
            continue;
        const std::string statText = procText(entry.path() / "stat");
        const auto close = statText.rfind(')');
        if (close != std::string::npos && statText.substr(close + 2, 1) != "Z")
            ++count;
    }
    return count;
}

} // namespace nelvo::test_support
