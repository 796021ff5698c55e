#include "LinkCheck.h"

#include "pairing/PairingLink.h"

#include <algorithm>

namespace nelvo {

std::optional<QString> linkProblem(const QString& link) {
    if (link.size() > maxLinkLength)
        return QStringLiteral("the link is too long");
    const bool control = std::any_of(link.begin(), link.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
    if (control)
        return QStringLiteral("the link contains control characters");
    if (!PairingLink::code(link) && !PairingLink::opensWindow(link))
        return QStringLiteral("not a nelvo-local pairing or open link");
    return std::nullopt;
}

} // namespace nelvo
