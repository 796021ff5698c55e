#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace nelvo {

// Whether the desktop is in dark mode: the portal's colour-scheme preference where a portal
// answers, else the lightness of the application palette. Follows changes of either at once.
class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    explicit Appearance(QObject* parent = nullptr);

    bool dark() const { return dark_; }
    // For previews and tests; the desktop's next change wins again.
    void setDark(bool dark);

signals:
    void darkChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readPortal();
    void followPalette();
    // The portal's preference: 1 dark, 2 light, 0 or absent: none.
    void applyScheme(uint scheme);

    bool dark_ = false;
    bool portalDecides_ = false;
};

} // namespace nelvo
