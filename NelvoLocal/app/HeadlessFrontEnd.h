#pragma once

#include "model/CompanionModel.h"
#include "model/Prompts.h"

#include <QObject>

namespace nelvo {

// The companion without a display: nobody is there to answer a question, so each is declined (the
// command line answers them instead, before it asks for the operation), and a request for the
// window becomes a log line that says what to run.
class HeadlessFrontEnd : public QObject, public Prompts {
    Q_OBJECT
public:
    using QObject::QObject;

    void attach(CompanionModel& model);

    Task<std::optional<QString>> chooseFolder(FolderChoice choice) override;
    Task<bool> confirm(Question question) override;

private:
    void windowRequested(const CompanionModel& model);
};

} // namespace nelvo
