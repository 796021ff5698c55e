#include "ReplyQueue.h"

#include <iterator>

namespace nelvo {

void ReplyQueue::push(FileReply reply) {
    replies_.push_back(std::move(reply));
    while (replies_.size() > capacity)
        replies_.pop_front();
}

std::vector<FileReply> ReplyQueue::takeAll() {
    std::vector<FileReply> taken(std::make_move_iterator(replies_.begin()),
                                 std::make_move_iterator(replies_.end()));
    replies_.clear();
    return taken;
}

} // namespace nelvo
