#include "async/Async.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace nelvo;
using namespace std::chrono_literals;

namespace {

class Emitter : public QObject {
    Q_OBJECT
signals:
    void valueChanged(int value);
    void pair(const QString& name, int count);
};

// Cancels `task` after `delay` of virtual time.
TaskHandle<void> cancelAfter(Duration delay, std::function<void()> cancel) {
    return spawn([delay, cancel]() -> Task<void> {
        co_await Clock::current().sleepFor(delay);
        cancel();
    });
}

class WaitsTest : public testing::Test {
protected:
    VirtualClock clock;
    ScopedClock scope{clock};
};

} // namespace

TEST_F(WaitsTest, SignalWaitDeliversArgumentsAndSeesEarlyEmissions) {
    Emitter emitter;
    auto waiter = spawn([&]() -> Task<int> {
        SignalWait wait = signalEmitted(&emitter, &Emitter::valueChanged);
        emit emitter.valueChanged(7); // before the await: still seen
        emit emitter.valueChanged(8); // later emissions are ignored
        co_return co_await wait;
    });
    EXPECT_EQ(waitFor(waiter), 7);

    auto both = spawn([&]() -> Task<std::tuple<QString, int>> {
        co_return co_await signalEmitted(&emitter, &Emitter::pair);
    });
    auto sender = spawn([&]() -> Task<void> {
        co_await Clock::current().sleepFor(1s);
        emit emitter.pair("files", 3);
    });
    EXPECT_EQ(waitFor(both), std::make_tuple(QString("files"), 3));
    waitFor(sender);
}

TEST_F(WaitsTest, DeletedSenderEndsTheWaitInsteadOfHanging) {
    auto* emitter = new Emitter;
    auto waiter = spawn(
        [emitter]() -> Task<void> { co_await signalEmitted(emitter, &Emitter::valueChanged); });
    auto deleter = cancelAfter(1s, [emitter] { delete emitter; });
    EXPECT_THROW(waitFor(waiter), AwaitedObjectDestroyed);
    waitFor(deleter);
}

TEST_F(WaitsTest, ConditionIsCheckedAtStartAndAfterEachEmission) {
    Emitter emitter;
    int current = 0;
    QObject::connect(&emitter, &Emitter::valueChanged, [&](int value) { current = value; });
    auto waiter = spawn([&]() -> Task<Instant> {
        co_await until(&emitter, &Emitter::valueChanged, [&] { return current >= 3; });
        co_return Clock::current().now();
    });
    auto counter = spawn([&]() -> Task<void> {
        for (int value = 1; value <= 5; ++value) {
            co_await Clock::current().sleepFor(1s);
            emit emitter.valueChanged(value);
        }
    });
    const Instant start = clock.now();
    EXPECT_EQ(waitFor(waiter) - start, 3s);
    waitFor(counter);

    auto already = spawn([&]() -> Task<void> {
        co_await until(&emitter, &Emitter::valueChanged, [&] { return current == 5; });
    });
    EXPECT_NO_THROW(waitFor(already));
}

TEST_F(WaitsTest, CancelledSignalWaitEndsPromptly) {
    Emitter emitter;
    auto waiter =
        spawn([&]() -> Task<void> { co_await signalEmitted(&emitter, &Emitter::valueChanged); });
    auto canceller = cancelAfter(2s, [waiter] { waiter.cancel(); });
    const Instant start = clock.now();
    EXPECT_THROW(waitFor(waiter), TaskCancelled);
    EXPECT_EQ(clock.now() - start, 2s);
    waitFor(canceller);
}

TEST_F(WaitsTest, CompletionFirstResultWinsAndCancelledWaitDiscardsLateOnes) {
    Completion<int> answer;
    EXPECT_TRUE(answer.succeed(1));
    EXPECT_FALSE(answer.succeed(2));
    EXPECT_FALSE(answer.fail(std::runtime_error("late")));
    EXPECT_EQ(waitFor([answer]() -> Task<int> { co_return co_await answer; }), 1);

    Completion<int> never;
    auto waiter = spawn([never]() -> Task<int> { co_return co_await never; });
    waiter.cancel();
    EXPECT_THROW(waitFor(waiter), TaskCancelled);
    EXPECT_TRUE(never.succeed(3)); // nobody waits any more; the value is simply dropped
}

TEST_F(WaitsTest, AlreadyCancelledTaskDoesNotSleep) {
    auto task = spawn([]() -> Task<void> { co_await Clock::current().sleepFor(1s); });
    task.cancel();
    const Instant start = clock.now();
    EXPECT_THROW(waitFor(task), TaskCancelled);
    EXPECT_EQ(clock.now(), start);
}

TEST_F(WaitsTest, WorkerResultAndErrorComeBackOnTheMainThread) {
    auto* mainThread = QThread::currentThread();
    QThread* workerThread = nullptr;
    const int value = waitFor([&]() -> Task<int> {
        const int result = co_await runOnWorker([&] {
            workerThread = QThread::currentThread();
            return 6 * 7;
        });
        EXPECT_EQ(QThread::currentThread(), mainThread);
        co_return result;
    });
    EXPECT_EQ(value, 42);
    EXPECT_NE(workerThread, mainThread);

    auto failing = [] { return runOnWorker([] { throw std::runtime_error("disk"); }); };
    EXPECT_THROW(waitFor(failing), std::runtime_error);
}

TEST_F(WaitsTest, CancellingAWorkerWaitStopsTheWorkAndWaitsForIt) {
    std::atomic<bool> finished = false;
    auto task = spawn([&]() -> Task<int> {
        co_return co_await runOnWorker([&](std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
            finished = true;
            return 1;
        });
    });
    // Virtual time stands still while a job is out: this sleeper wakes only after the job ended.
    auto sleeper = spawn([&]() -> Task<bool> {
        co_await Clock::current().sleepFor(1s);
        co_return finished.load();
    });
    QTimer::singleShot(30, [task] { task.cancel(); }); // real time
    EXPECT_THROW(waitFor(task), TaskCancelled);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(waitFor(sleeper));
}

TEST_F(WaitsTest, CancelledReplyWaitAbortsTheReply) {
    QTcpServer silentServer; // accepts and never answers
    ASSERT_TRUE(silentServer.listen(QHostAddress::LocalHost));
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(
        QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/").arg(silentServer.serverPort()))));
    auto waiter = spawn([reply]() -> Task<void> { co_await replyFinished(reply); });
    // Real time: let the request reach the server before cancelling.
    QTimer::singleShot(50, [waiter] { waiter.cancel(); });
    clock.setAutoAdvance(false);
    EXPECT_THROW(waitFor(waiter), TaskCancelled);
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    reply->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#include "WaitsTest.moc"
