#include "PresetPrompts.h"

#include <algorithm>

namespace nelvo {

PresetPrompts::Preset PresetPrompts::add(Answer answer) {
    answer.id = ++nextId_;
    answers_.push_back(std::move(answer));
    return Preset(*this, answers_.back().id);
}

PresetPrompts::Preset PresetPrompts::preset(Question::Kind kind, QString subject, bool answer) {
    return add({.kind = kind, .subject = std::move(subject), .answer = answer});
}

PresetPrompts::Preset PresetPrompts::presetFolder(QString path) {
    return add({.kind = std::nullopt, .subject = std::move(path)});
}

void PresetPrompts::withdraw(std::uint64_t id) {
    answers_.remove_if([id](const Answer& answer) { return answer.id == id; });
}

Task<std::optional<QString>> PresetPrompts::chooseFolder(FolderChoice choice) {
    const auto found = std::find_if(answers_.begin(), answers_.end(),
                                    [](const Answer& answer) { return !answer.kind; });
    if (found != answers_.end()) {
        QString path = found->subject;
        answers_.erase(found);
        co_return path;
    }
    co_return co_await frontEnd_.chooseFolder(std::move(choice));
}

Task<bool> PresetPrompts::confirm(Question question) {
    // A question without a subject is never answered in advance.
    const auto found = std::find_if(answers_.begin(), answers_.end(), [&](const Answer& answer) {
        return answer.kind == question.kind && !question.subject.isEmpty() &&
               answer.subject == question.subject;
    });
    if (found != answers_.end()) {
        const bool answer = found->answer;
        answers_.erase(found);
        co_return answer;
    }
    co_return co_await frontEnd_.confirm(std::move(question));
}

} // namespace nelvo
