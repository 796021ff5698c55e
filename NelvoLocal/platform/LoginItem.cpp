#include "LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace nelvo {

namespace {

// Exec= quoting of the desktop entry format: the program in double quotes, with the double quote,
// backquote, dollar sign and backslash escaped, then every backslash doubled as the file's string
// escaping wants, so any install path starts exactly that program.
QString quotedProgram(const QString& program) {
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return QString(u'"' + quoted + u'"').replace(u'\\', QStringLiteral("\\\\"));
}

QByteArray entryText(const QString& program) {
    return QByteArrayLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=nelvo File Access\n"
               "Comment=Gives your nelvo workspace access to the folders you approve\n"
               "Exec=") +
           quotedProgram(program).toUtf8() +
           QByteArrayLiteral("\n"
                             "Icon=com.nelvo.local\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n");
}

bool hiddenOrDisabled(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false"))
            return true;
    }
    return false;
}

} // namespace

LoginItem::LoginItem(QString entryPath, QString program)
    : entryPath_(std::move(entryPath)), program_(std::move(program)) {}

LoginItem LoginItem::forUser(const QString& program) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return LoginItem(config + QStringLiteral("/autostart/com.nelvo.local.desktop"), program);
}

bool LoginItem::isEnabled() const {
    return QFileInfo(entryPath_).isFile() && !hiddenOrDisabled(entryPath_);
}

bool LoginItem::setEnabled(bool enabled) const {
    if (!enabled)
        return !QFileInfo::exists(entryPath_) || QFile::remove(entryPath_);
    if (!QDir().mkpath(QFileInfo(entryPath_).path()))
        return false;
    QSaveFile file(entryPath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(entryText(program_));
    return file.commit();
}

} // namespace nelvo
