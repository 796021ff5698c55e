#include "BackgroundWriter.h"

#include "async/Async.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <mutex>
#include <semaphore>
#include <vector>

using namespace nelvo;

namespace {

// Records what was written; each write says it began, then waits for its turn.
struct Store {
    std::counting_semaphore<16> began{0};
    std::counting_semaphore<16> turns{0};
    std::mutex mutex;
    std::vector<QByteArray> written;

    BackgroundWriter::Job job(QByteArray value) {
        return [this, value] {
            began.release();
            turns.acquire();
            const std::lock_guard lock(mutex);
            written.push_back(value);
        };
    }
    std::vector<QByteArray> values() {
        const std::lock_guard lock(mutex);
        return written;
    }
    // Runs the event loop until a write is under way on the worker.
    void waitUntilWriting() {
        while (!began.try_acquire())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// Values asked for while a write is under way are folded into one, the newest, and every waiter
// is told once a value at least as new as its own is in the store.
TEST(BackgroundWriterTest, WritesInOrderSkippingValuesAlreadyReplaced) {
    Store store;
    BackgroundWriter writer;
    const Completion<void> first = writer.write(store.job("1"));
    store.waitUntilWriting();
    const Completion<void> second = writer.write(store.job("2"));
    const Completion<void> third = writer.write(store.job("3"));
    store.turns.release(2);
    waitFor([&]() -> Task<void> {
        co_await first;
        co_await second;
        co_await third;
    });
    EXPECT_EQ(store.values(), (std::vector<QByteArray>{"1", "3"}));
}

// Going away waits for the write under way and makes the one still pending, also when the writer
// had not begun yet.
TEST(BackgroundWriterTest, NothingAskedForIsLostWhenTheWriterGoes) {
    Store store;
    store.turns.release(3);
    {
        BackgroundWriter writer;
        writer.write(store.job("1"));
        store.waitUntilWriting();
        writer.write(store.job("2"));
    }
    EXPECT_EQ(store.values(), (std::vector<QByteArray>{"1", "2"}));
    {
        BackgroundWriter writer;
        writer.write(store.job("3"));
    }
    EXPECT_EQ(store.values().back(), QByteArray("3"));
    settleTasks();
}

} // namespace
