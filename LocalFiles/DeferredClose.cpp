#include "DeferredClose.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

namespace nelvo::DeferredClose {

namespace {

class Closer {
public:
    void close(FileDescriptor descriptor) {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable() && !start())
            return; // `descriptor` is closed right here, as it goes out of scope
        pending_.push_back(std::move(descriptor));
        ++handedOver_;
        lock.unlock();
        changed_.notify_all();
    }

    void settle() {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = handedOver_;
        changed_.wait(lock, [&] { return closed_ >= target; });
    }

private:
    bool start() {
        try {
            thread_ =
                std::jthread([this](const std::stop_token& stop) { closeUntilStopped(stop); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    void closeUntilStopped(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, stop, [&] { return !pending_.empty(); });
            if (pending_.empty())
                return; // stopped with nothing left
            FileDescriptor next = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            next.reset();
            lock.lock();
            ++closed_;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<FileDescriptor> pending_;
    std::uint64_t handedOver_ = 0;
    std::uint64_t closed_ = 0;
    // Last: started after the members it uses, and stopped and joined before they go, once it has
    // closed whatever is still pending (at the end of the process).
    std::jthread thread_;
};

Closer& closer() {
    static Closer instance;
    return instance;
}

} // namespace

void close(FileDescriptor descriptor) {
    if (descriptor.valid())
        closer().close(std::move(descriptor));
}

void settle() {
    closer().settle();
}

} // namespace nelvo::DeferredClose
