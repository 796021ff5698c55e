#pragma once

#include "Task.h"

#include <QNetworkReply>

namespace nelvo {

// Waits until `reply` has finished (at once if it already has). Cancelling the waiting task aborts
// the reply and ends the wait with TaskCancelled once the abort has finished it. Never delete a
// reply that is awaited: abort it, and release it with deleteLater after the wait.
Task<void> replyFinished(QNetworkReply* reply);

} // namespace nelvo
