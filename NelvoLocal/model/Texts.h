#pragma once

#include "FolderAccessLevel.h"
#include "Prompts.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>

namespace nelvo {

// The status lines the model shows, one per situation.
enum class Status {
    notConnected,
    checkingSavedConnection,
    reconnecting,
    connected,
    paused,
    offline,
    updateRequired,
    folderLimit,
    folderNotApproved,
    loginSettingsFailed,
    connecting,
    invalidLink,
    couldNotConnect,
    disconnectFailed,
};

// Every text the model shows the user, in English as the translation source. Texts that travel to
// the server are not here: they never change with the language.
class Texts {
    Q_DECLARE_TR_FUNCTIONS(Texts)
public:
    static QString status(Status status);
    // False for a message the window presents as a notice rather than a state line.
    static bool isRoutine(Status status);
    // The status while a command runs in a folder; routine.
    static QString workingIn(const QString& folderName);

    // What full access waits for until the command service's safety check has run.
    static QString checkingFullAccess();
    // Why full access stays off; `reason` is the safety check's own sentence.
    static QString safetyCheckFailed(const QString& reason);

    static QString accessTitle(FolderAccess access);

    static FolderChoice folderChoice();
    static Question fullAccess(const QString& folderName);
    static Question keepFolders(const QUrl& server);
    static Question pairing(const QUrl& server);
    static Question disconnect();
};

} // namespace nelvo
