#pragma once

#include "Connection.h"
#include "async/TaskHandle.h"
#include "async/WaitFor.h"

#include <optional>

// The keychain calls run to their end on the event loop, so tests read straight through.
namespace nelvo::stored {

inline std::optional<Connection> load() {
    return waitFor([] { return Connection::load(); });
}

// The error saving ended with, or nothing when it succeeded.
inline std::optional<ConnectionError> save(const Connection& connection) {
    try {
        waitFor([&connection] { return connection.save(); });
        return std::nullopt;
    } catch (const ConnectionError& error) {
        return error;
    }
}

inline void remove() {
    waitFor([] { return Connection::deleteStored(); });
}

} // namespace nelvo::stored
