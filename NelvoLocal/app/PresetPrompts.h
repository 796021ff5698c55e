#pragma once

#include "model/Prompts.h"

#include <map>
#include <optional>

namespace nelvo {

// The model's questions, answered first from what the command line already asked on its terminal
// (or its --yes), otherwise by the front end. A preset answers one question and is then gone.
class PresetPrompts : public Prompts {
public:
    explicit PresetPrompts(Prompts& frontEnd) : frontEnd_(frontEnd) {}

    Task<std::optional<QString>> chooseFolder(FolderChoice choice) override;
    Task<bool> confirm(Question question) override;

    void preset(Question::Kind kind, bool answer) { answers_[kind] = answer; }
    void presetFolder(QString path) { folder_ = std::move(path); }
    // Presets the operation did not need must not answer a later question.
    void clear() {
        answers_.clear();
        folder_.reset();
    }

private:
    Prompts& frontEnd_;
    std::map<Question::Kind, bool> answers_;
    std::optional<QString> folder_;
};

} // namespace nelvo
