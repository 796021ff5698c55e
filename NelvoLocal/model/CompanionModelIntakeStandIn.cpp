// Stand-in until command intake arrives: commands are left unanswered.
#include "CompanionModel.h"

namespace nelvo {

void CompanionModel::receive(DeviceCommand, std::shared_ptr<HubChannel>) {}

void CompanionModel::cancel(const QString&) {}

Task<void> CompanionModel::flushReplies(std::shared_ptr<HubChannel>) {
    co_return;
}

} // namespace nelvo
