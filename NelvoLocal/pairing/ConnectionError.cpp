#include "ConnectionError.h"

namespace nelvo {

namespace {

const char* describe(ConnectionError::Case c) {
    switch (c) {
    case ConnectionError::invalidCode:
        return "the connection link cannot be used";
    case ConnectionError::keychain:
        return "the secret store refused to keep the connection";
    case ConnectionError::transport:
        return "the server's enrollment answer was not usable";
    }
    return "connection error";
}

} // namespace

ConnectionError::ConnectionError(Case c, QString detail)
    : case_(c), detail_(std::move(detail)), what_(describe(c)) {
    if (!detail_.isEmpty())
        what_ += ": " + detail_.toStdString();
}

} // namespace nelvo
