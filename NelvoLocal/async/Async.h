#pragma once

// Tasks, cancellation and time for the companion's main thread.
//
// A cancellable coroutine returns Task<T>. Awaiting it runs it as part of the awaiting task;
// spawn() starts one as a task of its own and gives a TaskHandle to cancel it or await its value:
//
//     Task<QByteArray> fetch(QNetworkAccessManager& network, QUrl url) {
//         QNetworkReply* reply = network.get(QNetworkRequest(url));
//         auto release = qScopeGuard([reply] { reply->deleteLater(); }); // never delete awaited
//         co_await replyFinished(reply);            // cancelling aborts the reply
//         co_return reply->readAll();
//     }
//     TaskHandle<QByteArray> job = spawn([&] { return fetch(network, url); });
//     job.cancel();                                 // the waits inside end with TaskCancelled
//
// Every wait here honours the task's cancellation: a cancelled task's current wait ends promptly
// with TaskCancelled (catch it like any other error, or let it pass). `co_await
// checkCancellation()` throws when the task is cancelled; `co_await currentCancellation()` gives
// its token, for a cancellation handler (`token.onCancel(...)`, kept while the returned
// registration lives).
//
// Time: all protocol timing goes through Clock::current(), never QTimer or the system clock:
//
//     Clock& clock = Clock::current();
//     const Instant deadline = clock.now() + std::chrono::seconds(30);
//     co_await clock.sleepUntil(deadline);          // or clock.sleepFor(10s)
//     const WallTime stamp = clock.wallNow();       // timestamps only
//
// Signals and conditions: `auto text = co_await signalEmitted(socket,
// &QWebSocket::textMessageReceived);` (construct the SignalWait before triggering the emission if
// it may come at once), and `co_await until(socket, &QWebSocket::stateChanged, [&] { return …;
// });`. A deleted sender ends the wait with AwaitedObjectDestroyed instead of hanging. One-shot
// results from callbacks or other threads: a Completion<T> (settle it on the main thread;
// Scheduler::postToMainThread gets there).
//
// Blocking work: `co_await runOnWorker([=](std::stop_token stop) { return digest(path, stop); })`
// runs on a worker thread; cancellation asks it to stop and waits for it to end.
//
// GCC 12 pitfall (measured): an object built inside a co_await expression is destroyed twice when
// it is a lambda with captures that have destructors, a braced temporary `T{…}`, or a conversion
// temporary such as a lambda turned into std::function. Name such objects in a local first:
//     auto work = [path] { return digest(path); };   co_await runOnWorker(std::move(work));
// Calls returning the awaitable (`co_await clock.sleepFor(1s)`, `co_await fetch(url)`) are fine.
// Coroutine lambdas given to spawn() are kept alive by the task; other coroutine lambdas must not
// capture anything that dies before the coroutine ends.
//
// Tests: link tests/NelvoLocal/QtTestMain.cpp (a QCoreApplication on the Unix event dispatcher),
// install a VirtualClock with ScopedClock, and run the task with waitFor(): whenever the event loop
// is idle the virtual clock jumps to the next pending sleep, so minutes of protocol time take
// milliseconds. setAutoAdvance(false) plus advance(duration) steps time by hand.

#include "CancellationToken.h"
#include "Clock.h"
#include "Completion.h"
#include "Errors.h"
#include "ReplyWait.h"
#include "Scheduler.h"
#include "SignalWait.h"
#include "SystemClock.h"
#include "Task.h"
#include "TaskHandle.h"
#include "VirtualClock.h"
#include "WaitFor.h"
#include "Worker.h"
