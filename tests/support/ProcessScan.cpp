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

int livingProcessesWith(const std::string& marker) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string text(std::istreambuf_iterator<char>(cmdline), {});
        std::replace(text.begin(), text.end(), '\0', ' ');
        if (text.find(marker) == std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        const std::string statText(std::istreambuf_iterator<char>(stat), {});
        const auto close = statText.rfind(')');
        if (close != std::string::npos && statText.substr(close + 2, 1) != "Z")
            ++count;
    }
    return count;
}

} // namespace nelvo::test_support
