#include "StoredValues.h"

#include "Json.h"
#include "StoredJson.h"
#include "config/StoredKeys.h"

#include <QFileInfo>

namespace nelvo {

namespace {

AcceptedCommands acceptedFromJson(const Json& object) {
    json_field::requireObject(object, "the accepted commands");
    AcceptedCommands accepted;
    for (const auto& [id, seconds] : object.items()) {
        const auto stamp = seconds.is_number()
                               ? accepted_commands::storedStamp(seconds.get<double>())
                               : std::nullopt;
        if (!stamp)
            throw RecordError("an accepted command's date is not a number of seconds");
        accepted.emplace(id, *stamp);
    }
    return accepted;
}

} // namespace

StoredValues::StoredValues(const QString& path)
    : path_(path), settings_(path, QSettings::IniFormat),
      journal_(std::make_shared<AcceptedJournal>(
          (QFileInfo(path).path() + QStringLiteral("/accepted-commands.journal")).toStdString())) {}

std::optional<QByteArray> StoredValues::bytes(const char* key) const {
    const QVariant value = settings_.value(QLatin1String(key));
    // Written as bytes; a hand-edited file may hold the same JSON as plain text.
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::QString:
        return value.toString().toUtf8();
    default:
        return std::nullopt;
    }
}

void StoredValues::store(const char* key, const QVariant& value) {
    settings_.setValue(QLatin1String(key), value);
    settings_.sync();
}

std::optional<ApprovedFolders> StoredValues::folders() const {
    const auto stored = bytes(stored_keys::folders);
    return stored ? decodeFolders(*stored) : std::nullopt;
}

void StoredValues::storeFolders(const ApprovedFolders& folders) {
    store(stored_keys::folders, encodeFolders(folders));
}

std::optional<bool> StoredValues::paused() const {
    const QVariant value = settings_.value(QLatin1String(stored_keys::paused));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The file holds text; anything but the two words is not a switch position.
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

void StoredValues::storePaused(bool paused) {
    store(stored_keys::paused, paused);
}

AcceptedCommands StoredValues::loadAcceptedCommands() {
    const auto stored = bytes(stored_keys::acceptedCommands);
    AcceptedCommands accepted =
        (stored ? decodeAcceptedCommands(*stored) : std::nullopt).value_or(AcceptedCommands());
    // Taken on after the file was last written: the companion stopped before writing it again.
    for (const auto& [id, at] : journal_->entries())
        accepted_commands::merge(accepted, id, at);
    if (!journal_->wasEmpty())
        storeAcceptedCommands(accepted);
    return accepted;
}

Completion<void> StoredValues::storeAcceptedCommands(const AcceptedCommands& accepted) {
    // Encoded on the worker; the map is copied as it is now, with the journal's mark for it.
    auto job = [path = path_, accepted, journal = journal_, mark = journal_->appends()] {
        // An object of the job's own: a QSettings object is not shared between threads, but
        // objects on the same file see each other's values.
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QLatin1String(stored_keys::acceptedCommands),
                          encodeAcceptedCommands(accepted));
        settings.sync();
        if (settings.status() == QSettings::NoError)
            journal->emptyUnlessAppendedSince(mark);
    };
    return acceptedWriter_.write(std::move(job));
}

bool StoredValues::journalAccepted(const std::string& id, WallTime at) {
    return journal_->append(id, at);
}

QByteArray encodeAcceptedCommands(const AcceptedCommands& accepted) {
    Json object = Json::object();
    for (const auto& [id, at] : accepted)
        object[id] = secondsSinceReferenceDate(at);
    return QByteArray::fromStdString(encodeJson(object));
}

std::optional<AcceptedCommands> decodeAcceptedCommands(QByteArrayView bytes) {
    return readStoredJson(bytes, &acceptedFromJson);
}

} // namespace nelvo
