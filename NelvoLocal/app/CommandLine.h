#pragma once

#include <QStringList>

namespace nelvo::command_line {

// Whether `arguments` (without the program name) name a command-line verb rather than starting
// the companion.
bool isCommand(const QStringList& arguments);

// Carries out one command against the running companion over the session bus and returns the
// exit status: 0 done, 1 refused or no companion running, 2 a malformed command. Errors are one
// line on standard error. Needs a QCoreApplication.
int run(const QStringList& arguments);

// What `nelvo-local --help` prints.
QString usage();

} // namespace nelvo::command_line
