#include "SettledTrim.h"

#include "model/CompanionModel.h"

#include <malloc.h>

namespace nelvo {

namespace {

// Long enough for what a change of state sets off (the welcome exchange, a command's reply) to
// finish and free its memory first.
constexpr int settleMs = 2000;

} // namespace

SettledTrim::SettledTrim(const CompanionModel& model) {
    settled_.setSingleShot(true);
    settled_.setInterval(settleMs);
    connect(&settled_, &QTimer::timeout, this, [] { ::malloc_trim(0); });
    const auto settle = [this, &model] {
        if (model.online() && !model.busy())
            settled_.start();
    };
    connect(&model, &CompanionModel::onlineChanged, this, settle);
    connect(&model, &CompanionModel::busyChanged, this, settle);
}

} // namespace nelvo
