#pragma once

#include "CompanionModel.h"
#include "async/Task.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace nelvo {

// Runs a model without a user interface: for the headless front end and for tests that drive the
// companion end to end. It owns the model and tells when any of its observable state changed.
class ModelDriver : public QObject {
    Q_OBJECT
public:
    explicit ModelDriver(CompanionModel::Services services, QObject* parent = nullptr);

    CompanionModel& model() { return *model_; }

    // Takes `connection` as the stored one and these folders as approved earlier, then starts the
    // connection loop. Without a connection the loop ends at once and the model stays unpaired.
    void start(std::optional<Connection> connection,
               std::optional<ApprovedFolders> folders = std::nullopt);

    // Completes once `condition` holds; tested now and after every change of the model's state.
    Task<void> until(std::function<bool(const CompanionModel&)> condition);

signals:
    // Any observable property of the model changed.
    void changed();

private:
    std::unique_ptr<CompanionModel> model_;
};

} // namespace nelvo
