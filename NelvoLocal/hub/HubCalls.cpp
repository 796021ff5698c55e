#include "HubCalls.h"

namespace nelvo::hub_calls {

Task<void> start(std::shared_ptr<HubClient> hub) {
    Completion<void> started;
    hub->start([started](std::exception_ptr error) {
        if (error)
            started.fail(error);
        else
            started.succeed();
    });
    co_await started;
}

Task<Json> invoke(std::shared_ptr<HubChannel> hub, std::string method, Json arguments) {
    Completion<Json> completed;
    hub->invoke(method, std::move(arguments),
                [completed](std::exception_ptr error, const Json& result) {
                    if (error)
                        completed.fail(error);
                    else
                        completed.succeed(result);
                });
    co_return co_await completed;
}

} // namespace nelvo::hub_calls
