// Until the connection loop arrives: start() marks the loop as running, stopHub() ends it.
#include "CompanionModel.h"
#include "async/Clock.h"

namespace nelvo {

void CompanionModel::start() {
    stopHub();
    runtime_.hubTask = spawn([]() -> Task<void> {
        for (;;)
            co_await Clock::current().sleepFor(std::chrono::hours(1));
    });
}

void CompanionModel::stopHub() {
    runtime_.generation = Uuid::random();
    if (runtime_.hubTask)
        runtime_.hubTask->cancel();
    runtime_.hubTask.reset();
    cancelCurrentCommand();
}

} // namespace nelvo
