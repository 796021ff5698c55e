#include "ComputerName.h"

#include <QFile>
#include <QList>
#include <QSysInfo>

namespace nelvo {

namespace {

// Undoes the shell quoting systemd writes: surrounding double or single quotes and backslash
// escapes inside double quotes.
QByteArray unquoted(QByteArray value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return value.mid(1, value.size() - 2);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    QByteArray text;
    for (qsizetype at = 1; at < value.size() - 1; ++at) {
        if (value[at] == '\\' && at + 1 < value.size() - 1)
            ++at;
        text.append(value[at]);
    }
    return text;
}

} // namespace

QString prettyHostname(const QByteArray& machineInfo) {
    static const QByteArray key = "PRETTY_HOSTNAME=";
    for (const QByteArray& line : machineInfo.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith(key))
            return QString::fromUtf8(unquoted(trimmed.mid(key.size()))).trimmed();
    }
    return {};
}

QString computerName() {
    QFile machineInfo(QStringLiteral("/etc/machine-info"));
    if (machineInfo.open(QIODevice::ReadOnly)) {
        const QString pretty = prettyHostname(machineInfo.read(64 * 1024));
        if (!pretty.isEmpty())
            return pretty;
    }
    return QSysInfo::machineHostName();
}

} // namespace nelvo
