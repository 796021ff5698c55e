// The front end of the plain nelvo-local program: none. A start that wants a window becomes the
// desktop program, installed beside it.
#include "FrontEnd.h"
#include "InstallLayout.h"
#include "TrustedProgram.h"

#include <QtGlobal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace nelvo {

namespace {

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

void handOverToDesktop(char** argv) {
    if (!hasDisplay()) {
        std::fputs("nelvo-local: no display; running without a window (as --headless)\n", stderr);
        return;
    }
    try {
        const FileDescriptor desktop = openTrustedProgram(
            InstallLayout::ofRunningCompanion().companion.parent_path() / "nelvo-local-desktop");
        if (desktop.valid()) {
            ::fexecve(desktop.get(), argv, environ);
            std::fprintf(stderr, "nelvo-local: cannot start the desktop front end: %s\n",
                         std::strerror(errno));
        } else {
            std::fputs("nelvo-local: the desktop front end is not installed\n", stderr);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "nelvo-local: cannot start the desktop front end: %s\n",
                     failure.what());
    }
    std::fputs("nelvo-local: running without a window (as --headless)\n", stderr);
}

int runFrontEnd(int argc, char** argv, const CompanionOptions& options, BrokerClient& broker) {
    return runHeadless(argc, argv, options, broker);
}

} // namespace nelvo
