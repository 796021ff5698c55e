// Which module files the loader takes: only a regular file owned by root or this user and writable
// by no one else, with the entry point asked for.
#include "InstalledModule.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* answerEntry = "nelvo_test_module_answer";

// Makes the file to load in `directory` and returns its path; empty when this host cannot.
using Prepare = fs::path (*)(const fs::path& directory);

fs::path copyWithMode(const fs::path& directory, mode_t mode) {
    const fs::path module = directory / "module.so";
    fs::copy_file(NELVO_TEST_MODULE, module);
    ::chmod(module.c_str(), mode);
    return module;
}

struct Case {
    const char* name;
    Prepare prepare;
    const char* entry;
    bool loads;
};

const Case cases[] = {
    {"Trusted", [](const fs::path& d) { return copyWithMode(d, 0755); }, answerEntry, true},
    {"WritableByGroup", [](const fs::path& d) { return copyWithMode(d, 0775); }, answerEntry,
     false},
    {"WritableByOthers", [](const fs::path& d) { return copyWithMode(d, 0757); }, answerEntry,
     false},
    {"OwnedByAnotherUser",
     [](const fs::path& d) {
         const fs::path module = copyWithMode(d, 0755);
         return ::getuid() == 0 && ::chown(module.c_str(), 65534, 65534) == 0 ? module : fs::path();
     },
     answerEntry, false},
    {"Link",
     [](const fs::path& d) {
         fs::create_symlink(copyWithMode(d, 0755), d / "link.so");
         return d / "link.so";
     },
     answerEntry, false},
    {"Missing", [](const fs::path& d) { return d / "missing.so"; }, answerEntry, false},
    {"NotAModule",
     [](const fs::path& d) {
         std::ofstream(d / "text.so") << "not a shared object\n";
         return d / "text.so";
     },
     answerEntry, false},
    {"NoSuchEntry", [](const fs::path& d) { return copyWithMode(d, 0755); }, "nelvo_no_such_entry",
     false},
};

class InstalledModuleTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nelvo-module-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override { fs::remove_all(directory); }

    fs::path directory;
};

TEST_P(InstalledModuleTest, LoadsOnlyTrustedModulesWithTheEntryPoint) {
    const Case& row = GetParam();
    const fs::path module = row.prepare(directory);
    if (module.empty())
        GTEST_SKIP() << "needs root to give the module to another user";
    void* entry = nelvo::loadTrustedModule(module, row.entry);
    if (!row.loads) {
        EXPECT_EQ(entry, nullptr);
        return;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(entry)(), 42);
}

INSTANTIATE_TEST_SUITE_P(Files, InstalledModuleTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
