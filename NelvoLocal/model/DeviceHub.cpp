#include "DeviceHub.h"

#include "hub/HubConnection.h"
#include "hub/HubEndpoint.h"

namespace nelvo {

std::shared_ptr<HubClient> buildDeviceHub(const Connection& connection) {
    return HubConnection::build({
        .url = hub_endpoint::hubUrl(connection.baseURL),
        .headers = {{hub_endpoint::deviceTokenHeader, connection.token.toUtf8()}},
    });
}

} // namespace nelvo
