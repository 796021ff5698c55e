#include "HubDouble.h"

#include "hub/HubErrors.h"

#include <QCoreApplication>

namespace nelvo::testing_support {

void HubDouble::invoke(const std::string& method, Json arguments, InvokeDone done) {
    calls_.push_back(
        {.method = method, .arguments = std::move(arguments), .done = std::move(done)});
    const std::size_t index = calls_.size() - 1;
    if (stopped_)
        fail(index, hubError<HubTransportError>("The connection is not open"));
    else if (const auto scripted = scripts_.find(method); scripted != scripts_.end())
        answer(index, scripted->second);
}

void HubDouble::stop() {
    stopped_ = true;
    close();
}

void HubDouble::close() {
    for (std::size_t index = 0; index < calls_.size(); ++index)
        fail(index, hubError<HubTransportError>("Invocation canceled: the connection was closed"));
    if (started_ && !std::exchange(closed_, true) && closedHandler_)
        later([handler = closedHandler_] { handler(nullptr); });
}

void HubDouble::onClosed(ClosedHandler handler) {
    closedHandler_ = std::move(handler);
}

void HubDouble::on(const std::string& method, Handler handler) {
    handlers_[method] = std::move(handler);
}

void HubDouble::start(StartDone done) {
    startDone_ = std::move(done);
    if (!holdStart)
        finishStart(startError);
}

void HubDouble::finishStart(std::exception_ptr error) {
    if (!startDone_)
        return;
    started_ = !error;
    later([done = std::exchange(startDone_, nullptr), error] { done(error); });
}

bool HubDouble::push(const std::string& method, Json arguments) {
    const auto handler = handlers_.find(method);
    if (handler == handlers_.end() || closed_)
        return false;
    try {
        handler->second(arguments);
    } catch (const RecordError&) {
        return false;
    }
    return true;
}

void HubDouble::answer(std::size_t index, Json result) {
    end(index, nullptr, std::move(result));
}

void HubDouble::fail(std::size_t index, std::exception_ptr error) {
    end(index, error, Json());
}

void HubDouble::end(std::size_t index, std::exception_ptr error, Json result) {
    Call& call = calls_.at(index);
    if (call.ended)
        return;
    call.ended = true;
    later([this, done = call.done, error, result = std::move(result)] {
        ++delivered_;
        done(error, result);
    });
}

void HubDouble::later(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

std::vector<const HubDouble::Call*> HubDouble::callsOf(const std::string& method) const {
    std::vector<const Call*> found;
    for (const Call& call : calls_)
        if (call.method == method)
            found.push_back(&call);
    return found;
}

Json HubDouble::welcome(bool rotateCredential, Json queued) {
    return Json{{"rotateCredential", rotateCredential}, {"queued", std::move(queued)}};
}

} // namespace nelvo::testing_support
