// Measures "read" (copy to staging + hash) and "write" (verify + replace) of a 1 GiB file against
// `openssl dgst -sha256` plus `cp` of the same file, in the same run, on the same disk.
#include "DeferredClose.h"
#include "FolderFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace nelvo;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t fileBytes = 1ull << 30; // 1 GiB
constexpr int rounds = 3;

// The bench's own scratch directory, removed however the run ends.
class Scratch {
public:
    Scratch() {
        const char* base = std::getenv("NELVO_BENCH_DIR");
        std::string pattern = (fs::path(base ? base : ".") / "files-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create the scratch directory");
        path = pattern;
        fs::create_directory(path / "folder");
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

void makeFile(const fs::path& path, unsigned seed) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot create " + path.string());
    std::vector<std::uint64_t> block(1 << 17); // 1 MiB
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t written = 0; written < fileBytes; written += block.size() * 8) {
        for (auto& word : block) // xorshift: incompressible, different per file
            word = state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        std::fwrite(block.data(), 8, block.size(), file);
    }
    std::fclose(file);
}

// Wall time is what a user waits for; processor time (ours plus any child's) shows the work done
// when other processes compete for the processors.
struct Cost {
    double wall = 0;
    double cpu = 0;
};

double processorSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime})
            total += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    }
    return total;
}

Cost measure(const std::function<void()>& body) {
    ::sync(); // earlier rounds' dirty pages must not be flushed on this one's time
    const double cpuStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    body();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A write lets go of the replaced file after it returns: that is no wait for the user, but it
    // is work done, and it must not run into the next measurement.
    DeferredClose::settle();
    return Cost{wall, processorSeconds() - cpuStart};
}

void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

std::string quoted(const fs::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

double median(const std::vector<Cost>& costs, double Cost::*field) {
    std::vector<double> values;
    for (const Cost& cost : costs)
        values.push_back(cost.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

FileCommand command(const std::string& operation, const std::string& path) {
    return FileCommand{.id = Uuid::random(),
                       .threadId = Uuid::random(),
                       .folderId = Uuid::random(),
                       .operation = operation,
                       .path = path,
                       .deadline = std::chrono::system_clock::now() + std::chrono::hours(1)};
}

FileResult perform(const FileCommand& command, const fs::path& root,
                   const std::optional<fs::path>& staging) {
    CommandCancellation cancellation;
    return FolderFiles::perform(command, root, true, staging, cancellation);
}

struct Figure {
    const char* name;
    double target;
    std::vector<Cost> ours;
    std::vector<Cost> reference;

    double ratio() const { return median(ours, &Cost::wall) / median(reference, &Cost::wall); }

    void describe() const {
        std::printf("%s: ours %.2f s (processor %.2f s), reference %.2f s (processor %.2f s), "
                    "median of %d\n",
                    name, median(ours, &Cost::wall), median(ours, &Cost::cpu),
                    median(reference, &Cost::wall), median(reference, &Cost::cpu), rounds);
    }
};

} // namespace

int main() {
    const Scratch scratch;
    const fs::path root = scratch.path / "folder";
    // Two contents, so every write really replaces the target with something else.
    const fs::path contents[2] = {scratch.path / "content-0", scratch.path / "content-1"};
    makeFile(contents[0], 1);
    makeFile(contents[1], 2);
    fs::copy_file(contents[0], root / "target.bin");
    const fs::path sink = scratch.path / "sink";

    std::string versions[2];
    for (int i = 0; i < 2; ++i) {
        fs::copy_file(contents[i], root / "probe.bin");
        versions[i] = *perform(command("read", "probe.bin"), root, sink).version;
        fs::remove(root / "probe.bin");
        fs::remove(sink);
    }

    // The reference copy is not flushed, while a write must flush its content before the rename;
    // the durable figure compares against the same reference with its copy flushed too.
    Figure read{"files_read", 1.3}, write{"files_write", 1.9}, durable{"files_write_durable", 1.25};
    int current = 0;
    for (int round = 0; round < rounds; ++round) {
        read.ours.push_back(measure([&] { perform(command("read", "target.bin"), root, sink); }));
        fs::remove(sink);
        read.reference.push_back(measure([&] {
            shell("openssl dgst -sha256 " + quoted(root / "target.bin") + " >/dev/null");
            shell("cp " + quoted(root / "target.bin") + " " + quoted(sink));
        }));
        fs::remove(sink);

        const int next = 1 - current;
        FileCommand replace = command("write", "target.bin");
        replace.expectedVersion = versions[current];
        replace.contentSizeBytes = static_cast<std::int64_t>(fileBytes);
        replace.contentSha256 = versions[next];
        write.ours.push_back(measure([&] { perform(replace, root, contents[next]); }));
        durable.ours.push_back(write.ours.back());
        current = next;
        for (Figure* figure : {&write, &durable}) {
            const bool flush = figure == &durable;
            figure->reference.push_back(measure([&] {
                shell("openssl dgst -sha256 " + quoted(contents[next]) + " >/dev/null");
                shell("cp " + quoted(contents[next]) + " " + quoted(sink));
                if (flush)
                    shell("sync " + quoted(sink));
            }));
            fs::remove(sink);
        }
    }

    for (const Figure* figure : {&read, &write, &durable})
        figure->describe();
    for (const Figure* figure : {&read, &write, &durable})
        std::printf("%s: ratio %.2f (target %g)\n", figure->name, figure->ratio(), figure->target);
    return 0;
}
