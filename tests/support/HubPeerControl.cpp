#include "HubPeerControl.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace nelvo::test {

Json hubPeerControl(std::uint16_t port, const Json& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        throw std::runtime_error("no socket for the hub peer's control");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    const std::string line = encodeJson(request) + "\n";
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(socket, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size())) {
        char buffer[4096];
        while (answer.find('\n') == std::string::npos) {
            const ssize_t received = ::recv(socket, buffer, sizeof buffer, 0);
            if (received <= 0)
                break;
            answer.append(buffer, std::size_t(received));
        }
    }
    ::close(socket);
    if (answer.find('\n') == std::string::npos)
        throw std::runtime_error("no answer from the hub peer to " + encodeJson(request));
    return parseJson(answer.substr(0, answer.find('\n')));
}

Json acceptedHubPeerControl(std::uint16_t port, const Json& request) {
    const Json reply = hubPeerControl(port, request);
    if (!reply.value("ok", false))
        throw std::runtime_error("the hub peer refused " + encodeJson(request) + ": " +
                                 encodeJson(reply));
    return reply;
}

} // namespace nelvo::test
