#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace nelvo::PairingLink {

// Link schemes the companion answers to, compared after lower-casing the link's scheme.
const QStringList& schemes();

// The pairing code carried by a "pair" link (percent-decoded), or nothing when `link` is not
// exactly such a link. Takes the link as received: the host is compared as written, before any
// normalisation a URL parser applies.
std::optional<QString> code(const QString& link);

// Whether `link` is the bare "open" link that asks for the companion's window.
bool opensWindow(const QString& link);

} // namespace nelvo::PairingLink
