#pragma once

#include <QString>
#include <optional>

namespace nelvo {

// Longer than any link the workspace writes: a pairing code stays under 4096 characters.
inline constexpr qsizetype maxLinkLength = 8192;

// Why a link handed over on the command line or the bus is refused before the model sees it: too
// long, carrying control characters, or not one of the companion's links. Nothing when it may go
// on.
std::optional<QString> linkProblem(const QString& link);

} // namespace nelvo
