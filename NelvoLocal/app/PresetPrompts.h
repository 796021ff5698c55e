#pragma once

#include "model/Prompts.h"

#include <QString>
#include <cstdint>
#include <list>
#include <optional>
#include <utility>

namespace nelvo {

// The model's questions, answered first from what the command line already asked on its terminal
// (or its --yes), otherwise by the front end. A preset answers one question only: the first of
// its kind about its subject, and only while the request that set it waits (several requests may
// wait at once, so none may answer, or withdraw, another's question).
class PresetPrompts : public Prompts {
public:
    // Withdraws its preset, used or not, when it goes.
    class Preset {
    public:
        Preset(PresetPrompts& owner, std::uint64_t id) : owner_(&owner), id_(id) {}
        Preset(Preset&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), id_(other.id_) {}
        Preset& operator=(Preset&&) = delete;
        ~Preset() {
            if (owner_)
                owner_->withdraw(id_);
        }

    private:
        PresetPrompts* owner_;
        std::uint64_t id_;
    };

    explicit PresetPrompts(Prompts& frontEnd) : frontEnd_(frontEnd) {}

    Task<std::optional<QString>> chooseFolder(FolderChoice choice) override;
    Task<bool> confirm(Question question) override;

    [[nodiscard]] Preset preset(Question::Kind kind, QString subject, bool answer);
    [[nodiscard]] Preset presetFolder(QString path);

private:
    struct Answer {
        std::uint64_t id;
        std::optional<Question::Kind> kind; // nothing: a folder choice
        QString subject;                    // the folder's path for a folder choice
        bool answer = false;
    };

    void withdraw(std::uint64_t id);
    Preset add(Answer answer);

    Prompts& frontEnd_;
    std::list<Answer> answers_;
    std::uint64_t nextId_ = 0;
};

} // namespace nelvo
