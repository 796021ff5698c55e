// Stands in for an installed program in broker tests: appends what it was started with (its
// arguments, whether it left the test's session, whether it got a service socket and a launcher) to
// the file named by NELVO_TEST_RECORD, then answers on the socket when it has one.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* record = std::getenv("NELVO_TEST_RECORD");
    if (!record)
        return 2;
    std::string line = "started";
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    const char* session = std::getenv("NELVO_TEST_SESSION");
    line += session && std::atol(session) == ::getsid(0) ? " same-session" : " new-session";
    int type = 0;
    socklen_t size = sizeof type;
    const bool hasSocket = ::getsockopt(3, SOL_SOCKET, SO_TYPE, &type, &size) == 0;
    line += hasSocket ? " socket" : " no-socket";
    int firstClosed = 4;
    if (argc == 3 && std::string(argv[1]) == "--launcher-fd" && std::atoi(argv[2]) >= 0) {
        line += ::fcntl(std::atoi(argv[2]), F_GETFD) == -1 ? " no-launcher" : " launcher";
        firstClosed = 5;
    }
    line += ::fcntl(firstClosed, F_GETFD) == -1 ? " closed-above" : " leaked-descriptor";
    line += "\n";
    FILE* file = std::fopen(record, "a");
    std::fputs(line.c_str(), file);
    std::fclose(file);
    if (hasSocket) {
        const char frame[] = {0, 0, 0, 2, 'o', 'k'};
        [[maybe_unused]] const auto sent = ::write(3, frame, sizeof frame);
        // Like a service, it lives until the companion's end closes.
        char byte;
        while (::read(3, &byte, 1) > 0) {
        }
    }
    return 0;
}
