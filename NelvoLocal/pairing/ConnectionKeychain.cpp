// The stored connection's home in the desktop's keyring (the Secret Service, or KWallet on Plasma),
// reached through the nelvo-keychain helper: one short-lived process per call, so the keyring's
// libraries never stay mapped in the companion.

#include "Connection.h"
#include "KeychainHelper.h"

namespace nelvo {

namespace {

using keychain_wire::Operation;
using keychain_wire::Request;

Task<void> store(Request request) {
    const auto reply = co_await keychain_helper::call(std::move(request), WhenCancelled::ignore);
    if (!reply)
        throw ConnectionError(ConnectionError::keychain,
                              QStringLiteral("the keyring helper did not answer"));
    if (reply->error)
        throw ConnectionError(ConnectionError::keychain, QString::fromStdString(*reply->error));
}

} // namespace

Task<std::optional<Connection>> Connection::load() {
    Request request{.operation = Operation::load};
    const auto reply = co_await keychain_helper::call(std::move(request), WhenCancelled::endWait);
    // A locked keyring, a missing one, a missing item and a failed helper all read as "not
    // paired".
    if (!reply || !reply->secret)
        co_return std::nullopt;
    co_return fromJson(QByteArrayView(*reply->secret));
}

Task<void> Connection::save() const {
    return store(Request{.operation = Operation::save, .secret = toJson().toStdString()});
}

Task<void> Connection::deleteStored() {
    Request request{.operation = Operation::remove};
    // Whatever the keyring answers, the item is as gone as this device can make it.
    co_await keychain_helper::call(std::move(request), WhenCancelled::ignore);
}

} // namespace nelvo
