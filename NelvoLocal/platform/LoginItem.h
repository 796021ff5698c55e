#pragma once

#include <QString>

namespace nelvo {

// Starting the companion when the user logs in: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/com.nelvo.local.desktop. It counts as enabled when it exists and is
// not hidden, as desktops read it.
class LoginItem {
public:
    // `program` is what the entry starts: the installed companion.
    LoginItem(QString entryPath, QString program);
    // The entry in the user's configuration directory (~/.config when XDG_CONFIG_HOME is unset).
    static LoginItem forUser(const QString& program);

    bool isEnabled() const;
    // Writes the entry whole (atomically, readable by the user only) or removes it. False when
    // the file system refused; an entry that is already as asked is no failure.
    bool setEnabled(bool enabled) const;

    const QString& entryPath() const { return entryPath_; }

private:
    QString entryPath_;
    QString program_;
};

} // namespace nelvo
