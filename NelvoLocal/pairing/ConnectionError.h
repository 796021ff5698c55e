#pragma once

#include <QString>
#include <exception>
#include <string>

namespace nelvo {

// Why pairing or storing the device's connection failed.
class ConnectionError final : public std::exception {
public:
    enum Case {
        invalidCode, // a pairing link that cannot be used
        keychain,    // the Secret Service refused to store the connection
        transport,   // the enrollment answer was not usable
    };

    // `detail` says what the underlying service answered; it never holds a token.
    explicit ConnectionError(Case c, QString detail = {});

    Case kind() const { return case_; }
    const QString& detail() const { return detail_; }
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const ConnectionError& other) const { return case_ == other.case_; }

private:
    Case case_;
    QString detail_;
    std::string what_;
};

} // namespace nelvo
