#include "CommandLine.h"

#include "BusNames.h"
#include "LinkCheck.h"
#include "SessionBus.h"
#include "StatusJson.h"
#include "model/Texts.h"
#include "pairing/PairingCode.h"
#include "pairing/PairingLink.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace nelvo::command_line {

namespace {

// Enrollment may take its full minute, and the user may still be answering in the window.
constexpr int pairingCallLimitMs = 5 * 60 * 1000;
constexpr int callLimitMs = 60 * 1000;

const QStringList verbs{QStringLiteral("pair"),       QStringLiteral("folders"),
                        QStringLiteral("pause"),      QStringLiteral("resume"),
                        QStringLiteral("disconnect"), QStringLiteral("quit"),
                        QStringLiteral("status")};

// Ends the command with one line on standard error.
struct Failure {
    int status;
    QString text;
};

void print(const QString& text) {
    std::fputs(qUtf8Printable(text + u'\n'), stdout);
}

// The command split into its words and its flags, each flag allowed only where the verb takes it.
struct Parsed {
    QStringList words;
    bool yes = false;
    bool json = false;
};

Parsed parse(const QStringList& arguments, const QStringList& allowedFlags) {
    Parsed parsed;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--"))) {
            if (!allowedFlags.contains(argument))
                throw Failure{2, QStringLiteral("unknown option %1 for this command (see "
                                                "nelvo-local --help)")
                                     .arg(argument.left(40))};
            (argument == QLatin1String("--yes") ? parsed.yes : parsed.json) = true;
        } else {
            parsed.words << argument;
        }
    }
    return parsed;
}

void expectWords(const Parsed& parsed, qsizetype count, const char* shape) {
    if (parsed.words.size() != count)
        throw Failure{2, QStringLiteral("usage: nelvo-local %1").arg(QLatin1String(shape))};
}

class Companion {
public:
    Companion() {
        std::optional<QDBusConnection> bus = session_bus::connect();
        if (!bus)
            throw Failure{1, session_bus::missingBus()};
        bus_.emplace(*bus);
    }

