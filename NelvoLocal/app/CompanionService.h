#pragma once

#include "PresetPrompts.h"
#include "async/TaskHandle.h"
#include "model/CompanionModel.h"

#include <QDBusContext>
#include <QObject>
#include <vector>

namespace nelvo {

// The running companion on the session bus: what a second start and the command line ask of it.
// Every request is checked before the model sees it, and a refused one answers with one line
// (bus::refusedError) and changes nothing. Only processes of the same user are served.
class CompanionService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.nelvo.local.Companion")
public:
    // `questionsOnTerminal`: the front end cannot ask (no display), so the command line asks.
    CompanionService(CompanionModel& model, PresetPrompts& presets, bool questionsOnTerminal,
                     QObject* parent = nullptr);
    ~CompanionService() override;

public slots:
    void Open(const QString& link);
    void ShowWindow();
    bool QuestionsOnTerminal();
    QString Status();
    // Replies whether the computer is now paired with the link's server.
    bool Pair(const QString& link, bool confirmed, bool keepFolders);
    // Replies the new folder's id.
    QString AddFolder(const QString& path);
    void SetAccess(const QString& id, const QString& access, bool confirmed);
    void RemoveFolder(const QString& id);
    void Pause();
    void Resume();
    void Disconnect();
    void Quit();

private:
    bool callerAllowed();
    void refuse(const QString& text);
    std::optional<Uuid> folderId(const QString& text);
    // Answers the request later, from `work`, which replies through the message it is given.
    void answerLater(std::function<Task<void>(QDBusMessage request)> work);
    void reply(const QDBusMessage& request, const QVariant& value = {});
    void refuseLater(const QDBusMessage& request, const QString& text);

    CompanionModel& model_;
    PresetPrompts& presets_;
    bool questionsOnTerminal_;
    std::vector<TaskHandle<void>> tasks_;
};

} // namespace nelvo
