#include "WindowModel.h"

#include "model/CompanionModel.h"

#include <QPointer>
#include <array>
#include <utility>

namespace nelvo {

namespace {

constexpr std::array levels{
    std::pair{FolderAccess::view, "view"},
    std::pair{FolderAccess::edit, "edit"},
    std::pair{FolderAccess::full, "full"},
};

QString levelName(FolderAccess access) {
    for (const auto& [level, name] : levels)
        if (level == access)
            return QString::fromLatin1(name);
    return {};
}

std::optional<Uuid> folderId(const QString& text) {
    return Uuid::parse(text.toStdString());
}

} // namespace

WindowModel::WindowModel(CompanionModel& model, QString version, QObject* parent)
    : QObject(parent), model_(model), version_(std::move(version)) {
    connect(&model_, &CompanionModel::foldersChanged, this, &WindowModel::foldersChanged);
    for (auto changed :
         {&CompanionModel::commandsAvailableChanged, &CompanionModel::commandStatusChanged,
          &CompanionModel::pairedChanged, &CompanionModel::onlineChanged,
          &CompanionModel::pausedChanged, &CompanionModel::statusChanged,
          &CompanionModel::statusIsRoutineChanged, &CompanionModel::loadingChanged,
          &CompanionModel::connectingChanged, &CompanionModel::launchAtLoginChanged})
        connect(&model_, changed, this, &WindowModel::stateChanged);
}

QVariantList WindowModel::folders() const {
    QVariantList list;
    for (const ApprovedFolder& folder : model_.folders())
        list.append(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(folder.id.text())},
            {QStringLiteral("name"), folder.name},
            {QStringLiteral("access"), levelName(accessOf(folder))},
        });
    return list;
}

QVariantMap WindowModel::accessTitles() const {
    QVariantMap titles;
    for (const auto& [level, name] : levels)
        titles.insert(QString::fromLatin1(name), Texts::accessTitle(level));
    return titles;
}

bool WindowModel::commandsAvailable() const {
    return model_.commandsAvailable();
}
QString WindowModel::commandStatus() const {
    return model_.commandStatus();
}
bool WindowModel::paired() const {
    return model_.paired();
}
bool WindowModel::online() const {
    return model_.online();
}
bool WindowModel::paused() const {
    return model_.paused();
}
QString WindowModel::status() const {
    return model_.status();
}
bool WindowModel::statusIsRoutine() const {
    return model_.statusIsRoutine();
}
bool WindowModel::loading() const {
    return model_.loading();
}
bool WindowModel::connecting() const {
    return model_.connecting();
}
bool WindowModel::launchAtLogin() const {
    return model_.launchAtLogin();
}
QString WindowModel::notConnectedText() const {
    return Texts::status(Status::notConnected);
}

void WindowModel::addFolder() {
    spawn([model = &model_] { return model->addFolder(); });
}

void WindowModel::setAccess(const QString& id, const QString& access) {
    const std::optional<Uuid> folder = folderId(id);
    if (!folder)
        return;
    for (const auto& [level, name] : levels) {
        if (access != QLatin1String(name))
            continue;
        // The pop-up stays until the model is done, so it is still there behind a confirmation.
        spawn(
            [self = QPointer(this), model = &model_, folder = *folder, level, id]() -> Task<void> {
                co_await model->setAccess(folder, level);
                if (self)
                    emit self->accessSet(id);
            });
    }
}

void WindowModel::removeFolder(const QString& id) {
    if (const std::optional<Uuid> folder = folderId(id))
        model_.removeFolder(*folder);
}

void WindowModel::togglePause() {
    model_.togglePause();
}

void WindowModel::setLaunchAtLogin(bool enabled) {
    model_.setLaunchAtLogin(enabled);
}

void WindowModel::disconnect() {
    spawn([model = &model_] { return model->disconnect(); });
}

} // namespace nelvo
