#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace nelvo {

void installTranslations(const QString& companionDirectory) {
    const QString directory =
        QDir::cleanPath(companionDirectory + QStringLiteral("/../share/nelvo-local/translations"));
    // Owned by the application, so it lives exactly as long as the texts it translates.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(), QStringLiteral("nelvo-local"), QStringLiteral("_"), directory))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace nelvo
