#pragma once

#include "FileRecords.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace nelvo {

// Replies that could not be delivered yet, oldest first. Bounded: when full, the oldest reply is
// lost to make room, since the server gives up on a command long before sixteen newer ones end.
class ReplyQueue {
public:
    static constexpr std::size_t capacity = 16;

    void push(FileReply reply);
    // Every queued reply, oldest first, leaving the queue empty.
    std::vector<FileReply> takeAll();
    void clear() { replies_.clear(); }

    bool empty() const { return replies_.empty(); }
    std::size_t size() const { return replies_.size(); }
    auto begin() const { return replies_.begin(); }
    auto end() const { return replies_.end(); }

private:
    std::deque<FileReply> replies_;
};

} // namespace nelvo
