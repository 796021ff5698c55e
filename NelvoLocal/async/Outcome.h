#pragma once

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace nelvo::detail {

// What a piece of asynchronous work ended with: nothing yet, a value, or an error.
template <typename T> class Outcome {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    bool isSet() const { return state_.index() != 0; }
    bool isError() const { return state_.index() == 2; }

    template <typename... Args> void setValue(Args&&... args) {
        state_.template emplace<1>(std::forward<Args>(args)...);
    }
    void setError(std::exception_ptr error) { state_.template emplace<2>(std::move(error)); }

    // The value (copied), or the error rethrown.
    T get() const {
        if (isError())
            std::rethrow_exception(std::get<2>(state_));
        if constexpr (!std::is_void_v<T>)
            return std::get<1>(state_);
    }
    // The value (moved out), or the error rethrown.
    T take() {
        if (isError())
            std::rethrow_exception(std::get<2>(state_));
        if constexpr (!std::is_void_v<T>)
            return std::move(std::get<1>(state_));
    }

private:
    std::variant<std::monostate, Stored, std::exception_ptr> state_;
};

} // namespace nelvo::detail
