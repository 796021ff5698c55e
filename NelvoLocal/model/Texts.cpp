#include "Texts.h"

#include <algorithm>
#include <array>

namespace nelvo {

namespace {

struct StatusLine {
    Status status;
    const char* text;
    bool routine;
};

constexpr std::array statusLines{
    StatusLine{Status::notConnected,
               QT_TRANSLATE_NOOP("Texts", "Not connected. Choose Connect this computer in the "
                                          "nelvo desktop app."),
               false},
    StatusLine{Status::checkingSavedConnection,
               QT_TRANSLATE_NOOP("Texts", "Checking the saved connection…"), true},
    StatusLine{Status::reconnecting, QT_TRANSLATE_NOOP("Texts", "Reconnecting…"), true},
    StatusLine{Status::connected, QT_TRANSLATE_NOOP("Texts", "Connected"), true},
    StatusLine{Status::paused, QT_TRANSLATE_NOOP("Texts", "Access paused"), true},
    StatusLine{Status::offline,
               QT_TRANSLATE_NOOP("Texts", "Offline · reconnecting. No new file access is "
                                          "available."),
               true},
    StatusLine{Status::updateRequired,
               QT_TRANSLATE_NOOP("Texts", "Update the nelvo desktop app to keep using local "
                                          "folders."),
               false},
    StatusLine{Status::folderLimit, QT_TRANSLATE_NOOP("Texts", "You can approve up to 16 folders."),
               false},
    StatusLine{Status::folderNotApproved,
               QT_TRANSLATE_NOOP("Texts", "Could not approve that folder. Select it again."),
               false},
    StatusLine{Status::loginSettingsFailed,
               QT_TRANSLATE_NOOP("Texts", "Could not change login settings. Check your desktop's "
                                          "startup applications settings."),
               false},
    StatusLine{Status::connecting, QT_TRANSLATE_NOOP("Texts", "Connecting…"), true},
    StatusLine{Status::invalidLink,
               QT_TRANSLATE_NOOP("Texts", "The connection link is invalid. Choose Connect this "
                                          "computer in nelvo again."),
               false},
    StatusLine{Status::couldNotConnect,
               QT_TRANSLATE_NOOP("Texts", "Could not connect this computer. Choose Connect this "
                                          "computer in nelvo again."),
               false},
    StatusLine{Status::disconnectFailed,
               QT_TRANSLATE_NOOP("Texts", "Access paused. To disconnect, try again when online or "
                                          "remove this computer in nelvo."),
               false},
};

const StatusLine& lineOf(Status status) {
    return *std::find_if(statusLines.begin(), statusLines.end(),
                         [status](const StatusLine& line) { return line.status == status; });
}

// The server as the user knows it: its host name, or the product name when the URL has none.
QString serverName(const QUrl& server) {
    return server.host().isEmpty() ? QStringLiteral("nelvo") : server.host();
}

} // namespace

QString Texts::status(Status status) {
    return tr(lineOf(status).text);
}

bool Texts::isRoutine(Status status) {
    return lineOf(status).routine;
}

QString Texts::workingIn(const QString& folderName) {
    return tr("Working in %1").arg(folderName);
}

QString Texts::checkingFullAccess() {
    return tr("Checking full access…");
}

QString Texts::safetyCheckFailed(const QString& reason) {
    return tr("Full access is off because the safety check failed: %1 View and edit still work.")
        .arg(reason);
}

QString Texts::accessTitle(FolderAccess access) {
    switch (access) {
    case FolderAccess::view:
        return tr("Can view");
    case FolderAccess::edit:
        return tr("Can edit");
    case FolderAccess::full:
        return tr("Full access");
    }
    return {};
}

FolderChoice Texts::folderChoice() {
    return {.confirmButton = tr("Add folder"),
            .message = tr("nelvo AI can view this folder in chats where you turn it on. Files it "
                          "opens are sent to nelvo.")};
}

Question Texts::fullAccess(const QString& folderName) {
    return {.kind = Question::Kind::fullAccess,
            .message = tr("Give full access to %1?").arg(folderName),
            .detail = tr("nelvo AI can then run tools such as scripts or git in this folder. They "
                         "can change or delete any file in it, also files you are editing. Give "
                         "full access only to folders you trust it to change."),
            .confirmButton = tr("Give full access"),
            .declineButton = tr("Cancel")};
}

Question Texts::keepFolders(const QUrl& server) {
    return {.kind = Question::Kind::keepFolders,
            .message = tr("Keep your approved folders for this connection?"),
            .detail = tr("This computer is now connected to %1. Kept folders are set to Can view "
                         "until you change them.")
                          .arg(serverName(server)),
            .confirmButton = tr("Keep folders"),
            .declineButton = tr("Remove folders")};
}

Question Texts::pairing(const QUrl& server) {
    return {.kind = Question::Kind::pairing,
            .message = tr("Connect this computer to nelvo?"),
            .detail = tr("nelvo AI can then use the folders you add in nelvo File Access, in chats "
                         "where you turn them on. Continue only if you chose Connect this computer "
                         "in nelvo just now.\n\nServer: %1")
                          .arg(serverName(server)),
            .confirmButton = tr("Connect"),
            .declineButton = tr("Cancel")};
}

Question Texts::disconnect() {
    return {.kind = Question::Kind::disconnect,
            .message = tr("Disconnect this computer?"),
            .detail = tr("nelvo AI can no longer use folders on this computer, and nelvo File "
                         "Access quits. To connect again, choose Connect this computer in the "
                         "nelvo desktop app."),
            .confirmButton = tr("Disconnect"),
            .declineButton = tr("Cancel")};
}

} // namespace nelvo
