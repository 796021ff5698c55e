// nelvo-local, the companion and its command line. Before the companion does anything else (and
// before any thread exists) it forks the broker, the one process that may start programs for it,
// and then seals itself so that it can never start one on its own.
#include "BrokerClient.h"
#include "CommandLine.h"
#include "Companion.h"
#include "FrontEnd.h"
#include "ProcessSeal.h"
#include "command/CommandSmokeTest.h"
#include "config/ConnectionLog.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <malloc.h>
#include <optional>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    // glibc gives each new thread an arena of its own, up to eight per core, each holding pages of
    // its own for good. The companion's threads (bus, keyring, downloads, hashing) allocate little
    // beside the main thread; two arenas serve them without taking memory each.
    ::mallopt(M_ARENA_MAX, 2);
    const QStringList arguments = argumentsOf(argc, argv);
    if (arguments.contains(QStringLiteral("--help"))) {
        std::fputs(qUtf8Printable(nelvo::command_line::usage()), stdout);
        return 0;
    }
    if (nelvo::command_line::isCommand(arguments)) {
        const QCoreApplication application(argc, argv);
        return nelvo::command_line::run(arguments);
    }
    const bool selfTest = arguments.contains(QStringLiteral("--command-smoke-test"));
    QString error;
    const std::optional<nelvo::CompanionOptions> options =
        selfTest ? nelvo::CompanionOptions{} : nelvo::CompanionOptions::parse(arguments, error);
    if (!options) {
        std::fprintf(stderr, "nelvo-local: %s\n", qUtf8Printable(error));
        return 2;
    }

    if (!selfTest && !options->headless)
        nelvo::handOverToDesktop(argv);

    std::optional<nelvo::BrokerClient> broker;
    try {
        broker.emplace(nelvo::BrokerClient::start(nelvo::InstallLayout::ofRunningCompanion()));
        nelvo::ProcessSeal::apply();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "nelvo-local: cannot start safely: %s\n", failure.what());
        return 1;
    }
    nelvo::routeLogToJournal();

    if (selfTest) {
        const QCoreApplication application(argc, argv);
        const nelvo::CommandClient client([&broker] { return broker->startCommandService(); });
        nelvo::CommandSmokeTest(client).start();
    }
    return nelvo::runFrontEnd(argc, argv, *options, *broker);
}
