#include "PairingLink.h"

#include "CharacterCount.h"

#include <QUrl>

namespace nelvo::PairingLink {

namespace {

constexpr qsizetype codeLimit = 4096;

struct ParsedLink {
    QUrl url;
    QString host; // exactly as written in the link
};

// The host as written: QUrl lower-cases hosts, and a "PAIR" link must not pass as "pair".
QString writtenHost(const QString& link, const QUrl& url) {
    const QString prefix = url.scheme() + QLatin1String("://");
    if (!link.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    const qsizetype start = prefix.size();
    qsizetype end = start;
    while (end < link.size() && link[end] != u'/' && link[end] != u'?' && link[end] != u'#')
        ++end;
    const QString authority = link.mid(start, end - start);
    return authority.section(u':', 0, 0);
}

// A link with one of our schemes, a host, and no user, password or fragment.
std::optional<ParsedLink> parse(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || !schemes().contains(url.scheme().toLower()))
        return std::nullopt;
    if (!url.userInfo().isNull() || url.hasFragment())
        return std::nullopt;
    return ParsedLink{url, writtenHost(link, url)};
}

} // namespace

const QStringList& schemes() {
    static const QStringList names{QStringLiteral("nelvo-local"),
                                   QStringLiteral("nelvo-local-develop")};
    return names;
}

std::optional<QString> code(const QString& link) {
    const std::optional<ParsedLink> parsed = parse(link);
    if (!parsed || parsed->host != QLatin1String("pair") || !parsed->url.hasQuery())
        return std::nullopt;
    // Split by hand: QUrlQuery quietly drops empty items, and "code=…&" has two items.
    const QStringList items = parsed->url.query(QUrl::FullyEncoded).split(u'&');
    if (items.size() != 1)
        return std::nullopt;
    const qsizetype equals = items.front().indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QString name = QUrl::fromPercentEncoding(items.front().left(equals).toUtf8());
    const QString value = QUrl::fromPercentEncoding(items.front().mid(equals + 1).toUtf8());
    if (name != QLatin1String("code") || value.isEmpty() || characterCount(value) >= codeLimit)
        return std::nullopt;
    return value;
}

bool opensWindow(const QString& link) {
    const std::optional<ParsedLink> parsed = parse(link);
    return parsed && parsed->host == QLatin1String("open") && !parsed->url.hasQuery();
}

} // namespace nelvo::PairingLink
