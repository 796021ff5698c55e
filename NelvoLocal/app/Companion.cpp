#include "Companion.h"

#include "BrokerClient.h"
#include "BusNames.h"
#include "CompanionService.h"
#include "LinkCheck.h"
#include "PresetPrompts.h"
#include "SessionBus.h"
#include "async/Worker.h"
#include "command/CommandSmokeTest.h"
#include "config/InstalledBuild.h"
#include "pairing/KeychainHelper.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace nelvo {

namespace {

// A relaunched companion waits this long for the old one to leave the bus.
constexpr int handOverLimitMs = 30 * 1000;

// Under the user unit, systemd starts the new build: it ends every process of the unit's control
// group once the main one exits, a companion the broker started included. The unit restarts on
// this status.
constexpr int restartByUnitStatus = 75;

bool startedByUnit() {
    return qEnvironmentVariable("NELVO_LOCAL_UNIT") == QLatin1String("1");
}

int fail(const QString& text, int status = 1) {
    std::fprintf(stderr, "nelvo-local: %s\n", qUtf8Printable(text));
    return status;
}

// Hands this start's request to the running companion.
int forward(const QDBusConnection& bus, const CompanionOptions& options) {
    const QString method = options.link ? QStringLiteral("Open") : QStringLiteral("ShowWindow");
    QDBusMessage message = QDBusMessage::createMethodCall(bus::serviceName, bus::objectPath,
                                                          bus::interfaceName, method);
    if (options.link)
        message.setArguments({*options.link});
    const QDBusMessage answer = bus.call(message);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return fail(QStringLiteral("the running companion refused: %1").arg(answer.errorMessage()));
    return 0;
}

bool waitForName(const QDBusConnection& bus) {
    QDBusConnectionInterface* names = bus.interface();
    if (names
            ->registerService(bus::serviceName, QDBusConnectionInterface::QueueService,
                              QDBusConnectionInterface::DontAllowReplacement)
            .value() == QDBusConnectionInterface::ServiceRegistered)
        return true;
    QEventLoop loop;
    bool acquired = false;
    QObject::connect(names, &QDBusConnectionInterface::serviceRegistered, &loop,
                     [&](const QString& name) {
                         if (name == bus::serviceName) {
                             acquired = true;
                             loop.quit();
                         }
                     });
    QTimer::singleShot(handOverLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return acquired;
}

} // namespace

std::optional<CompanionOptions> CompanionOptions::parse(const QStringList& arguments,
                                                        QString& error) {
    CompanionOptions options;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--headless")) {
            options.headless = true;
        } else if (argument == QLatin1String("--relaunched")) {
            options.relaunched = true;
        } else if (argument.startsWith(u'-')) {
            error =
                QStringLiteral("unknown option %1 (see nelvo-local --help)").arg(argument.left(40));
            return std::nullopt;
        } else if (options.link) {
            error = QStringLiteral("one link at a time");
            return std::nullopt;
        } else if (const std::optional<QString> problem = linkProblem(argument)) {
            error = *problem;
            return std::nullopt;
        } else {
            options.link = argument;
        }
    }
    return options;
}

std::vector<std::string> CompanionOptions::relaunchArguments() const {
    std::vector<std::string> arguments{"--relaunched"};
    if (headless)
        arguments.emplace_back("--headless");
    return arguments;
}

int runCompanion(const CompanionOptions& options, BrokerClient& broker, Prompts& frontEnd,
                 bool frontEndAsks, const std::function<void(CompanionModel&)>& attach) {
    std::optional<QDBusConnection> bus = session_bus::connect();
    if (!bus)
        return fail(session_bus::missingBus());

    if (options.relaunched) {
        if (!waitForName(*bus))
            return fail(QStringLiteral("the previous companion did not end"));
    } else if (bus->interface()
                   ->registerService(bus::serviceName, QDBusConnectionInterface::DontQueueService,
                                     QDBusConnectionInterface::DontAllowReplacement)
                   .value() != QDBusConnectionInterface::ServiceRegistered) {
        return forward(*bus, options);
    }
    if (!session_bus::hasSecretService(*bus))
        return fail(session_bus::missingSecretService());

    keychain_helper::setStarter([&broker] { return broker.startKeychainHelper(); });
    const auto connectCommandService = [&broker] { return broker.startCommandService(); };
    const CommandClient client(connectCommandService);
    const CommandSmokeTest smokeTest(client);
    const QString program = QCoreApplication::applicationFilePath();
    PresetPrompts presets(frontEnd);
    CompanionModel::Services services = CompanionModel::systemServices(
        presets, program, installed_build::infoPath(QCoreApplication::applicationDirPath()));
    services.connectCommandService = connectCommandService;
    services.selfTest = [&smokeTest] { return smokeTest.verify(); };
    int exitStatus = 0;
    if (startedByUnit())
        services.relaunch = [&exitStatus]() -> Task<void> {
            exitStatus = restartByUnitStatus;
            co_return;
        };
    else
        services.relaunch = [&broker, arguments = options.relaunchArguments()]() -> Task<void> {
            auto work = [&broker, arguments] { broker.relaunch(arguments); };
            co_await runOnWorker(std::move(work));
        };
    CompanionModel model(std::move(services));
    attach(model);
    CompanionService service(model, presets, !frontEndAsks);
    if (!bus->registerObject(bus::objectPath, &service, QDBusConnection::ExportAllSlots))
        return fail(QStringLiteral("cannot offer the companion on the session bus"));

    model.startUp();
    if (options.link)
        model.open(*options.link);
    const int status = QCoreApplication::exec();
    return status != 0 ? status : exitStatus;
}

} // namespace nelvo
