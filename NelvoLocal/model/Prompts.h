#pragma once

#include "async/Task.h"

#include <QString>
#include <optional>

namespace nelvo {

// A yes-or-no question the model puts to the user. The texts and their order are the model's; a
// front end shows them as given, the confirming button first.
struct Question {
    enum class Kind { fullAccess, keepFolders, pairing, disconnect };

    Kind kind;
    QString message;
    QString detail;
    QString confirmButton;
    QString declineButton;
    // What exactly is asked about (the pairing code's fingerprint, the folder's id), so that an
    // answer given in advance for one pairing or one folder never answers another. Never shown.
    QString subject = {};
};

// What a folder picker shows.
struct FolderChoice {
    QString confirmButton;
    QString message;
};

// The questions only the user can answer, implemented by each front end (window, terminal) and
// answered directly by tests. Each answer is awaited: the event loop, and with it the hub session,
// keeps running while a question is open. A cancelled wait counts as no answer.
class Prompts {
public:
    virtual ~Prompts() = default;

    // One existing directory, chosen after bringing the companion to the front; nothing when the
    // user cancels.
    virtual Task<std::optional<QString>> chooseFolder(FolderChoice choice) = 0;
    // True only when the user chose the confirming button.
    virtual Task<bool> confirm(Question question) = 0;
};

} // namespace nelvo
