// nelvo-command-service: started by the companion's broker for one command-service call, with its
// end of the call's socket as descriptor serviceSocketFd and the sandbox launcher as the descriptor
// after launcherFdArgument.
#include "CommandService.h"
#include "SandboxedProcess.h"
#include "ServiceWire.h"

#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>

// The sealed companion must not be able to take this unsealed process over through ptrace or
// /proc/<pid>/mem. The broker starts it from an execute-only copy, which the kernel makes
// non-dumpable from the first instruction; this covers a service started some other way, as early
// as user code can run: before the shared libraries' initialisers and before main.
[[gnu::used, gnu::section(".preinit_array")]] static void (*const becomeNonDumpable)() = [] {
    ::prctl(PR_SET_DUMPABLE, 0);
};

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], nelvo::launcherFdArgument) == 0)
        nelvo::SandboxLauncher::adopt(std::atoi(argv[2]));
    return nelvo::CommandService::serve(nelvo::serviceSocketFd);
}
