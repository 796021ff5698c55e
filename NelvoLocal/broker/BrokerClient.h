#pragma once

#include "InstallLayout.h"
#include "UniqueFd.h"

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

    // A connected socket to a freshly started command service. Throws FileFailure.io.
    UniqueFd startCommandService();
    // Starts the installed companion anew, detached, with these arguments. Throws FileFailure.io.
    void relaunch(const std::vector<std::string>& arguments);

private:
    explicit BrokerClient(UniqueFd channel) : channel_(std::move(channel)) {}
    UniqueFd request(const std::string& frame);

    std::mutex lock_;
    UniqueFd channel_;
};

} // namespace nelvo
