#pragma once

#include "CommandCancellation.h"
#include "Connection.h"
#include "CredentialRotation.h"
#include "FileRecords.h"
#include "StoredValues.h"
#include "Uuid.h"
#include "async/TaskHandle.h"
#include "hub/HubChannel.h"
#include "hub/HubFailure.h"
#include "session/RecoveryRecord.h"
#include "session/ReplyQueue.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nelvo {

// The model's state that no view observes, in the order the parts of the companion need it. Main
// thread only, like the model.
struct RuntimeState {
    // A relaunch into a newly installed build is under way.
    bool relaunching = false;
    // Command completions being delivered to the server now.
    int deliveries = 0;
    // The stored connection in use.
    std::optional<Connection> connection;
    // The first unacknowledged hub failure.
    RecoveryRecord pendingRecovery;
    // Ends the current hub session with the given failure; set by each session.
    std::function<void(HubFailure)> reportFailure;
    // The current session's hub connection.
    std::shared_ptr<HubChannel> hub;
    // The connection loop.
    std::optional<TaskHandle<void>> hubTask;
    // Replaced on every start and stop of the hub, so that a stale loop recognises itself.
    Uuid generation = Uuid::random();
    // Command ids already accepted, and whether a write of them to the settings file is due.
    AcceptedCommands accepted;
    bool acceptedStoreDue = false;
    // The command being executed, its task and its cancellation flag.
    std::optional<Uuid> current;
    std::optional<TaskHandle<FileResult>> commandTask;
    std::shared_ptr<CommandCancellation> operationCancellation;
    // Defers a rotation while a command runs.
    std::shared_ptr<CredentialRotation> credentialRotation = std::make_shared<CredentialRotation>();
    // Replies that could not be delivered yet.
    ReplyQueue pendingReplies;
    // A pairing code waiting to be processed.
    std::optional<QString> pendingCode;
    // The stored connection is being forgotten: no more reconnecting.
    bool ending = false;
};

} // namespace nelvo
