#include "HubExchanges.h"

#include "ReportAcknowledgement.h"
#include "hub/HubCalls.h"
#include "hub/HubHandlers.h"

namespace nelvo::hub_exchanges {

namespace {

std::string newToken(const Json& result) {
    std::string token = hub_handlers::text(result);
    if (token.empty())
        throw RecordError("expected a device token, got an empty text");
    return token;
}

} // namespace

Task<DeviceWelcome> report(std::shared_ptr<HubChannel> hub, DeviceReport report) {
    Json arguments = Json::array({toJson(report)});
    std::function<Task<DeviceWelcome>()> send = [hub, arguments] {
        return hub_calls::invoke(hub, "Report", arguments, &deviceWelcomeFromJson);
    };
    co_return co_await ReportAcknowledgement::wait(answerLimit, std::move(send));
}

Task<std::string> rotateCredential(std::shared_ptr<HubChannel> hub) {
    std::function<Task<std::string>()> send = [hub] {
        return hub_calls::invoke(hub, "RotateCredential", Json::array(), &newToken);
    };
    co_return co_await ReportAcknowledgement::wait(answerLimit, std::move(send));
}

} // namespace nelvo::hub_exchanges
