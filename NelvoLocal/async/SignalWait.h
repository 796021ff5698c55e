#pragma once

#include "Completion.h"
#include "Task.h"

#include <QCoreApplication>
#include <QObject>
#include <concepts>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <vector>

namespace nelvo {

// Disconnects its connections when it goes away, so no wait leaves a slot behind.
class ConnectionGuard {
public:
    ConnectionGuard(std::initializer_list<QMetaObject::Connection> connections)
        : connections_(connections) {}
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;
    ~ConnectionGuard() {
        for (const auto& connection : connections_)
            QObject::disconnect(connection);
    }

private:
    std::vector<QMetaObject::Connection> connections_;
};

namespace detail {

template <typename... Args> struct SignalValue { using type = std::tuple<std::decay_t<Args>...>; };
template <> struct SignalValue<> { using type = void; };
template <typename Arg> struct SignalValue<Arg> { using type = std::decay_t<Arg>; };

} // namespace detail

// The next emission of one signal. Listening starts when this object is made, so an emission
// between making it and awaiting it is not missed. Awaiting gives the signal's argument (none:
// void; several: a tuple). Ends with AwaitedObjectDestroyed if the sender is deleted first, and
// with TaskCancelled if the waiting task is cancelled first.
template <typename... Args> class [[nodiscard]] SignalWait {
public:
    using Value = typename detail::SignalValue<Args...>::type;

    template <typename Sender, typename Owner>
    requires std::derived_from<Sender, Owner> SignalWait(Sender* sender,
                                                         void (Owner::*signal)(Args...))
        : connections_{QObject::connect(sender, signal, QCoreApplication::instance(),
                                        [done = done_](Args... args) { done.succeed(args...); }),
                       QObject::connect(sender, &QObject::destroyed, QCoreApplication::instance(),
                                        [done = done_] { done.fail(AwaitedObjectDestroyed()); })} {}

    typename Completion<Value>::Awaiter operator co_await() const {
        return done_.wait(WhenCancelled::endWait);
    }

private:
    Completion<Value> done_;
    ConnectionGuard connections_;
};

// `co_await signalEmitted(socket, &QWebSocket::connected)`.
template <typename Sender, typename Owner, typename... Args>
requires std::derived_from<Sender, Owner> SignalWait<Args...>
signalEmitted(Sender* sender, void (Owner::*signal)(Args...)) {
    return SignalWait<Args...>(sender, signal);
}

// Waits until `condition()` holds, testing it now and after every emission of `signal`.
template <typename Sender, typename Owner, typename... Args, typename Condition>
requires std::derived_from<Sender, Owner> && std::is_invocable_r_v<bool, Condition&> Task<void>
until(Sender* sender, void (Owner::*signal)(Args...), Condition condition) {
    if (condition())
        co_return;
    Completion<void> done;
    const ConnectionGuard connections{
        QObject::connect(sender, signal, QCoreApplication::instance(),
                         [done, &condition] {
                             if (condition())
                                 done.succeed();
                         }),
        QObject::connect(sender, &QObject::destroyed, QCoreApplication::instance(),
                         [done] { done.fail(AwaitedObjectDestroyed()); })};
    co_await done;
}

} // namespace nelvo
