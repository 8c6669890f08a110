#pragma once
// The dial-up component of a system that has none: no entries, and every dial is refused.
#include "platform/dialup/Dialup.h"

namespace platform {

class NoDialup : public Dialup {
public:
    QStringList GetEntries() override { return {}; }
    int Connect(const QString&, const QString&, const QString&, int) override { return ras::Refused; }
    void Disconnect() override {}
    QString connectedEntry() const override { return {}; }
};

} // namespace platform
