#include "ModelDriver.h"

#include "async/SignalWait.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace nelvo {

ModelDriver::ModelDriver(CompanionModel::Services services, QObject* parent)
    : QObject(parent), model_(std::make_unique<CompanionModel>(std::move(services))) {
    const QMetaObject& properties = CompanionModel::staticMetaObject;
    const QMetaMethod changedSignal = QMetaMethod::fromSignal(&ModelDriver::changed);
    for (int index = 0; index < properties.propertyCount(); ++index)
        if (const QMetaProperty property = properties.property(index); property.hasNotifySignal())
            connect(model_.get(), property.notifySignal(), this, changedSignal);
}

void ModelDriver::start(std::optional<Connection> connection,
                        std::optional<ApprovedFolders> folders) {
    if (folders)
        model_->setFolders(std::move(*folders));
    model_->runtime().connection = std::move(connection);
    model_->setPaired(model_->runtime().connection.has_value());
    if (model_->paired())
        model_->setStatus(Status::reconnecting);
    model_->start();
}

Task<void> ModelDriver::until(std::function<bool(const CompanionModel&)> condition) {
    co_await nelvo::until(this, &ModelDriver::changed,
                          [this, &condition] { return condition(*model_); });
}

} // namespace nelvo
