#pragma once

#include "ProtocolLimits.h"
#include "async/Task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <chrono>

// The HTTP client of blob uploads (downloads go through BlobGet), and how a single exchange with
// it is awaited.
namespace nelvo::BlobTransfer {

// A request ends when nothing has moved for this long...
inline constexpr std::chrono::seconds idleLimit{60};
// ...or when it has taken this long in all.
inline constexpr std::chrono::seconds timeout = limits::fileOperation;

// Created on first use (main thread), kept until the application ends. Keeps nothing on disk,
// follows no redirect and uses the proxy the desktop configures.
QNetworkAccessManager& session();

// Waits until `reply` has finished and gives its HTTP status. Aborts it when idle or over time
// (TimedOut) or when the task is cancelled (TaskCancelled); a reply without an HTTP status throws
// HttpClientError. The caller still owns the reply.
Task<int> httpStatus(QNetworkReply* reply);

} // namespace nelvo::BlobTransfer
