// nelvo-command-service: started by the companion's broker for one command-service call, with its
// end of the call's socket as descriptor serviceSocketFd.
#include "CommandService.h"
#include "ServiceWire.h"

#include <sys/prctl.h>

int main() {
    // The sealed companion must not be able to take over this unsealed process by tracing it.
    ::prctl(PR_SET_DUMPABLE, 0);
    return nelvo::CommandService::serve(nelvo::serviceSocketFd);
}
