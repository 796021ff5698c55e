#pragma once

#include "hub/DeviceReport.h"

#include <exception>
#include <optional>
#include <string_view>

namespace nelvo {

// The first hub failure the server has not yet acknowledged, sent with every handshake until a
// handshake answer arrives for the record that was sent. Memory only: a new run starts clean.
class RecoveryRecord {
public:
    const std::optional<ReportRecovery>& pending() const { return pending_; }

    // Logs the failure and, unless one is already pending, keeps it as the record. The reason is
    // "timeout" for a time limit that ran out, else the failure's classification. Never fails.
    void record(std::exception_ptr error, std::string_view source);

    // One more connection attempt is about to carry the record.
    void countAttempt();

    // A handshake carrying `sent` was answered: the record goes if it is still that one.
    void acknowledge(const std::optional<ReportRecovery>& sent);

private:
    std::optional<ReportRecovery> pending_;
};

} // namespace nelvo
