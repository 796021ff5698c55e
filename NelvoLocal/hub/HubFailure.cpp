#include "HubFailure.h"

#include "HubErrors.h"
#include "async/Errors.h"

namespace nelvo {

std::string_view hubFailureName(HubFailure failure) {
    switch (failure) {
    case HubFailure::unauthorized:
        return "unauthorized";
    case HubFailure::upgradeRequired:
        return "upgradeRequired";
    case HubFailure::transport:
        return "transport";
    }
    return "transport";
}

HubFailure classifyHubFailureText(std::string_view text) {
    if (text.find("upgrade_required") != std::string_view::npos)
        return HubFailure::upgradeRequired;
    if (text.find("unauthorized") != std::string_view::npos ||
        text.find("'401'") != std::string_view::npos)
        return HubFailure::unauthorized;
    return HubFailure::transport;
}

HubFailure classifyHubFailure(const std::exception& error) {
    if (const auto* known = dynamic_cast<const HubFailureError*>(&error))
        return known->failure;
    return classifyHubFailureText(error.what());
}

HubFailure classifyHubFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return classifyHubFailure(e);
    } catch (...) {
        return HubFailure::transport;
    }
}

std::string_view recoveryReason(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return recoveryReason(e);
    } catch (...) {
        return hubFailureName(HubFailure::transport);
    }
}

std::string_view recoveryReason(const std::exception& error) {
    // Only the acknowledgement wait's own time limit: the hub client's start, handshake and
    // server time limits end a session like any other failure, and are classified as one.
    if (dynamic_cast<const TimedOut*>(&error))
        return "timeout";
    return hubFailureName(classifyHubFailure(error));
}

} // namespace nelvo
