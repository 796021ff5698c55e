#pragma once

#include "FileDescriptor.h"
#include "async/Completion.h"
#include "async/Task.h"
#include "keychain/KeychainWire.h"

#include <functional>
#include <optional>

namespace nelvo::keychain_helper {

// Gives a connected socket to a freshly started nelvo-keychain, or throws when it cannot be
// started. It blocks (the companion asks its broker), so calls run it on a worker thread.
using Starter = std::function<FileDescriptor()>;

// How helpers get started: the companion's broker, or a test's stand-in. Until one is set, every
// call ends as with a helper that is not installed. Main thread.
void setStarter(Starter starter);

// One request to a fresh helper: its reply, or nothing when the helper could not be started, ended
// or broke the connection without a reply, answered something that is not a reply, or did not
// answer within keychain_wire::timeLimit (on Clock::current()). Calls run one at a time in the
// order made, each to its end; `whenCancelled` decides only whether a cancelled caller stops
// waiting for it. Main thread.
Task<std::optional<keychain_wire::Reply>> call(keychain_wire::Request request,
                                               WhenCancelled whenCancelled);

} // namespace nelvo::keychain_helper
