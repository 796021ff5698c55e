// The reference for the headless idle figure: the least a companion without a window can be, a Qt
// program that answers on the session bus and can speak HTTPS to its server (a network access
// manager with the TLS back end loaded), and nothing else.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QNetworkAccessManager>
#include <QSslSocket>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().registerService(QStringLiteral("com.nelvo.bench.Idle")))
        return 1;
    QNetworkAccessManager network;
    if (!QSslSocket::supportsSsl())
        return 1;
    return app.exec();
}
