#pragma once

#include <QString>

namespace nelvo::stored_keys {

// The companion's per-user stored values, in the settings file below. The credential is never
// among them: it lives in the Secret Service.
inline constexpr char folders[] = "folders";
inline constexpr char paused[] = "paused";
inline constexpr char acceptedCommands[] = "acceptedCommands";

// $XDG_CONFIG_HOME/nelvo/nelvo-local.conf (~/.config when the variable is unset). Two companions
// share the file only if they share XDG_CONFIG_HOME: tests give each run its own.
QString settingsFilePath();

} // namespace nelvo::stored_keys
