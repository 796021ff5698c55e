#pragma once

#include "model/CompanionModel.h"
#include "model/Prompts.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace nelvo {

class BrokerClient;

// How this start of the companion was asked for.
struct CompanionOptions {
    bool headless = false;
    // Started by a relaunch: wait for the previous instance to leave the bus instead of handing
    // over to it.
    bool relaunched = false;
    std::optional<QString> link;

    // Nothing when the arguments are not a companion start; `error` then says why.
    static std::optional<CompanionOptions> parse(const QStringList& arguments, QString& error);
    // What a relaunch passes to the new instance.
    std::vector<std::string> relaunchArguments() const;
};

// Runs the one companion of this login session with `frontEnd` answering its questions and
// `attach` connecting the front end to the model; a second start hands its link (or its wish to
// see the window) to the running one and ends. `frontEndAsks`: the front end shows questions to
// the user (a window); otherwise the command line asks them on its terminal. Returns the exit
// status. Needs the application object and the broker, forked before any thread existed.
int runCompanion(const CompanionOptions& options, BrokerClient& broker, Prompts& frontEnd,
                 bool frontEndAsks, const std::function<void(CompanionModel&)>& attach);

} // namespace nelvo
