// nelvo-local, the companion. Before anything else (and before any thread exists) it forks the
// broker, the one process that may start programs for it, and then seals itself so that it can
// never start one on its own.
#include "BrokerClient.h"
#include "ProcessSeal.h"
#include "command/CommandSmokeTest.h"
#include "config/ConnectionLog.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

int main(int argc, char** argv) {
    std::optional<nelvo::BrokerClient> broker;
    try {
        broker.emplace(nelvo::BrokerClient::start(nelvo::InstallLayout::ofRunningCompanion()));
        nelvo::ProcessSeal::apply();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nelvo-local: cannot start safely: %s\n", error.what());
        return 1;
    }
    nelvo::routeLogToJournal();

    const bool selfTest = std::any_of(argv + 1, argv + argc, [](const char* argument) {
        return std::string_view(argument) == "--command-smoke-test";
    });
    if (!selfTest) {
        std::puts("nelvo-local: the tray application is not available yet; "
                  "only --command-smoke-test runs.");
        return 0;
    }
    QCoreApplication application(argc, argv);
    const nelvo::CommandClient client([&broker] { return broker->startCommandService(); });
    nelvo::CommandSmokeTest(client).start();
}
