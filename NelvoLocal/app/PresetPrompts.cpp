#include "PresetPrompts.h"

namespace nelvo {

Task<std::optional<QString>> PresetPrompts::chooseFolder(FolderChoice choice) {
    if (folder_)
        co_return std::exchange(folder_, std::nullopt);
    co_return co_await frontEnd_.chooseFolder(std::move(choice));
}

Task<bool> PresetPrompts::confirm(Question question) {
    if (const auto found = answers_.find(question.kind); found != answers_.end()) {
        const bool answer = found->second;
        answers_.erase(found);
        co_return answer;
    }
    co_return co_await frontEnd_.confirm(std::move(question));
}

} // namespace nelvo
