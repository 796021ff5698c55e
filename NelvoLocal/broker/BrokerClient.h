#pragma once

#include "FileDescriptor.h"
#include "InstallLayout.h"

#include <mutex>
#include <string>
#include <vector>

namespace nelvo {

// The companion's side of the broker: the only way the sealed companion gets a program started.
// Safe to use from any thread; requests are answered one at a time.
class BrokerClient {
public:
    // Forks the broker. Call it while the process has a single thread. Throws std::system_error.
    static BrokerClient start(const InstallLayout& layout);

    BrokerClient(BrokerClient&& other) noexcept : channel_(std::move(other.channel_)) {}

    // A connected socket to a freshly started command service. Blocks until the broker has started
    // it: call it off the main thread. Throws the broker's FileFailure: accessDenied when the
    // service is not installed, io when it fails its checks, cannot start or the broker is gone.
    FileDescriptor startCommandService();
    // A connected socket to a freshly started keyring helper (nelvo-keychain). Blocks and throws
    // like startCommandService.
    FileDescriptor startKeychainHelper();
    // Starts the installed companion anew, detached, with these arguments. Blocks and throws like
    // startCommandService.
    void relaunch(const std::vector<std::string>& arguments);

private:
    explicit BrokerClient(FileDescriptor channel) : channel_(std::move(channel)) {}
    FileDescriptor request(const std::string& frame);
    FileDescriptor startWithSocket(const char* request);

    std::mutex lock_;
    FileDescriptor channel_;
};

} // namespace nelvo
