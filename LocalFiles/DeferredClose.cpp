#include "DeferredClose.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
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
            thread_ = std::thread([this] { closeForever(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    void closeForever() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return !pending_.empty(); });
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
    std::condition_variable changed_;
    std::deque<FileDescriptor> pending_;
    std::uint64_t handedOver_ = 0;
    std::uint64_t closed_ = 0;
    std::thread thread_;
};

Closer& closer() {
    // Never destroyed: a worker may still hand over a descriptor while the process ends, and a
    // child forked after the thread started must not wait for it in exit(). The kernel closes
    // whatever is still pending.
    static auto* const instance = new Closer;
    return *instance;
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
