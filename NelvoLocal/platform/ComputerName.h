#pragma once

#include <QString>

namespace nelvo {

// The name people gave this computer: PRETTY_HOSTNAME from /etc/machine-info (what hostnamectl
// sets), else the host name; empty when there is neither.
QString computerName();

// The pretty host name in the text of a machine-info file (environment-style assignments, the value
// possibly quoted), or an empty text.
QString prettyHostname(const QByteArray& machineInfo);

} // namespace nelvo