    QVariant call(const QString& method, const QVariantList& arguments = {},
                  int limitMs = callLimitMs) {
        QDBusMessage message = QDBusMessage::createMethodCall(bus::serviceName, bus::objectPath,
                                                              bus::interfaceName, method);
        message.setArguments(arguments);
        const QDBusMessage answer = bus_->call(message, QDBus::Block, limitMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return answer.arguments().value(0);
        if (answer.errorName() == bus::refusedError)
            throw Failure{1, answer.errorMessage()};
        if (answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            throw Failure{1, QStringLiteral("no companion is running: start it with nelvo-local "
                                            "--headless, or from your desktop")};
        if (answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            throw Failure{1, QStringLiteral("the companion did not answer in time")};
        throw Failure{
            1, QStringLiteral("the companion did not answer: %1").arg(answer.errorMessage())};
    }

    QJsonObject status() {
        return QJsonDocument::fromJson(call(QStringLiteral("Status")).toString().toUtf8()).object();
    }

private:
    std::optional<QDBusConnection> bus_;
};

// The question on the terminal; --yes answers it, and without a terminal the answer is no.
bool ask(const Question& question, bool yes) {
    if (yes)
        return true;
    if (!::isatty(STDIN_FILENO))
        return false;
    std::fprintf(stderr, "%s\n\n%s\n\n%s? [y/N] ", qUtf8Printable(question.message),
                 qUtf8Printable(question.detail), qUtf8Printable(question.confirmButton));
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

int pair(const QStringList& arguments) {
    const Parsed parsed = parse(arguments, {QStringLiteral("--yes")});
    expectWords(parsed, 1, "pair LINK [--yes]");
    const QString& link = parsed.words.front();
    if (const std::optional<QString> problem = linkProblem(link))
        throw Failure{2, *problem};
    const std::optional<QString> text = PairingLink::code(link);
    if (!text)
        throw Failure{2, QStringLiteral("not a pairing link")};
    const std::optional<PairingCode> code = PairingCode::decode(*text);
    if (!code)
        throw Failure{1, Texts::status(Status::invalidLink)};

    Companion companion;
    bool keep = false;
    const bool onTerminal = companion.call(QStringLiteral("QuestionsOnTerminal")).toBool();
    if (onTerminal) {
        if (!ask(Texts::pairing(code->baseURL), parsed.yes))
            throw Failure{1, QStringLiteral("pairing declined, nothing changed (no terminal to "
                                            "ask on: add --yes to confirm)")};
        if (!companion.status().value(QStringLiteral("folders")).toArray().isEmpty())
            keep = ask(Texts::keepFolders(code->baseURL), parsed.yes);
    }
    companion.call(QStringLiteral("Pair"), {link, onTerminal, keep}, pairingCallLimitMs);
    print(QStringLiteral("Paired with %1.").arg(code->baseURL.host()));
    return 0;
}

void printFolders(const QJsonArray& folders) {
    for (const QJsonValue& value : folders) {
        const QJsonObject folder = value.toObject();
        print(QStringLiteral("%1  %2  %3  %4")
                  .arg(folder.value(QStringLiteral("id")).toString(),
                       folder.value(QStringLiteral("access")).toString(),
                       folder.value(QStringLiteral("name")).toString(),
                       folder.value(QStringLiteral("path")).toString()));
    }
}

QJsonObject folderWithId(const QJsonObject& status, const QString& id) {
    for (const QJsonValue& value : status.value(QStringLiteral("folders")).toArray())
        if (value.toObject()
                .value(QStringLiteral("id"))
                .toString()
                .compare(id, Qt::CaseInsensitive) == 0)
            return value.toObject();
    throw Failure{1, QStringLiteral("no approved folder has the id %1").arg(id.left(64))};
}

int folders(const QStringList& arguments) {
    const Parsed parsed = parse(arguments, {QStringLiteral("--yes"), QStringLiteral("--json")});
    const QString action = parsed.words.value(0);
    if (action == QLatin1String("list")) {
        expectWords(parsed, 1, "folders list [--json]");
        const QJsonArray list = Companion().status().value(QStringLiteral("folders")).toArray();
        if (parsed.json)
            print(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        else
            printFolders(list);
        return 0;
    }
    if (parsed.json)
        throw Failure{2, QStringLiteral("--json goes with folders list and status")};
    if (action == QLatin1String("add")) {
        expectWords(parsed, 2, "folders add PATH");
        const QFileInfo path(parsed.words[1]);
        if (!path.isDir())
            throw Failure{1, QStringLiteral("not a directory: %1").arg(parsed.words[1])};
        const QString id =
            Companion().call(QStringLiteral("AddFolder"), {path.absoluteFilePath()}).toString();
        print(id);
        return 0;
    }
    if (action == QLatin1String("access")) {
        expectWords(parsed, 3, "folders access ID view|edit|full [--yes]");
        const QString& id = parsed.words[1];
        const QString& level = parsed.words[2];
        if (!accessNamed(level))
            throw Failure{2, QStringLiteral("unknown access level %1: use view, edit or full")
                                 .arg(level.left(16))};
        Companion companion;
        bool confirmed = false;
        if (level == QLatin1String("full") &&
            companion.call(QStringLiteral("QuestionsOnTerminal")).toBool()) {
            const QJsonObject folder = folderWithId(companion.status(), id);
            confirmed =
                ask(Texts::fullAccess(folder.value(QStringLiteral("name")).toString()), parsed.yes);
            if (!confirmed)
                throw Failure{1, QStringLiteral("full access declined, nothing changed (without a "
                                                "terminal, --yes confirms)")};
        }
        companion.call(QStringLiteral("SetAccess"), {id, level, confirmed});
        return 0;
    }
    if (action == QLatin1String("remove")) {
        expectWords(parsed, 2, "folders remove ID");
        Companion().call(QStringLiteral("RemoveFolder"), {parsed.words[1]});
        return 0;
    }
    throw Failure{2, QStringLiteral("usage: nelvo-local folders list|add|access|remove …")};
}

QString yesNo(const QJsonObject& status, const char* key) {
    return status.value(QLatin1String(key)).toBool() ? QStringLiteral("yes") : QStringLiteral("no");
}

int status(const QStringList& arguments) {
    const Parsed parsed = parse(arguments, {QStringLiteral("--json")});
    expectWords(parsed, 0, "status [--json]");
    const QJsonObject status = Companion().status();
    if (parsed.json) {
        print(QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Compact)));
        return 0;
    }
    print(status.value(QStringLiteral("status")).toString());
    print(QStringLiteral("paired: %1, online: %2, paused: %3, start at login: %4")
              .arg(yesNo(status, "paired"), yesNo(status, "online"), yesNo(status, "paused"),
                   yesNo(status, "launchAtLogin")));
    const QString commandStatus = status.value(QStringLiteral("commandStatus")).toString();
    print(QStringLiteral("full access: %1")
              .arg(status.value(QStringLiteral("commandsAvailable")).toBool()
                       ? QStringLiteral("available")
                       : commandStatus));
    printFolders(status.value(QStringLiteral("folders")).toArray());
    return 0;
}

int simple(const QString& verb, const QStringList& arguments) {
    const bool takesYes = verb == QLatin1String("disconnect");
    const Parsed parsed =
        parse(arguments, takesYes ? QStringList{QStringLiteral("--yes")} : QStringList{});
    if (!parsed.words.isEmpty())
        throw Failure{2, QStringLiteral("usage: nelvo-local %1%2")
                             .arg(verb, takesYes ? QStringLiteral(" [--yes]") : QString())};
    Companion companion;
    if (takesYes) {
        if (companion.call(QStringLiteral("QuestionsOnTerminal")).toBool() &&
            !ask(Texts::disconnect(), parsed.yes))
            throw Failure{
                1,
                QStringLiteral(
                    "disconnect declined, nothing changed (without a terminal, --yes confirms)")};
        companion.call(QStringLiteral("Disconnect"));
        return 0;
    }
    const QString method = verb.left(1).toUpper() + verb.mid(1);
    companion.call(method);
    return 0;
}

} // namespace

bool isCommand(const QStringList& arguments) {
    return !arguments.isEmpty() && !arguments.front().startsWith(QLatin1String("-")) &&
           !arguments.front().contains(u':');
}

int run(const QStringList& arguments) {
    // The command line speaks in its own lines only: Qt's D-Bus layer warns on stderr about
    // error replies it decodes, which would break the one-line answer scripts rely on.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    try {
        const QString verb = arguments.value(0);
        const QStringList rest = arguments.mid(1);
        if (!verbs.contains(verb))
            throw Failure{
                2,
                QStringLiteral("unknown command %1 (see nelvo-local --help)").arg(verb.left(40))};
        if (verb == QLatin1String("pair"))
            return pair(rest);
        if (verb == QLatin1String("folders"))
            return folders(rest);
        if (verb == QLatin1String("status"))
            return status(rest);
        return simple(verb, rest);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "nelvo-local: %s\n", qUtf8Printable(failure.text));
        return failure.status;
    }
}

QString usage() {
    return QStringLiteral(
        "usage: nelvo-local [--headless] [LINK]    start the companion (or hand LINK to it)\n"
        "       nelvo-local pair LINK [--yes]\n"
        "       nelvo-local folders list [--json]\n"
        "       nelvo-local folders add PATH\n"
        "       nelvo-local folders access ID view|edit|full [--yes]\n"
        "       nelvo-local folders remove ID\n"
        "       nelvo-local pause | resume | disconnect [--yes] | quit\n"
        "       nelvo-local status [--json]\n"
        "       nelvo-local --command-smoke-test\n");
}

} // namespace nelvo::command_line
