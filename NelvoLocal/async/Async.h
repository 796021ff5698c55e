#pragma once

// Tasks, cancellation and time for the companion's main thread.
//
// Why not QCoro (Debian 12 ships 0.8): its waits cannot be cancelled from outside a task, and a
// command's lease, a time limit or the user must be able to stop whatever a task is waiting for
// (a reply, a sleep, a worker) and have the task unwind through its own error handling; its
// timeouts run on QTimer's real time, while every protocol limit here must run on one replaceable
// Clock so that tests pass minutes in milliseconds; and it resumes a coroutine inside the signal
// emission that woke it, where the emitting object may be deleted by the resumed code.
//
// Invariants the library keeps, and which code using it may rely on:
// - No suspended frame is destroyed. A Task's frame is destroyed by the Task object that owns it,
//   either before it ever ran or after it has finished (its final suspension hands control back
//   to the awaiting frame, which then drops it); a spawned task's driver frees itself when it
//   ends, and nothing else can end it: dropping its handles does not, and cancellation only makes
//   its current wait end with TaskCancelled, so it unwinds itself. (The price: a task still
//   suspended when the process ends is never freed.)
// - That is why a raw std::coroutine_handle is safe to keep: the frame it names stays alive for
//   as long as it is suspended. A Completion keeps its waiter's handle, hands it out exactly once
//   (whoever takes it first, the result or the cancellation) and resumes it through
//   Scheduler::resumeLater, on the main thread, from the event loop, never from inside the call
//   that settled it (a worker's hand-over and the hub connection's frame handling resume what they
//   made ready at their own end, once they no longer use their objects). An awaiter lives in the
//   suspended frame, so a cancellation handler pointing at it is valid until await_resume drops the
//   registration.
// - Nothing keeps alive what a task points at. A task that can outlive an object it uses (a
//   QObject's member coroutine, a timer of an object the owner may delete) holds it weakly
//   (std::weak_ptr, QPointer) and checks it after every wait: a cancellation that comes after the
//   wait's result has already claimed the resumption does not stop that resumption.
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
// Blocking work (file operations, digests) runs on a worker thread; cancellation asks it to stop
// through its std::stop_token and waits for it to end; virtual time stands still meanwhile:
//
//     auto work = [path](std::stop_token stop) { return digestOf(path, stop); };
//     const QByteArray digest = co_await runOnWorker(std::move(work));
//
// GCC 12 pitfall (measured): inside a co_await expression, a lambda expression whose captures
// have destructors (also when it is converted to std::function) or a braced temporary `T{…}` is
// destroyed twice. Name it in a local first, as `work` above. Calls returning the awaitable
// (`co_await clock.sleepFor(1s)`, `co_await fetch(url)`) and named arguments are fine.
// Coroutine lambdas given to spawn() are kept alive by the task; other coroutine lambdas must not
// capture anything that dies before the coroutine ends.
//
// Tests: link tests/NelvoLocal/QtTestMain.cpp (a QCoreApplication on the Unix event dispatcher),
// install a VirtualClock with ScopedClock, and run the task with waitFor(): whenever the event loop
// is idle the virtual clock jumps to the next pending sleep, so minutes of protocol time take
// milliseconds. setAutoAdvance(false) plus advance(duration) steps time by hand; settle() runs
// what is ready without moving time. Tests whose peers answer in real time (loopback servers,
// other processes) set setIdleGrace(20ms or so), so time jumps only after the loop stayed quiet.
// A task still suspended when the process ends is never freed (the leak checker reports it): end
// every task a test starts (cancel it, then waitFor it, or settle() / settleTasks() the loop).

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
