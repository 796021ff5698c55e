// The front end of nelvo-local-desktop: the tray icon and the settings window.
#include "FrontEnd.h"
#include "config/Translations.h"
#include "desktop/DesktopFrontEnd.h"

#include <QApplication>

namespace nelvo {

void handOverToDesktop(char**) {}

int runFrontEnd(int argc, char** argv, const CompanionOptions& options, BrokerClient& broker) {
    if (options.headless)
        return runHeadless(argc, argv, options, broker);
    QApplication application(argc, argv);
    // The window stays hidden until asked for; closing it must not end the companion.
    QApplication::setQuitOnLastWindowClosed(false);
    installTranslations(QCoreApplication::applicationDirPath());
    DesktopFrontEnd frontEnd;
    return runCompanion(options, broker, frontEnd, true,
                        [&frontEnd](CompanionModel& model) { frontEnd.attach(model); });
}

} // namespace nelvo
