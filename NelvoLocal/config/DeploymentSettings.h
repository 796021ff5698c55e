#pragma once

#include <QRegularExpression>
#include <QStringList>

namespace nelvo::deployment {

// Fixed for each build and never edited by users. Tests do not weaken them: they map these names to
// loopback peers inside a private network namespace.

// Servers a pairing link may name.
const QStringList& apiHosts();
// Preview servers, matched against the whole lower-case host.
const QRegularExpression& previewHostPattern();
// Hosts that accept block uploads above 32 MiB through the upload front door.
const QStringList& uploadFrontDoorHosts();
// Every storage account host ends with this; the bare suffix itself is not a host.
const QString& blobHostSuffix();

} // namespace nelvo::deployment
