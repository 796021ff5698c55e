#include "KeychainHelperHere.h"

#include "FileFailure.h"
#include "InstalledProgram.h"

#include <sys/socket.h>

namespace nelvo::test {

FileDescriptor startKeychainHelperHere() {
    const FileDescriptor program =
        InstalledProgram::sealedCopy(NELVO_PROGRAMS_DIR "/nelvo-keychain", true);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw FileFailure(FileFailure::io);
    FileDescriptor testEnd(ends[0]);
    const FileDescriptor helperEnd(ends[1]);
    // Detached, so the system reaps it rather than leaving it to this process.
    InstalledProgram::start(program, {"nelvo-keychain"}, {helperEnd.get()}, true);
    return testEnd;
}

} // namespace nelvo::test
