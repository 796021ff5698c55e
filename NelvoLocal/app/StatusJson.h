#pragma once

#include "model/CompanionModel.h"

#include <QJsonObject>

namespace nelvo {

// The model's observable state as the command line's `status --json` prints it: exactly the keys
// paired, online, paused, loading, connecting, busy, status, statusIsRoutine, commandsAvailable,
// commandStatus, launchAtLogin and folders (each with id, name, path and access).
QJsonObject statusJson(const CompanionModel& model);

// "view", "edit" or "full".
QString accessName(FolderAccess access);
std::optional<FolderAccess> accessNamed(const QString& name);

} // namespace nelvo
