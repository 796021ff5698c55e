#include "InstalledModule.h"

#include "FileDescriptor.h"
#include "InstallLayout.h"
#include "TrustedProgram.h"

#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <string>

namespace nelvo {

void* loadTrustedModule(const std::filesystem::path& module, const char* entry) {
    FileDescriptor checked;
    try {
        checked = openTrustedProgram(module);
    } catch (const std::exception&) {
        return nullptr; // openTrustedProgram has said why.
    }
    if (!checked.valid()) {
        std::fprintf(stderr, "nelvo-local: the module %s is not installed\n", module.c_str());
        return nullptr;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(checked.get());
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "nelvo-local: cannot load the module %s: %s\n", module.c_str(),
                     ::dlerror());
        return nullptr;
    }
    void* found = ::dlsym(handle, entry);
    if (!found)
        std::fprintf(stderr, "nelvo-local: the module %s has no entry point %s\n", module.c_str(),
                     entry);
    return found;
}

void* loadInstalledModule(const char* file, const char* entry) {
    try {
        return loadTrustedModule(InstallLayout::ofRunningCompanion().programs / file, entry);
    } catch (const std::filesystem::filesystem_error& failure) {
        std::fprintf(stderr, "nelvo-local: cannot find the module %s: %s\n", file, failure.what());
        return nullptr;
    }
}

} // namespace nelvo
