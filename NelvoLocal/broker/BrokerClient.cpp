#include "BrokerClient.h"

#include "Broker.h"
#include "FileFailure.h"
#include "Json.h"
#include "ServiceWire.h"

#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace nelvo {

BrokerClient BrokerClient::start(const InstallLayout& layout) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot make the broker channel");
    FileDescriptor companionEnd(ends[0]);
    FileDescriptor brokerEnd(ends[1]);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "cannot start the broker");
    if (pid == 0) {
        companionEnd.reset();
        Broker::serve(std::move(brokerEnd), layout);
    }
    const auto taken = readFrame(companionEnd.get());
    if (!taken || !json_field::find(parseJson(*taken), "ok"))
        throw std::system_error(EIO, std::generic_category(), "the broker did not start");
    return BrokerClient(std::move(companionEnd));
}

FileDescriptor BrokerClient::request(const std::string& frame) {
    const std::lock_guard guard(lock_);
    FileDescriptor attached;
    Json answer;
    try {
        writeFrame(channel_.get(), frame);
        const auto reply = readFrame(channel_.get(), &attached);
        if (!reply)
            throw FileFailure(FileFailure::io);
        answer = parseJson(*reply);
    } catch (const std::exception&) {
        throw FileFailure(FileFailure::io);
    }
    if (answer.is_object() && answer.contains("ok"))
        return attached;
    const Json* error = answer.is_object() ? json_field::find(answer, "error") : nullptr;
    throw FileFailure::named(error && error->is_string() ? error->get<std::string>() : "");
}

FileDescriptor BrokerClient::startWithSocket(const char* request) {
    FileDescriptor socket = this->request(encodeJson(Json{{"request", request}}));
    if (!socket.valid())
        throw FileFailure(FileFailure::io);
    return socket;
}

FileDescriptor BrokerClient::startCommandService() {
    return startWithSocket("commandService");
}

FileDescriptor BrokerClient::startKeychainHelper() {
    return startWithSocket("keychainHelper");
}

void BrokerClient::relaunch(const std::vector<std::string>& arguments) {
    request(encodeJson(Json{{"request", "relaunch"}, {"arguments", arguments}}));
}

} // namespace nelvo
