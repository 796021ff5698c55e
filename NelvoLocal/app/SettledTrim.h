#pragma once

#include <QObject>
#include <QTimer>

namespace nelvo {

class CompanionModel;

// glibc keeps the pages of freed heap memory in the process, handing back only what lies at the
// top of a heap. Start-up (settings, the keyring, the TLS handshake) and each command free much
// more than an idle companion keeps, so once the companion settles (online, or a command done) it
// hands every free page back.
class SettledTrim : public QObject {
public:
    explicit SettledTrim(const CompanionModel& model);

private:
    QTimer settled_;
};

} // namespace nelvo
