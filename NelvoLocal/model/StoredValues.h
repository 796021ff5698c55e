#pragma once

#include "AcceptedJournal.h"
#include "ApprovedFolder.h"
#include "BackgroundWriter.h"
#include "ReferenceDate.h"
#include "session/AcceptedCommands.h"

#include <QSettings>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nelvo {

// The model's three stored values in the settings file. A value that cannot be decoded reads as
// nothing (the model keeps its initial value) and is overwritten by the next change. A write that
// fails is not an error: what the model holds in memory stays authoritative for the run.
class StoredValues {
public:
    explicit StoredValues(const QString& path);

    std::optional<ApprovedFolders> folders() const;
    void storeFolders(const ApprovedFolders& folders);

    std::optional<bool> paused() const;
    void storePaused(bool paused);

    // Stored as a JSON object from command id to seconds since 2001-01-01T00:00:00Z, on a thread
    // of its own: it is written for every command taken on. Ids taken on since the file last
    // stored them are in the journal beside it. Reading merges the journal into the stored map.
    AcceptedCommands loadAcceptedCommands();
    // Settles once the map given (or a later one) is in the file.
    Completion<void> storeAcceptedCommands(const AcceptedCommands& accepted);
    // Appends `id`, taken on at `at`, to the journal: true once it would survive a crash of the
    // companion. False when the journal is unavailable; then only the file can keep it.
    bool journalAccepted(const std::string& id, WallTime at);

private:
    std::optional<QByteArray> bytes(const char* key) const;
    void store(const char* key, const QVariant& value);

    QString path_;
    mutable QSettings settings_;
    // Shared with the writer's jobs, which empty it once the file holds what it held.
    std::shared_ptr<AcceptedJournal> journal_;
    BackgroundWriter acceptedWriter_;
};

// The stored forms, for the values kept as JSON bytes.
QByteArray encodeAcceptedCommands(const AcceptedCommands& accepted);
std::optional<AcceptedCommands> decodeAcceptedCommands(QByteArrayView bytes);

} // namespace nelvo
