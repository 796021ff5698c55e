#pragma once

#include "async/Completion.h"
#include "async/Task.h"
#include "transfer/HttpClientError.h"
#include "transfer/TransferTimeLimits.h"

#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace nelvo::BlobTransfer {

// One Get Blob request through libcurl, run from start to end on a thread of its own so that the
// body is read from the socket in large pieces and never passes through the main thread. The same
// rules as every blob request: the service version header, no redirect followed, no cookies, the
// desktop's proxy, and the idle and total limits on the project clock.
class BlobGet {
public:
    struct Outcome {
        CURLcode code;     // CURLE_OK when the answer came in full
        long status;       // the HTTP status; 0 when no answer came
        bool timedOut;     // ended by the idle or total limit
        std::string error; // libcurl's words for a failure
    };
    // The body of a 200 answer, piece by piece on the transfer's thread; false stops the request.
    // The body of any other answer is not read.
    using Receive = std::function<bool(const char* data, std::size_t size)>;

    // Starts the request at once. `ended` runs on the transfer's thread once nothing more will be
    // received, however the request ended.
    BlobGet(QUrl url, Receive receive, std::function<void()> ended);
    BlobGet(const BlobGet&) = delete;
    BlobGet& operator=(const BlobGet&) = delete;
    // Stops the request and waits for its thread.
    ~BlobGet();

    // How the request ended. Cancelling the waiting task stops the request, still waits for the
    // thread to end, and then throws TaskCancelled.
    Task<Outcome> finished();

private:
    // What the transfer's thread hands to the main thread, which may outlive this object.
    struct Relay {
        std::atomic<bool> pending = false;
        BlobGet* owner = nullptr;
    };

    void run();
    CURLcode perform();
    void stop();
    // Transfer's thread: lets the main thread know that bytes came in, now and then.
    void noteActivity();
    // Main thread: the request moved or ended.
    void wake();
    static std::size_t onHeader(char* data, std::size_t, std::size_t size, void* self);
    static std::size_t onBody(char* data, std::size_t, std::size_t size, void* self);

    const QUrl url_;
    const Receive receive_;
    const std::function<void()> ended_;
    CURLM* const multi_;
    CURL* easy_ = nullptr;
    std::atomic<bool> stopped_ = false;
    bool timedOut_ = false;
    std::chrono::steady_clock::time_point lastNote_{};
    char error_[CURL_ERROR_SIZE] = {};
    const std::shared_ptr<Relay> relay_;
    TransferTimeLimits limits_;
    // Main thread.
    std::optional<Outcome> outcome_;
    std::optional<Completion<void>> waiting_;
    std::thread thread_;
};

// The client error for a request that ended without an answer.
HttpClientError clientError(const BlobGet::Outcome& outcome);

} // namespace nelvo::BlobTransfer
