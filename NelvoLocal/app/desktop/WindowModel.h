#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace nelvo {

class CompanionModel;

// The model as the window's QML sees it: its state as plain values and its operations by folder id
// text. The window only reads these and calls them; it changes nothing itself.
class WindowModel : public QObject {
    Q_OBJECT
    // Each folder as {id, name, access}, access one of "view", "edit", "full".
    Q_PROPERTY(QVariantList folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(bool commandsAvailable READ commandsAvailable NOTIFY stateChanged)
    Q_PROPERTY(QString commandStatus READ commandStatus NOTIFY stateChanged)
    Q_PROPERTY(bool paired READ paired NOTIFY stateChanged)
    Q_PROPERTY(bool online READ online NOTIFY stateChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool statusIsRoutine READ statusIsRoutine NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY stateChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY stateChanged)
    Q_PROPERTY(QString notConnectedText READ notConnectedText CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    // The title of each level, by "view", "edit", "full".
    Q_PROPERTY(QVariantMap accessTitles READ accessTitles CONSTANT)

public:
    WindowModel(CompanionModel& model, QString version, QObject* parent = nullptr);

    QVariantList folders() const;
    bool commandsAvailable() const;
    QString commandStatus() const;
    bool paired() const;
    bool online() const;
    bool paused() const;
    QString status() const;
    bool statusIsRoutine() const;
    bool loading() const;
    bool connecting() const;
    bool launchAtLogin() const;
    QString notConnectedText() const;
    QString version() const { return version_; }
    QVariantMap accessTitles() const;

    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void setAccess(const QString& id, const QString& access);
    Q_INVOKABLE void removeFolder(const QString& id);
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);
    Q_INVOKABLE void disconnect();

signals:
    void foldersChanged();
    void stateChanged();
    // The access option that asked for a change may close its pop-up now.
    void accessSet(const QString& id);

private:
    CompanionModel& model_;
    QString version_;
};

} // namespace nelvo
