#include "StoredValues.h"

#include "Json.h"
#include "StoredJson.h"
#include "config/StoredKeys.h"

#include <cmath>

namespace nelvo {

namespace {

// Seconds from the reference date; far beyond any real date, a number would overflow the time type.
constexpr double maxSeconds = 1e11;

AcceptedCommands acceptedFromJson(const Json& object) {
    json_field::requireObject(object, "the accepted commands");
    AcceptedCommands accepted;
    for (const auto& [id, seconds] : object.items()) {
        if (!seconds.is_number() || !(std::abs(seconds.get<double>()) < maxSeconds))
            throw RecordError("an accepted command's date is not a number of seconds");
        accepted.emplace(id, fromSecondsSinceReferenceDate(seconds.get<double>()));
    }
    return accepted;
}

} // namespace

StoredValues::StoredValues(const QString& path)
    : settings_(path, QSettings::IniFormat), acceptedWriter_([path](const QByteArray& accepted) {
          // An object of the writer's own: a QSettings object is not shared between threads, but
          // objects on the same file see each other's values.
          QSettings settings(path, QSettings::IniFormat);
          settings.setValue(QLatin1String(stored_keys::acceptedCommands), accepted);
          settings.sync();
      }) {}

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

std::optional<AcceptedCommands> StoredValues::acceptedCommands() const {
    const auto stored = bytes(stored_keys::acceptedCommands);
    return stored ? decodeAcceptedCommands(*stored) : std::nullopt;
}

Completion<void> StoredValues::storeAcceptedCommands(const AcceptedCommands& accepted) {
    return acceptedWriter_.write(encodeAcceptedCommands(accepted));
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
