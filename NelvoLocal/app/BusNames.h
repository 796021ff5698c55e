#pragma once

#include <QString>

// How the running companion and its command line find each other on the session bus.
namespace nelvo::bus {

inline const QString serviceName = QStringLiteral("com.nelvo.local");
inline const QString objectPath = QStringLiteral("/com/nelvo/local");
inline const QString interfaceName = QStringLiteral("com.nelvo.local.Companion");
// The error every refused request answers with; its message is the one line shown to the user.
inline const QString refusedError = QStringLiteral("com.nelvo.local.Error.Refused");

} // namespace nelvo::bus
