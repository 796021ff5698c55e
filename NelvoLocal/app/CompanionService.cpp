#include "CompanionService.h"

#include "BusNames.h"
#include "LinkCheck.h"
#include "StatusJson.h"
#include "async/SignalWait.h"
#include "pairing/PairingCode.h"
#include "pairing/PairingLink.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QJsonDocument>
#include <unistd.h>

namespace nelvo {

CompanionService::CompanionService(CompanionModel& model, PresetPrompts& presets,
                                   bool questionsOnTerminal, QObject* parent)
    : QObject(parent), model_(model), presets_(presets), questionsOnTerminal_(questionsOnTerminal) {
}

CompanionService::~CompanionService() {
    for (const auto& task : tasks_)
        task.cancel();
}

bool CompanionService::callerAllowed() {
    if (!calledFromDBus())
        return true;
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only the same user may ask"));
    return false;
}

void CompanionService::refuse(const QString& text) {
    sendErrorReply(bus::refusedError, text);
}

std::optional<Uuid> CompanionService::folderId(const QString& text) {
    const std::optional<Uuid> id = Uuid::parse(text.toStdString());
    const bool known = id && std::any_of(model_.folders().begin(), model_.folders().end(),
                                         [&id](const ApprovedFolder& f) { return f.id == *id; });
    if (!known) {
        refuse(QStringLiteral("no approved folder has the id %1").arg(text.left(64)));
        return std::nullopt;
    }
    return id;
}

void CompanionService::answerLater(std::function<Task<void>(QDBusMessage request)> work) {
    setDelayedReply(true);
    std::erase_if(tasks_, [](const TaskHandle<void>& task) { return task.isFinished(); });
    // The task keeps the lambda, and with it `work` and the captures its coroutine reads.
    tasks_.push_back(spawn(
        [work = std::move(work), request = message()]() -> Task<void> { co_await work(request); }));
}

void CompanionService::reply(const QDBusMessage& request, const QVariant& value) {
    const QList<QVariant> arguments = value.isValid() ? QList<QVariant>{value} : QList<QVariant>{};
    QDBusConnection::sessionBus().send(request.createReply(arguments));
}

void CompanionService::refuseLater(const QDBusMessage& request, const QString& text) {
    QDBusConnection::sessionBus().send(request.createErrorReply(bus::refusedError, text));
}

void CompanionService::Open(const QString& link) {
    if (!callerAllowed())
        return;
    if (const std::optional<QString> problem = linkProblem(link))
        return refuse(*problem);
    model_.open(link);
}

void CompanionService::ShowWindow() {
    if (callerAllowed())
        model_.requestWindow();
}

bool CompanionService::QuestionsOnTerminal() {
    return callerAllowed() && questionsOnTerminal_;
}

QString CompanionService::Status() {
    if (!callerAllowed())
        return {};
    return QString::fromUtf8(QJsonDocument(statusJson(model_)).toJson(QJsonDocument::Compact));
}

bool CompanionService::Pair(const QString& link, bool confirmed, bool keepFolders) {
    if (!callerAllowed())
        return false;
    if (const std::optional<QString> problem = linkProblem(link))
        return refuse(*problem), false;
    const std::optional<QString> text = PairingLink::code(link);
    if (!text)
        return refuse(QStringLiteral("not a pairing link")), false;
    if (model_.connecting())
        return refuse(QStringLiteral("a pairing is already in progress")), false;
    // Answers given on the terminal hold for this link's code only: another link opened
    // meanwhile (a second start, a web page) is asked about by the front end.
    const std::optional<PairingCode> code = PairingCode::decode(*text);
    const QString subject = code ? code->fingerprint() : QString();
    answerLater([this, link, subject, confirmed, keepFolders](QDBusMessage request) -> Task<void> {
        // Checked again: a pairing may have begun since the request arrived, and this one would
        // otherwise be ignored and answered with that pairing's outcome.
        if (model_.connecting()) {
            refuseLater(request, QStringLiteral("a pairing is already in progress"));
            co_return;
        }
        std::optional<PresetPrompts::Preset> pairing, keep;
        if (confirmed && !subject.isEmpty()) {
            pairing.emplace(presets_.preset(Question::Kind::pairing, subject, true));
            keep.emplace(presets_.preset(Question::Kind::keepFolders, subject, keepFolders));
        }
        const SignalWait<bool> finished(&model_, &CompanionModel::pairingFinished);
        model_.open(link);
        const bool paired = co_await finished;
        if (paired)
            reply(request, true);
        else
            refuseLater(request, model_.status());
    });
    return false;
}

QString CompanionService::AddFolder(const QString& path) {
    if (!callerAllowed())
        return {};
    const QFileInfo chosen(path);
    if (!chosen.isAbsolute() || !chosen.isDir())
        return refuse(QStringLiteral("not a directory: %1").arg(path)), QString();
    answerLater([this, path = chosen.absoluteFilePath()](QDBusMessage request) -> Task<void> {
        const PresetPrompts::Preset folder = presets_.presetFolder(path);
        const std::optional<Uuid> added = co_await model_.addFolder();
        if (added)
            reply(request, QString::fromStdString(added->text()));
        else
            refuseLater(request, model_.status());
    });
    return {};
}

void CompanionService::SetAccess(const QString& id, const QString& access, bool confirmed) {
    if (!callerAllowed())
        return;
    const std::optional<FolderAccess> level = accessNamed(access);
    if (!level)
        return refuse(
            QStringLiteral("unknown access level %1: use view, edit or full").arg(access.left(16)));
    const std::optional<Uuid> folder = folderId(id);
    if (!folder)
        return;
    if (*level == FolderAccess::full && !model_.commandsAvailable())
        return refuse(
            QStringLiteral("full access is not available: %1").arg(model_.commandStatus()));
    answerLater(
        [this, folder = *folder, level = *level, confirmed](QDBusMessage request) -> Task<void> {
            // Where the front end can ask, it asks; the command line's answer counts only where
            // it asked on its terminal.
            std::optional<PresetPrompts::Preset> answer;
            if (questionsOnTerminal_)
                answer.emplace(presets_.preset(Question::Kind::fullAccess,
                                               QString::fromStdString(folder.text()), confirmed));
            co_await model_.setAccess(folder, level);
            const auto found =
                std::find_if(model_.folders().begin(), model_.folders().end(),
                             [&folder](const ApprovedFolder& f) { return f.id == folder; });
            if (found != model_.folders().end() && accessOf(*found) == level)
                reply(request);
            else
                refuseLater(request, QStringLiteral("the access was not changed"));
        });
}

void CompanionService::RemoveFolder(const QString& id) {
    if (!callerAllowed())
        return;
    if (const std::optional<Uuid> folder = folderId(id))
        model_.removeFolder(*folder);
}

void CompanionService::Pause() {
    if (!callerAllowed())
        return;
    if (!model_.paired())
        return refuse(QStringLiteral("not paired: there is no access to pause"));
    if (!model_.paused())
        model_.togglePause();
}

void CompanionService::Resume() {
    if (!callerAllowed())
        return;
    if (!model_.paired())
        return refuse(QStringLiteral("not paired: there is no access to resume"));
    if (model_.paused())
        model_.togglePause();
}

void CompanionService::Disconnect() {
    if (!callerAllowed())
        return;
    if (!model_.paired())
        return refuse(QStringLiteral("not paired"));
    answerLater([this](QDBusMessage request) -> Task<void> {
        co_await model_.disconnect();
        if (model_.paired())
            refuseLater(request, model_.status());
        else
            reply(request);
    });
}

void CompanionService::Quit() {
    if (!callerAllowed())
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

} // namespace nelvo
