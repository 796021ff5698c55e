// Hub frames and messages: records reassembled from received text, handshake answers and messages.
#include "FuzzCheck.h"
#include "hub/HubProtocol.h"

using namespace nelvo;
using namespace nelvo::hub_protocol;
using fuzz::check;

namespace {

// The first byte picks a limit: small, so that inputs reach it, or large enough for the deeply
// nested records among the seeds.
std::size_t recordLimit(std::uint8_t first) {
    return first < 128 ? 64 * 1024 : 256;
}

std::string withoutSeparator(std::string record) {
    check(!record.empty() && record.back() == recordSeparator, "a record ends in its separator");
    record.pop_back();
    return record;
}

void message(const std::string& record) {
    Message parsed;
    try {
        parsed = parseMessage(record);
    } catch (const RecordError&) {
        return;
    }
    // A type is never narrowed into another one.
    if (parsed.type != 0)
        check(parseJson(record)["type"] == parsed.type, "a message keeps the type it was sent");
    check(parsed.arguments.is_array(), "arguments are a list");
    if (parsed.type == int(MessageType::invocation) && parsed.invocationId) {
        const Message again = parseMessage(
            withoutSeparator(invocation(*parsed.invocationId, parsed.target, parsed.arguments)));
        check(again.invocationId == parsed.invocationId && again.target == parsed.target &&
                  again.arguments == parsed.arguments,
              "an invocation encodes to a record that decodes to it");
    }
    if (parsed.type == int(MessageType::completion) && parsed.error) {
        const Message again =
            parseMessage(withoutSeparator(completionError(*parsed.invocationId, *parsed.error)));
        check(again.invocationId == parsed.invocationId && again.error == parsed.error,
              "an error completion encodes to a record that decodes to it");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    if (size == 0)
        return 0;
    // The first byte also splits the rest into received messages, as a server may split records.
    const std::size_t chunk = std::size_t(data[0] % 64) + 1;
    const std::size_t limit = recordLimit(data[0]);
    RecordBuffer buffer(limit);
    try {
        for (std::size_t at = 1; at < size; at += chunk) {
            buffer.append(text.substr(at, chunk));
            while (const auto record = buffer.next()) {
                check(record->size() <= limit, "a record keeps within its limit");
                check(record->find(recordSeparator) == std::string::npos,
                      "a record holds no separator");
                try {
                    handshakeError(*record);
                } catch (const RecordError&) {
                }
                message(*record);
            }
        }
    } catch (const RecordError&) {
    }
    return 0;
}
