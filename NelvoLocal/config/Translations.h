#pragma once

#include <QString>

namespace nelvo {

// Loads the translation of the user's language, when the installation has one, from
// share/nelvo-local/translations beside the companion's bin directory, and installs it in the
// running application. English is the source language: without a catalogue, texts stay English.
// Call once, after the application object exists.
void installTranslations(const QString& companionDirectory);

} // namespace nelvo
