#include "ConnectionLog.h"

#include <QFileInfo>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace nelvo {

Q_LOGGING_CATEGORY(connectionLog, "com.nelvo.local.connection", QtWarningMsg)

namespace {

int journalPriority(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return LOG_DEBUG;
    case QtInfoMsg:
        return LOG_INFO;
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
        return LOG_ERR;
    case QtFatalMsg:
        return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void toJournal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = message.toUtf8();
    sd_journal_send("MESSAGE=%s", text.constData(), "PRIORITY=%d", journalPriority(type),
                    "SYSLOG_IDENTIFIER=nelvo-local", "QT_CATEGORY=%s",
                    context.category ? context.category : "default", nullptr);
}

} // namespace

void routeLogToJournal() {
    // Someone at a terminal reads stderr; a desktop session's programs are read in the journal.
    const bool journalPresent = QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"));
    if (journalPresent && !isatty(STDERR_FILENO))
        qInstallMessageHandler(toJournal);
}

} // namespace nelvo
