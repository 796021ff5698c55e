#include "HeadlessFrontEnd.h"

#include "FrontEnd.h"
#include "config/Translations.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace nelvo {

namespace {

Q_LOGGING_CATEGORY(headlessLog, "com.nelvo.local.headless", QtInfoMsg)

} // namespace

void HeadlessFrontEnd::attach(CompanionModel& model) {
    connect(&model, &CompanionModel::windowRequestsChanged, this,
            [this, &model] { windowRequested(model); });
}

void HeadlessFrontEnd::windowRequested(const CompanionModel& model) {
    if (!model.paired())
        qCInfo(headlessLog, "not paired: run nelvo-local pair LINK");
    else if (!model.statusIsRoutine())
        qCInfo(headlessLog, "%s (nelvo-local status shows more)", qUtf8Printable(model.status()));
    else
        qCInfo(headlessLog, "running without a window: see nelvo-local status and nelvo-local "
                            "folders list");
}

Task<std::optional<QString>> HeadlessFrontEnd::chooseFolder(FolderChoice) {
    qCInfo(headlessLog, "no folder picker without a display: run nelvo-local folders add PATH");
    co_return std::nullopt;
}

Task<bool> HeadlessFrontEnd::confirm(Question question) {
    qCInfo(headlessLog,
           "declined \"%s\": nobody can answer it without a display; use the "
           "command line (nelvo-local --help)",
           qUtf8Printable(question.message));
    co_return false;
}

int runHeadless(int argc, char** argv, const CompanionOptions& options, BrokerClient& broker) {
    QCoreApplication application(argc, argv);
    installTranslations(QCoreApplication::applicationDirPath());
    HeadlessFrontEnd frontEnd;
    return runCompanion(options, broker, frontEnd, false,
                        [&frontEnd](CompanionModel& model) { frontEnd.attach(model); });
}

} // namespace nelvo
