#pragma once

#include "hub/HubClient.h"

#include <map>
#include <string>
#include <vector>

namespace nelvo::testing_support {

// An in-process hub connection: records every call and answers those whose method has a scripted
// result, from the event loop as the real one does. Calls without a script wait until a test
// answers them, or until stop() fails them. It starts at once unless told otherwise, and plays the
// server's side of invocations and closes.
class HubDouble : public HubClient {
public:
    struct Call {
        std::string method;
        Json arguments;
        InvokeDone done;
        bool ended = false;
    };

    void invoke(const std::string& method, Json arguments, InvokeDone done) override;
    void stop() override;
    void onClosed(ClosedHandler handler) override;
    void on(const std::string& method, Handler handler) override;
    void start(StartDone done) override;

    // start() fails with this error, when set.
    std::exception_ptr startError;
    // start() waits for finishStart().
    bool holdStart = false;
    void finishStart(std::exception_ptr error = nullptr);
    bool started() const { return started_; }

    // The server invokes `method`; false when no handler took it (none registered, or the
    // arguments did not decode).
    bool push(const std::string& method, Json arguments);
    // The connection closes from the far side: calls still waiting fail, the close is reported.
    void close();

    // Every later call of `method` is answered with `result`.
    void script(const std::string& method, Json result) { scripts_[method] = std::move(result); }

    // Ends call `index` (in call order) with a result or an error, if it is still open.
    void answer(std::size_t index, Json result);
    void fail(std::size_t index, std::exception_ptr error);

    std::vector<const Call*> callsOf(const std::string& method) const;
    const std::vector<Call>& calls() const { return calls_; }
    bool stopped() const { return stopped_; }
    // Answers and errors that have reached their callers.
    int delivered() const { return delivered_; }

    // The welcome the server sends in answer to "Report".
    static Json welcome(bool rotateCredential, Json queued = Json::array());

private:
    void end(std::size_t index, std::exception_ptr error, Json result);
    void later(std::function<void()> work);

    StartDone startDone_;
    ClosedHandler closedHandler_;
    std::map<std::string, Handler> handlers_;
    bool started_ = false;
    bool closed_ = false;

    std::vector<Call> calls_;
    std::map<std::string, Json> scripts_;
    bool stopped_ = false;
    int delivered_ = 0;
};

} // namespace nelvo::testing_support
