#pragma once

#include "HubFailure.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace nelvo {

// Every error the hub client raises. The text carries what the server said and the HTTP status
// where there was one, so that a failure can still be classified from its text alone.
class HubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server answered an invocation with an error completion: the connection itself is fine.
class HubServerError : public HubError {
public:
    using HubError::HubError;
};

// The server completed an invocation with a result that is not of the expected type.
class HubResultError : public HubError {
public:
    using HubError::HubError;
};

// The connection could not be opened, broke, was closed, or an answer could not be read.
class HubTransportError : public HubError {
public:
    using HubError::HubError;
};

// Nothing was heard from the server within a time limit.
class HubTimeoutError : public HubTransportError {
public:
    using HubTransportError::HubTransportError;
};

// The client knows the session's failure directly (an HTTP 401, a refused software version).
class HubFailureError : public HubError {
public:
    HubFailureError(HubFailure failure, const std::string& text)
        : HubError(text), failure(failure) {}

    const HubFailure failure;
};

template <typename Error> std::exception_ptr hubError(const std::string& text) {
    return std::make_exception_ptr(Error(text));
}

} // namespace nelvo
