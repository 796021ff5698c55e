#include "RecoveryRecord.h"

#include "async/Clock.h"
#include "config/BuildInfo.h"
#include "config/ConnectionLog.h"
#include "hub/HubFailure.h"

#include <string>

namespace nelvo {

void RecoveryRecord::record(std::exception_ptr error, std::string_view source) {
    const std::string_view reason = recoveryReason(error);
    if (!pending_) {
        pending_ = ReportRecovery{
            .id = Uuid::random(),
            .failedAt = Clock::current().wallNow(),
            .source = std::string(source),
            .reason = std::string(reason),
            .appVersion = build_info::shortVersion(),
            .attempts = 0,
        };
    }
    qCCritical(connectionLog).noquote().nospace()
        << "Device connection failed during " << QString::fromUtf8(source.data(), source.size())
        << ": " << QString::fromUtf8(reason.data(), reason.size());
}

void RecoveryRecord::countAttempt() {
    if (pending_)
        ++pending_->attempts;
}

void RecoveryRecord::acknowledge(const std::optional<ReportRecovery>& sent) {
    if (pending_ && sent && pending_->id == sent->id)
        pending_.reset();
}

} // namespace nelvo
