#include "ServiceWire.h"

#include "FileFailure.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <system_error>

namespace nelvo {

namespace {

[[noreturn]] void fail(const char* what, int error = errno) {
    throw std::system_error(error, std::generic_category(), what);
}

void sendAll(int socket, const char* data, std::size_t size, int attachedFd) {
    while (size > 0) {
        iovec part{const_cast<char*>(data), size};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
        if (attachedFd >= 0) {
            message.msg_control = control.data();
            message.msg_controllen = control.size();
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &attachedFd, sizeof(int));
        }
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot send a frame");
        }
        data += sent;
        size -= std::size_t(sent);
        attachedFd = -1;
    }
}

// Reads exactly `size` bytes; returns how many arrived before the peer closed.
std::size_t receiveAll(int socket, char* data, std::size_t size, FileDescriptor* attached) {
    std::size_t got = 0;
    while (got < size) {
        iovec part{data + got, size - got};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        const ssize_t received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot receive a frame");
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
            FileDescriptor owned(fd);
            if (attached)
                *attached = std::move(owned);
        }
        if (received == 0)
            return got;
        got += std::size_t(received);
    }
    return got;
}

} // namespace

void writeFrame(int socket, std::string_view payload, int attachedFd) {
    if (payload.size() > maxFrameBytes)
        fail("frame too large", EMSGSIZE);
    const auto size = std::uint32_t(payload.size());
    const std::array<char, 4> header{char(size >> 24), char(size >> 16), char(size >> 8),
                                     char(size)};
    std::string frame(header.begin(), header.end());
    frame += payload;
    sendAll(socket, frame.data(), frame.size(), attachedFd);
}

std::uint32_t frameLength(std::string_view header) {
    std::uint32_t size = 0;
    for (std::size_t index = 0; index < frameHeaderBytes; ++index)
        size = size << 8 | static_cast<unsigned char>(header[index]);
    return size;
}

std::optional<std::string> readFrame(int socket, FileDescriptor* attached) {
    std::array<char, frameHeaderBytes> header{};
    const std::size_t got = receiveAll(socket, header.data(), header.size(), attached);
    if (got == 0)
        return std::nullopt;
    if (got < header.size())
        fail("frame cut short", EPROTO);
    const std::uint32_t size = frameLength(std::string_view(header.data(), header.size()));
    if (size > maxFrameBytes)
        fail("frame too large", EMSGSIZE);
    std::string payload(size, '\0');
    if (receiveAll(socket, payload.data(), size, attached) < size)
        fail("frame cut short", EPROTO);
    return payload;
}

std::string encodeServiceReply(const ServiceReply& reply) {
    Json json = Json::object();
    if (reply.result)
        json["result"] = *reply.result;
    else
        json["error"] = reply.error.value_or(std::string(FileFailure(FileFailure::io).rawValue()));
    return encodeJson(json);
}

ServiceReply decodeServiceReply(std::string_view frame) {
    Json json = parseJson(frame);
    json_field::requireObject(json, "service reply");
    ServiceReply reply;
    reply.error = json_field::optionalString(json, "error");
    if (json_field::find(json, "result"))
        reply.result = std::move(json["result"]);
    return reply;
}

} // namespace nelvo
