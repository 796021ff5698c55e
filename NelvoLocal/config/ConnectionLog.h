#pragma once

#include <QLoggingCategory>

namespace nelvo {

// The companion's one logging category, "com.nelvo.local.connection": hub failures and warnings.
// Errors and warnings are on by default; QT_LOGGING_RULES="com.nelvo.local.*=true" shows the rest.
Q_DECLARE_LOGGING_CATEGORY(connectionLog)

// Sends every Qt log message to the systemd journal (SYSLOG_IDENTIFIER=nelvo-local, the category
// in QT_CATEGORY) when the process runs without a terminal and a journal is there; otherwise
// messages stay on stderr. Call once, early in main().
void routeLogToJournal();

} // namespace nelvo
