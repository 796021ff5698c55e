#pragma once

#include "Connection.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>

// Waits on the event loop for the asynchronous keychain calls, so tests read straight through.
namespace nelvo::stored {

// Runs `start(context, finish)` and the event loop until `finish` is called or the limit passes.
template <typename Start> bool runUntilFinished(Start start) {
    bool finished = false;
    QEventLoop loop;
    start(&loop, [&] {
        finished = true;
        loop.quit();
    });
    if (!finished) {
        QTimer::singleShot(std::chrono::seconds(20), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return finished;
}

inline std::optional<Connection> load() {
    std::optional<Connection> result;
    const bool finished = runUntilFinished([&](QObject* context, auto finish) {
        Connection::load(context, [&, finish](std::optional<Connection> loaded) {
            result = std::move(loaded);
            finish();
        });
    });
    EXPECT_TRUE(finished) << "load never finished";
    return result;
}

inline std::optional<ConnectionError> save(const Connection& connection) {
    std::optional<ConnectionError> result;
    const bool finished = runUntilFinished([&](QObject* context, auto finish) {
        connection.save(context, [&, finish](std::optional<ConnectionError> error) {
            result = std::move(error);
            finish();
        });
    });
    EXPECT_TRUE(finished) << "save never finished";
    return result;
}

inline void remove() {
    const bool finished = runUntilFinished(
        [&](QObject* context, auto finish) { Connection::deleteStored(context, finish); });
    EXPECT_TRUE(finished) << "delete never finished";
}

} // namespace nelvo::stored
