#include "FolderPicker.h"

#include "async/Completion.h"
#include "async/SignalWait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileDialog>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QUrl>
#include <QVariantMap>

namespace nelvo {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal answers on a request object whose path the caller can know in advance, so the
// answer cannot arrive before we listen for it.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    explicit PortalRequest(QDBusConnection bus) : bus_(std::move(bus)) {
        const QString token = QStringLiteral("nelvo%1").arg(QRandomGenerator::global()->generate(),
                                                            8, 16, QLatin1Char('0'));
        QString sender = bus_.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        handleToken = token;
        path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        bus_.connect(portalService, path, QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Response"), this, SLOT(received(uint, QVariantMap)));
    }
    ~PortalRequest() override {
        bus_.disconnect(portalService, path, QStringLiteral("org.freedesktop.portal.Request"),
                        QStringLiteral("Response"), this, SLOT(received(uint, QVariantMap)));
    }

    QString handleToken;
    QString path;
    // The chosen directory, or nothing when the user cancelled.
    Completion<std::optional<QString>> chosen;

public slots:
    void received(uint response, const QVariantMap& results) {
        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        if (response != 0 || uris.isEmpty()) {
            chosen.succeed(std::nullopt);
            return;
        }
        const QUrl url(uris.first());
        chosen.succeed(url.isLocalFile() ? std::optional(url.toLocalFile()) : std::nullopt);
    }

private:
    QDBusConnection bus_;
};

// Nothing when no portal took the request: the caller falls back to its own dialog.
Task<std::optional<std::optional<QString>>> throughPortal(const FolderChoice& choice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    PortalRequest request(bus);
    QDBusMessage open = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.portal.FileChooser"),
        QStringLiteral("OpenFile"));
    open << QString() << choice.message
         << QVariantMap{{QStringLiteral("handle_token"), request.handleToken},
                        {QStringLiteral("accept_label"), choice.confirmButton},
                        {QStringLiteral("directory"), true},
                        {QStringLiteral("modal"), true}};
    Completion<bool> accepted;
    QDBusPendingCallWatcher watcher(bus.asyncCall(open));
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished,
                     [accepted](QDBusPendingCallWatcher* call) {
                         accepted.succeed(!QDBusPendingReply<QDBusObjectPath>(*call).isError());
                     });
    if (!co_await accepted)
        co_return std::nullopt;
    co_return co_await request.chosen;
}

Task<std::optional<QString>> throughDialog(const FolderChoice& choice) {
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, choice.message);
    auto release = qScopeGuard([dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, choice.confirmButton);
    dialog->open();
    const int result = co_await signalEmitted(dialog.data(), &QDialog::finished);
    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

} // namespace

Task<std::optional<QString>> pickFolder(FolderChoice choice) {
    if (auto fromPortal = co_await throughPortal(choice))
        co_return *fromPortal;
    co_return co_await throughDialog(choice);
}

} // namespace nelvo

#include "FolderPicker.moc"
